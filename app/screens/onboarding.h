#pragma once
// The first-run flow. For now one page whose button finishes onboarding.

#include <QCoroTask>
#include <QWidget>

class PmButton;

class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingScreen(QWidget* parent = nullptr);

private:
    QCoro::Task<void> finish();
    PmButton* start_;
};
