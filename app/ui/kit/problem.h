#pragma once
// The error panel shown wherever a load failed: a leaf, the message and "Try again".

#include <QWidget>

#include <functional>

class PmText;
class PmButton;

class PmProblem : public QWidget {
    Q_OBJECT
public:
    PmProblem(const QString& message, std::function<void()> onRetry, QWidget* parent = nullptr);
    QString message() const;
    static constexpr int kMessageLines = 4;

private:
    PmText* message_;
    PmButton* retry_;
};
