#pragma once
// French voice output: server audio when a path is given, the speech voice otherwise.

#include <QObject>

class Voice : public QObject {
    Q_OBJECT
public:
    static Voice& I();

    // The learner's speech speed from the user record; 0.75 until one is set.
    double speed() const { return speed_; }
    void setSpeed(double speed) { speed_ = speed; }

private:
    using QObject::QObject;
    double speed_ = 0.75;
};
