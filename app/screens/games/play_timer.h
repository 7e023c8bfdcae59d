#pragma once
// One pending step of a game (the next sound, the next round): started, replaced,
// cancelled, and dying with its owner. Tests fire a pending step at once instead of
// waiting for it.

#include <QObject>

#include <functional>

class QTimer;

class PlayTimer : public QObject {
    Q_OBJECT
public:
    explicit PlayTimer(QObject* owner);

    // Replaces any pending step.
    void start(int ms, std::function<void()> step);
    void cancel();
    bool pending() const;
    // The delay of the pending step (or of the last one), in ms.
    int interval() const;
    // Runs the pending step now; false when none was pending.
    bool fire();

private:
    QTimer* timer_;
    std::function<void()> step_;
};
