#include "app/ui/motion.h"

#include "app/ui/kit/effect.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/image.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QHash>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <limits>

using namespace kit;

double keyframes(const std::vector<double>& times, const std::vector<double>& values, double t) {
    if (times.empty() || values.empty()) return 0;
    const size_t n = std::min(times.size(), values.size());
    if (t <= times[0]) return values[0];
    for (size_t i = 1; i < n; ++i) {
        if (t <= times[i]) {
            const double f = (t - times[i - 1]) / (times[i] - times[i - 1]);
            return values[i - 1] + (values[i] - values[i - 1]) * f;
        }
    }
    return values[n - 1];  // past the last time, or not a number
}

namespace ease {
double outCubic(double v) {
    const double u = 1 - v;
    return 1 - u * u * u;
}
double outBack(double v) {
    constexpr double c1 = 1.70158, c3 = c1 + 1;
    const double u = v - 1;
    return 1 + c3 * u * u * u + c1 * u * u;
}
double inOut(double v) { return v < 0.5 ? 4 * v * v * v : 1 - std::pow(-2 * v + 2, 3) / 2; }
}  // namespace ease

PmClock::PmClock(QWidget* owner, int durationMs) : QObject(owner), owner_(owner), duration_(qMax(1, durationMs)) { owner_->installEventFilter(this); }

// ---- paced clocks: one timer for all of them ------------------------------------------

namespace {
QList<PmClock*>& pacedClocks() {
    static QList<PmClock*> clocks;
    return clocks;
}

// Every clock that loops, paced or not: a window minimised or brought back tells them all.
QList<PmClock*>& loopingClocks() {
    static QList<PmClock*> clocks;
    return clocks;
}

// Watches the windows' state for the looping clocks: a minimised window shows nothing, and
// neither does one that the window system no longer shows at all (unmapped, on another
// desktop, wholly covered where the system says so), so nothing in it moves. Qt keeps its
// widgets "visible" meanwhile; only the window's state and its exposure tell. It filters the
// windows that hold a looping clock, not every event of the application.
class WindowWatch : public QObject {
public:
    using QObject::QObject;
    void watch(QWidget* window) {
        if (!window) return;
        if (!watched_.contains(window)) {
            watched_.append(window);
            window->installEventFilter(this);
            connect(window, &QObject::destroyed, this, [this, window] { watched_.removeAll(window); });
        }
        // The native window exists once the widget has been shown.
        QWindow* handle = window->windowHandle();
        if (handle && !exposure_.contains(handle)) {
            exposure_.insert(handle, {handle->isExposed()});
            handle->installEventFilter(this);
            connect(handle, &QObject::destroyed, this, [this, handle] { exposure_.remove(handle); });
        }
    }
    // Shown once and no longer exposed. A window just shown and not yet exposed counts as
    // shown: its clocks start at once, as they did before the window system answered.
    bool unexposed(const QWidget* window) const {
        const QWindow* handle = window ? window->windowHandle() : nullptr;
        const auto it = handle ? exposure_.constFind(handle) : exposure_.constEnd();
        return it != exposure_.constEnd() && it->ever && !handle->isExposed();
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Expose) {
            // Rare (mapped, unmapped, uncovered): every clock looks again.
            auto it = exposure_.find(static_cast<QWindow*>(watched));
            if (it == exposure_.end()) return false;
            it->ever = it->ever || static_cast<QWindow*>(watched)->isExposed();
            followAll();
        } else if (e->type() == QEvent::WindowStateChange) {
            followAll();
        }
        return false;
    }

private:
    struct Exposure {
        bool ever = false;  // exposed at least once
    };
    static void followAll() {
        const QList<PmClock*> clocks = loopingClocks();
        for (PmClock* c : clocks)
            if (loopingClocks().contains(c)) c->follow();
    }
    QList<const QObject*> watched_;
    QHash<const QWindow*, Exposure> exposure_;
};

WindowWatch* windowWatch() {
    static QPointer<WindowWatch> watch;
    if (!watch && QCoreApplication::instance()) watch = new WindowWatch(QCoreApplication::instance());
    return watch;
}

// Where a paced clock of a duration stands at t of its own time.
double valueAt(double duration, bool bouncing, qint64 t) {
    if (bouncing) {
        const double p = std::fmod(double(t), 2 * duration) / duration;
        return p <= 1 ? p : 2 - p;
    }
    return std::fmod(double(t), duration) / duration;
}

QTimer* pacer(void (*tick)()) {
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, tick);
    }
    return timer;
}
}  // namespace

PmClock::~PmClock() {
    loopingClocks().removeAll(this);
    unpace();
}

bool PmClock::shows() const {
    const QWidget* w = owner_->window();
    if (!owner_->isVisible() || (w && w->isMinimized())) return false;
    const WindowWatch* watch = windowWatch();
    return !(watch && watch->unexposed(w));
}

void PmClock::loop(bool on) {
    if (on) {
        watchWindow();
        if (!loopingClocks().contains(this)) loopingClocks().append(this);
    } else {
        loopingClocks().removeAll(this);
    }
}

void PmClock::watchWindow() {
    // The window the owner shows in now: a clock made before its widget found its place
    // asks again when it is shown.
    if (WindowWatch* watch = windowWatch()) watch->watch(owner_->window());
}

void PmClock::follow() {
    if (looping_) watchWindow();
    run(shows());
}

void PmClock::run(bool show) {
    if (paced_) {
        setPacedRunning(show);
    } else if (looping_ && anim_) {
        if (!show && anim_->state() == QAbstractAnimation::Running) anim_->pause();
        else if (show && anim_->state() == QAbstractAnimation::Paused) anim_->resume();
        else if (show && anim_->state() == QAbstractAnimation::Stopped) anim_->start();
    }
}

void PmClock::retime() {
    int interval = 0;
    for (PmClock* c : pacedClocks())
        if (c->pacedRunning_) interval = interval > 0 ? qMin(interval, c->frameMs_) : c->frameMs_;
    QTimer* t = pacer(&PmClock::paceAll);
    if (interval <= 0) {
        t->stop();
        return;
    }
    // The timer wakes the program only when a clock has a tick due, not at every interval: a
    // stepped motion near its turns (a bobbing emoji, a slow zoom) skips the frames in which
    // it would not move. The wake-ups keep to one grid of the shortest interval, so that
    // clocks due about the same time tick in the same one.
    static QElapsedTimer grid;
    if (!grid.isValid()) grid.start();
    // When a clock's next tick is due, in its own time (now or later).
    const auto dueOf = [](const PmClock* c, qint64 now) -> qint64 {
        if (c->lastTickMs_ < 0) return now;
        // Half a display frame early is on time: wake-ups of the shared timer jitter.
        const qint64 first = qMax(now, c->lastTickMs_ + c->frameMs_ - 8);
        if (!c->position_) return first;
        // The first frame at which the motion has gone its step. A motion may also move for
        // reasons of its own (a picture resized): it is looked at again within a second.
        const qint64 horizon = now + qMax<qint64>(c->frameMs_, 1000);
        for (qint64 at = first; at < horizon; at += qMax(1, c->frameMs_))
            if (std::abs(c->position_(valueAt(c->duration_, c->bouncing_, at)) - c->lastPosition_) >= c->step_) return at;
        return horizon;
    };
    const qint64 now = grid.elapsed();
    qint64 wake = std::numeric_limits<qint64>::max();
    for (PmClock* c : pacedClocks()) {
        if (!c->pacedRunning_) continue;
        const qint64 own = c->bankedMs_ + c->runSince_.elapsed();
        wake = qMin(wake, now + dueOf(c, own) - own);
    }
    if (wake > now) wake = (wake + interval - 1) / interval * interval;
    t->start(int(qBound<qint64>(qint64(0), wake - now, qint64(24) * 3600 * 1000)));
}

void PmClock::paceAll() {
    // A tick may delete clocks (a page closed from a slot): each is looked up again.
    const QList<PmClock*> clocks = pacedClocks();
    for (PmClock* c : clocks) {
        if (!pacedClocks().contains(c) || !c->pacedRunning_) continue;
        const qint64 t = c->bankedMs_ + c->runSince_.elapsed();
        // Half a display frame early is on time: ticks of the shared timer jitter.
        if (c->lastTickMs_ >= 0 && t - c->lastTickMs_ < c->frameMs_ - 8) continue;
        const double value = valueAt(c->duration_, c->bouncing_, t);
        if (c->position_) {
            // Still where it was painted, to the step: no tick, and no frame.
            const double at = c->position_(value);
            if (c->lastTickMs_ >= 0 && std::abs(at - c->lastPosition_) < c->step_) continue;
            c->lastPosition_ = at;
        }
        c->lastTickMs_ = t;
        c->value_ = value;
        emit c->ticked(c->value_);
    }
    // What the ticks asked to be painted is painted now, in this wake-up, in one pass per
    // window: posted, it would wake the loop once more, and under X each pass is a flush
    // and its completion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    retime();
}

void PmClock::pace(bool bouncing) {
    if (anim_) anim_->stop();
    looping_ = true;
    bouncing_ = bouncing;
    value_ = 0;
    bankedMs_ = 0;
    lastTickMs_ = -1;
    if (!paced_) {
        paced_ = true;
        pacedClocks().append(this);
    }
    pacedRunning_ = false;
    loop(true);
    setPacedRunning(shows());
}

void PmClock::setPacedRunning(bool run) {
    if (!paced_ || run == pacedRunning_) return;
    if (run) runSince_.start();
    else bankedMs_ += runSince_.elapsed();
    pacedRunning_ = run;
    retime();
}

void PmClock::unpace() {
    loop(false);
    if (!paced_) return;
    paced_ = false;
    pacedRunning_ = false;
    pacedClocks().removeAll(this);
    retime();
}

void PmClock::ensure() {
    if (anim_) return;
    anim_ = new QVariantAnimation(this);
    anim_->setEasingCurve(QEasingCurve::Linear);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        value_ = v.toDouble();
        emit ticked(value_);
    });
    connect(anim_, &QVariantAnimation::finished, this, [this] {
        if (!looping_) emit finished();
    });
}

void PmClock::setDuration(int ms) { duration_ = qMax(1, ms); }

void PmClock::setFrameInterval(int ms) { frameMs_ = qMax(0, ms); }

void PmClock::setStep(std::function<double(double value)> position, double step) {
    position_ = std::move(position);
    step_ = qMax(0.0, step);
}

bool PmClock::isRunning() const { return paced_ || (anim_ && anim_->state() != QAbstractAnimation::Stopped); }

void PmClock::forward(double from) {
    unpace();
    ensure();
    looping_ = false;
    anim_->stop();
    from = qBound(0.0, from, 1.0);
    anim_->setLoopCount(1);
    anim_->setKeyValues({});
    anim_->setStartValue(from);
    anim_->setEndValue(1.0);
    anim_->setDuration(qMax(1, int(std::lround(duration_ * (1 - from)))));
    value_ = from;
    emit ticked(value_);
    anim_->start();
}

void PmClock::repeat() {
    if (frameMs_ > 0) {
        pace(false);
        return;
    }
    unpace();
    ensure();
    looping_ = true;
    anim_->stop();
    anim_->setKeyValues({});
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(duration_);
    anim_->setLoopCount(-1);
    value_ = 0;
    loop(true);
    if (shows()) anim_->start();
}

void PmClock::bounce() {
    if (frameMs_ > 0) {
        pace(true);
        return;
    }
    unpace();
    ensure();
    looping_ = true;
    anim_->stop();
    anim_->setKeyValues({{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}});
    anim_->setDuration(2 * duration_);
    anim_->setLoopCount(-1);
    value_ = 0;
    loop(true);
    if (shows()) anim_->start();
}

void PmClock::stop() {
    looping_ = false;
    unpace();
    if (anim_) anim_->stop();
}

void PmClock::stopAt(double value) {
    stop();
    value_ = value;
    emit ticked(value_);
}

bool PmClock::eventFilter(QObject* watched, QEvent* e) {
    // A repeating clock costs nothing while its widget is off screen.
    if (watched == owner_ && (paced_ || (looping_ && anim_))) {
        if (e->type() == QEvent::Hide) run(false);
        else if (e->type() == QEvent::Show) follow();
    }
    return false;
}

void pmAfter(QObject* owner, int ms, std::function<void()> fn) {
    if (!owner) return;
    // A timer child of the owner: it never runs fn once the owner is gone, and it can be
    // found while it waits (pmDelayName), so that what waits for a page to come to rest
    // (its pictures) knows that a start is still due.
    ms = qMax(0, ms);
    auto* timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(pmDelayName));
    timer->setSingleShot(true);
    timer->setTimerType(ms >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn = std::move(fn)] {
        timer->deleteLater();
        fn();
    });
    timer->start(ms);
}

int riseDelay(int index) { return qMin(60 * qMax(0, index), 360); }

QList<Pop*> rise(const QList<QWidget*>& children, QWidget* parent) {
    QList<Pop*> out;
    out.reserve(children.size());
    for (int i = 0; i < children.size(); ++i) out << new Pop(children[i], riseDelay(i), parent);
    return out;
}

void pmSlowZoom(QWidget* child) {
    if (!child) return;
    if (auto* image = qobject_cast<PmImage*>(child)) {
        // A picture zooms itself: no effect rendering it again at every frame.
        auto apply = [image](double v) {
            const double e = ease::inOut(v);
            image->setZoom(1.03 + 0.11 * e, {-0.02 * e * image->width(), -0.015 * e * image->height()});
        };
        apply(0);
        auto* clock = new PmClock(image, 24000);
        // A frame once a corner of the picture (what moves most) has gone two pixels, and no
        // more than two a second: each frame repaints the whole picture and all above it, and
        // wakes the program, which at rest does nothing else. The zoom is slow: a corner goes
        // 15 px a second at the fastest moment of its 24 s, the middle of the picture barely
        // moves, and near the turns a frame comes every few seconds.
        clock->setFrameInterval(kSlowZoomFrameMs);
        clock->setStep([image](double v) { return ease::inOut(v) * std::hypot(0.075 * image->width(), 0.07 * image->height()); }, kSlowZoomStep);
        QObject::connect(clock, &PmClock::ticked, image, apply);
        clock->bounce();
        return;
    }
    auto* effect = PmEffect::of(child);
    auto apply = [effect, child](double v) {
        const double e = ease::inOut(v);
        effect->setScale(1.03 + 0.11 * e);
        effect->setOffset({-0.02 * e * child->width(), -0.015 * e * child->height()});
    };
    apply(0);
    auto* clock = new PmClock(child, 24000);
    clock->setFrameInterval(kSlowZoomFrameMs);
    QObject::connect(clock, &PmClock::ticked, child, apply);
    clock->bounce();
}
