#pragma once
// Progress shown as a pill-shaped bar or a round ring; both fill from nothing when first
// shown and glide to a new value when it changes.

#include "app/ui/theme.h"

#include <QWidget>
#include <optional>

class PmClock;

// The share a bar or a ring draws: it fills from nothing the first time its widget is shown
// and glides to each new value after that, repainting the widget as it moves.
class PmProgressFill {
public:
    PmProgressFill(QWidget* owner, qreal value, int ms);
    PmProgressFill(const PmProgressFill&) = delete;
    PmProgressFill& operator=(const PmProgressFill&) = delete;

    void setValue(qreal value);
    // The widget's first show: the fill starts from nothing.
    void start();
    qreal target() const { return target_; }
    qreal shown() const { return shown_; }
    bool entering() const;

private:
    void glideTo(qreal v);
    qreal target_;
    qreal shown_ = 0;
    qreal from_ = 0;
    bool started_ = false;
    bool entering_ = false;  // its first fill, not a glide to a new value
    PmClock* clock_ = nullptr;
};

struct PmBarOptions {
    std::optional<QColor> colour;  // none: the progress gradient
    QColor track = Pm::track;
    qreal height = 8;
};

class PmBar : public QWidget {
    Q_OBJECT
public:
    explicit PmBar(qreal value, PmBarOptions options = {}, QWidget* parent = nullptr);

    void setValue(qreal value);
    qreal value() const { return fill_.target(); }  // clamped to 0..1
    qreal shown() const { return fill_.shown(); }   // the share drawn now
    // While it fills from nothing, the first time it is shown (not while it glides to a new value).
    bool entering() const { return fill_.entering(); }
    void setColour(std::optional<QColor> colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    PmBarOptions options_;
    PmProgressFill fill_;
};

struct PmRingOptions {
    qreal size = 84;
    QColor colour = Pm::green;
    QColor track = Pm::track;
    QWidget* child = nullptr;  // shown in the middle
};

class PmRing : public QWidget {
    Q_OBJECT
public:
    explicit PmRing(qreal value, PmRingOptions options = {}, QWidget* parent = nullptr);

    void setValue(qreal value);
    qreal value() const { return fill_.target(); }
    qreal shown() const { return fill_.shown(); }
    // While it fills from nothing, the first time it is shown.
    bool entering() const { return fill_.entering(); }
    QWidget* child() const { return options_.child; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    PmRingOptions options_;
    PmProgressFill fill_;
};
