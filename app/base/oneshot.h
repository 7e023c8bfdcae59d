#pragma once
// A one-shot completion signal to wait on with a time limit. It lives in the waiting
// coroutine's frame, so the wait always ends: by fire() or by the limit, never by a
// sender that went away.

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>

class OneShot : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Completes the signal unless it is already complete.
    void fire() {
        if (done_) return;
        done_ = true;
        emit fired();
    }
    bool done() const { return done_; }

signals:
    void fired();

private:
    bool done_ = false;
};

// True when the signal completed (also before the wait began); false at the limit.
// limitMs < 0 waits without a limit.
inline QCoro::Task<bool> waitFor(OneShot* shot, qint64 limitMs) {
    if (shot->done()) co_return true;
    QPointer<OneShot> guard(shot);
    co_await qCoro(shot, &OneShot::fired, std::chrono::milliseconds(limitMs));
    co_return guard && guard->done();
}
