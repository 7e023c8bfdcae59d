#pragma once
// Movement for the study areas and the games: an entrance (Pop), feedback on a pick (Fx),
// a floating emoji (Bob), a rain of confetti, and a round action button whose halo pulses.
// Each owns one clock that dies with it; Pop, Fx and Bob move their child through the
// kit's one transform effect.

#include "app/ui/kit/pressable.h"

#include <QVariant>
#include <QWidget>

#include <optional>

class PmClock;

// A wrapper that holds one child filling it; Pop, Fx and Bob are such wrappers.
class PmWrapper : public QWidget {
    Q_OBJECT
public:
    explicit PmWrapper(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }

private:
    QWidget* child_;
};

class PmShadow;

namespace kit {

// Fades, rises 14 px and grows from 95 % into place over 420 ms, after a delay.
class Pop : public PmWrapper {
    Q_OBJECT
public:
    enum class Phase { waiting, playing, done };
    explicit Pop(QWidget* child, int delayMs = 0, QWidget* parent = nullptr);

    int delay() const { return delay_; }
    Phase phase() const { return phase_; }
    qreal value() const;

    static constexpr int kDurationMs = 420;

protected:
    void showEvent(QShowEvent*) override;

private:
    void start();
    void apply(double v);
    int delay_;
    Phase phase_ = Phase::waiting;
    bool armed_ = false;
    PmClock* clock_ = nullptr;
};

enum class FxKind { shake, flash, streak };

// Feedback on a pick: replays whenever the trigger changes to a new value that is not none.
class Fx : public PmWrapper {
    Q_OBJECT
public:
    Fx(FxKind kind, QVariant trigger, QWidget* child, QWidget* parent = nullptr);

    void setTrigger(const QVariant& trigger);
    QVariant trigger() const { return trigger_; }
    FxKind kind() const { return kind_; }
    qreal value() const;
    int plays() const { return plays_; }

    static int durationOf(FxKind kind);
    // The child's transform at an animation value: offset, scale, rotation (radians), opacity.
    struct Pose {
        qreal dx = 0;
        qreal scale = 1;
        qreal rotation = 0;
        qreal opacity = 1;
    };
    static Pose poseAt(FxKind kind, qreal v);

protected:
    void showEvent(QShowEvent*) override;

private:
    void play();
    void apply(double v);
    FxKind kind_;
    QVariant trigger_;
    bool shown_ = false;
    int plays_ = 0;
    PmClock* clock_ = nullptr;
};

// Lets a large emoji float up 5 px and back, 1700 ms each way, endlessly.
class Bob : public PmWrapper {
    Q_OBJECT
public:
    explicit Bob(QWidget* child, QWidget* parent = nullptr);
    qreal lift() const;  // pixels up now

protected:
    void showEvent(QShowEvent*) override;

private:
    PmClock* clock_ = nullptr;
};

// Coloured pieces raining once over the parent's whole area for 5.6 s; taps pass through.
class Confetti : public QWidget {
    Q_OBJECT
public:
    // Covers parent and follows its size.
    explicit Confetti(QWidget* parent, int count = 60);

    int count() const { return count_; }
    double time() const { return t_; }
    // Sets the time in seconds by hand (the gallery and benchmarks; the clock sets it while shown).
    void setTime(double seconds);

    static constexpr double kSeconds = 5.6;
    static double delayOf(int i);     // seconds
    static double fallTimeOf(int i);  // seconds
    struct Piece {
        QRectF rect;  // before rotation
        qreal angle;  // radians
        QColor colour;
    };
    // Piece i at time t over an area, or none while it has not started or has landed.
    static std::optional<Piece> pieceAt(int i, double t, QSizeF area);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int count_;
    double t_ = 0;
    bool started_ = false;
    PmClock* clock_ = nullptr;
};

struct PulseButtonOptions {
    qreal size = 64;
    bool pulsing = false;
    bool enabled = true;
    std::function<void()> onTap;
    QString label;
};

// A round warm action button; while pulsing a coral ring grows out of its edge and fades
// every 1100 ms. Not enabled: grey at 70 %, no shadow, ignores taps.
class PulseButton : public Pressable {
    Q_OBJECT
public:
    PulseButton(QWidget* child, PulseButtonOptions options = {}, QWidget* parent = nullptr);

    void setPulsing(bool pulsing);
    bool isPulsing() const { return options_.pulsing; }
    void setAvailable(bool enabled);
    bool isAvailable() const { return options_.enabled; }
    void setAction(std::function<void()> onTap);
    qreal pulse() const;  // clock value, 0 when still
    bool clockRunning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void refresh();
    void paintShadow(QPainter& p, const QRectF& box) const;
    PulseButtonOptions options_;
    PmClock* clock_ = nullptr;
    class PmShadow* shadow_ = nullptr;
};

}  // namespace kit
