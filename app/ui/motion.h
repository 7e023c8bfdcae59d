#pragma once
// The one animation approach of the kit. Every animated component owns PmClock objects
// (children of the widget, so they die with it); a clock that repeats pauses while its
// widget is hidden or its window minimised. Delays go through pmAfter, which does nothing once its owner is gone.

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <functional>
#include <vector>

class QVariantAnimation;
class QWidget;
namespace kit {
class Pop;
}  // namespace kit

// Piecewise-linear interpolation through (times[i], values[i]); times ascend and the
// lists are non-empty and of equal length. Before the first time the first value, past
// the last time (or for a t that is not a number) the last value.
double keyframes(const std::vector<double>& times, const std::vector<double>& values, double t);

namespace ease {
double outCubic(double v);
double outBack(double v);
double inOut(double v);  // cubic ease-in-out
}  // namespace ease

// A value running from 0 to 1 over a duration, owned by a widget.
class PmClock : public QObject {
    Q_OBJECT
public:
    PmClock(QWidget* owner, int durationMs);
    ~PmClock() override;

    void setDuration(int ms);
    int duration() const { return duration_; }
    double value() const { return value_; }
    bool isRunning() const;

    // Runs from `from` to 1 once.
    void forward(double from = 0);
    // 0 → 1, again from 0, while the owner is shown.
    void repeat();
    // 0 → 1 → 0 … while the owner is shown (each way one duration).
    void bounce();
    // Stops where it stands, or at the given value.
    void stop();
    void stopAt(double value);
    // A repeating clock ticks no more often than every ms milliseconds (0, the default:
    // every frame of the animation timer). For slow decorations that need few frames:
    // such clocks share one timer at the pace they ask for, so an idle page wakes only as
    // often as its decorations move. Set before repeat() or bounce(); a clock running
    // once always ticks every frame.
    void setFrameInterval(int ms);
    int frameInterval() const { return frameMs_; }
    // For a paced clock that drives a known motion: position maps a value to where the
    // motion stands (in pixels, at its fastest-moving point), and a tick comes only once it
    // has gone step pixels since the last one. An ease that barely moves near its turns then
    // wakes nothing there, and no frame moves further than the frame interval allowed.
    void setStep(std::function<double(double value)> position, double step);
    // Runs or pauses a repeating clock as its widget shows: hidden, or in a minimised
    // window, it stands still.
    void follow();

signals:
    void ticked(double value);
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ensure();
    bool shows() const;
    void run(bool show);
    void loop(bool on);
    void watchWindow();
    void pace(bool bouncing);
    void setPacedRunning(bool run);
    void unpace();
    static void paceAll();
    static void retime();
    QWidget* owner_;
    int duration_;
    double value_ = 0;
    bool looping_ = false;  // paused while hidden, resumed when shown
    int frameMs_ = 0;
    qint64 lastTickMs_ = -1;  // clock time of the last paced tick
    std::function<double(double)> position_;
    double step_ = 0;
    double lastPosition_ = 0;  // where the motion stood at the last paced tick
    bool paced_ = false;       // looping on the shared timer, not on an animation
    bool bouncing_ = false;
    bool pacedRunning_ = false;  // false while the owner is hidden
    qint64 bankedMs_ = 0;        // paced time before the current run
    QElapsedTimer runSince_;
    QVariantAnimation* anim_ = nullptr;
};

// Runs fn after ms milliseconds unless owner has gone by then. Until then the owner holds a
// timer named pmDelayName.
void pmAfter(QObject* owner, int ms, std::function<void()> fn);
inline constexpr char pmDelayName[] = "pmAfter";

// The entrance delay of the block at position i of a page: min(60 × i, 360) ms.
int riseDelay(int index);
// Wraps each block in a Pop with its rise delay, so the blocks of a page enter one after the other.
// Each Pop takes its child's place under the child's parent (or under parent when given).
QList<kit::Pop*> rise(const QList<QWidget*>& children, QWidget* parent = nullptr);

// Endless, for a backdrop picture: a slow zoom (1.03 to 1.14) and drift up and left,
// 24 s each way, on a clock owned by child.
void pmSlowZoom(QWidget* child);
// The pace of a backdrop's slow zoom, for every picture that has one: at most one frame in
// this many milliseconds, and (for a picture) only once its corners have gone this many pixels.
inline constexpr int kSlowZoomFrameMs = 500;
inline constexpr double kSlowZoomStep = 2.0;
