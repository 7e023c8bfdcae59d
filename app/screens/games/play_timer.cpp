/*
 * Wraps a single-shot QTimer that holds one step. start replaces the step and restarts the timer,
 * with negative delays held at 0. A timeout and fire() take the same path, so a step runs at most
 * once; after cancel, fire returns false.
 */
#include "app/screens/games/play_timer.h"

#include <QTimer>

PlayTimer::PlayTimer(QObject* owner) : QObject(owner), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { fire(); });
}

void PlayTimer::start(int ms, std::function<void()> step) {
    step_ = std::move(step);
    timer_->start(qMax(0, ms));
}

void PlayTimer::cancel() {
    timer_->stop();
    step_ = nullptr;
}

bool PlayTimer::pending() const { return timer_->isActive(); }

int PlayTimer::interval() const { return timer_->interval(); }

bool PlayTimer::fire() {
    if (!step_) return false;
    timer_->stop();
    // Taken out first: the step may start the next one.
    auto step = std::move(step_);
    step_ = nullptr;
    step();
    return true;
}
