#pragma once
// Progress shown as a pill-shaped bar or a round ring; both fill from nothing when first
// shown and glide to a new value when it changes.

#include "app/ui/theme.h"

#include <QWidget>
#include <optional>

class PmClock;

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
    qreal value() const { return target_; }  // clamped to 0..1
    qreal shown() const { return shown_; }   // the share drawn now
    // While it fills from nothing, the first time it is shown (not while it glides to a new value).
    bool entering() const;
    void setColour(std::optional<QColor> colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void animateTo(qreal v);
    PmBarOptions options_;
    qreal target_;
    qreal shown_ = 0;
    qreal from_ = 0;
    bool started_ = false;
    bool entering_ = false;  // its first fill, not a glide to a new value
    PmClock* clock_ = nullptr;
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
    qreal value() const { return target_; }
    qreal shown() const { return shown_; }
    // While it fills from nothing, the first time it is shown.
    bool entering() const;
    QWidget* child() const { return options_.child; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void animateTo(qreal v);
    PmRingOptions options_;
    qreal target_;
    qreal shown_ = 0;
    qreal from_ = 0;
    bool started_ = false;
    bool entering_ = false;  // its first fill, not a glide to a new value
    PmClock* clock_ = nullptr;
};
