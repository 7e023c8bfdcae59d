#pragma once
// The page parts shared by the study areas, the games, the town and the exam: the page
// with its light and night look, the top bar, round icon buttons, a spinner, an empty
// note, pill chips, secondary buttons, a note-paper card, result rows, a segmented bar,
// a counting number, a page that fills and scrolls, and a dashed rounded outline.

#include "app/ui/kit/leave.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/theme.h"

#include <QMargins>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>

class PmClock;
class PmText;

namespace kit {
class PhoneFrame;
}  // namespace kit

class QHBoxLayout;
class QVBoxLayout;

namespace kit {

struct GmScreenOptions {
    bool dark = false;
};

// A full study or game page inside the phone frame: cream, or the night gradient when dark.
class GmScreen : public QWidget {
    Q_OBJECT
public:
    // child fills the page; or add to column() (first a GmTopBar).
    explicit GmScreen(QWidget* child = nullptr, GmScreenOptions options = {}, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }
    QWidget* page() const { return page_; }
    bool isDark() const { return options_.dark; }

private:
    GmScreenOptions options_;
    QWidget* page_;
    PhoneFrame* frame_;
    QVBoxLayout* column_;
};

struct GmIconButtonOptions {
    std::function<void()> onTap;
    bool dark = false;
    std::optional<QColor> colour;
    QString label;
};

// A 40 × 40 round button.
class GmIconButton : public Pressable {
    Q_OBJECT
public:
    GmIconButton(QWidget* child, GmIconButtonOptions options = {}, QWidget* parent = nullptr);
    // With an emoji or a short text as the child.
    GmIconButton(const QString& text, GmIconButtonOptions options = {}, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    GmIconButtonOptions options_;
    QWidget* child_;
};

struct GmChipOptions {
    QColor background = Pm::lilac;
    QColor ink = Pm::purple;
    bool bordered = false;
    std::function<void()> onTap;
    bool enabled = true;
    QMargins padding{12, 7, 12, 7};
    qreal fontSize = 11.5;
    bool multiline = false;
};

class GmChip : public Pressable {
    Q_OBJECT
public:
    explicit GmChip(const QString& text, GmChipOptions options = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    void setChipEnabled(bool enabled);
    bool isChipEnabled() const { return options_.enabled; }
    void setColours(const QColor& background, const QColor& ink);
    void setAction(std::function<void()> onTap);
    // 1, or 0.4 when tappable but not enabled.
    qreal shownOpacity() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    GmChipOptions options_;
    PmText* label_;
    int askedHeight_ = 0;  // the minimum height the chip set itself for a wrapped text
};

struct GmTopBarOptions {
    GmChip* chip = nullptr;
    std::function<void()> onBack;
    bool dark = false;
};

// Back button, title on one line, optional chip at the right.
class GmTopBar : public QWidget {
    Q_OBJECT
public:
    explicit GmTopBar(const QString& title, GmTopBarOptions options = {}, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;
    GmIconButton* backButton() const { return back_; }
    GmChip* chip() const { return options_.chip; }

private:
    GmTopBarOptions options_;
    GmIconButton* back_;
    PmText* title_;
};

struct GmSpinnerOptions {
    bool dark = false;
    QString text;  // "" for none
};

// A 28 px spinner in the middle of the space, with an optional line under it.
class GmSpinner : public QWidget {
    Q_OBJECT
public:
    explicit GmSpinner(GmSpinnerOptions options = {}, QWidget* parent = nullptr);
};

struct GmNoteOptions {
    bool dark = false;
};

// The empty-state note: a leaf above the caller's sentence.
class GmNote : public QWidget {
    Q_OBJECT
public:
    explicit GmNote(const QString& text, GmNoteOptions options = {}, QWidget* parent = nullptr);
    QString text() const;

private:
    PmText* text_;
};

struct GmButtonOptions {
    bool dark = false;
    bool small = false;
};

// The secondary button: lilac with a purple label, or translucent white on dark pages;
// without an action drawn at 45 % and inert.
class GmButton : public Pressable {
    Q_OBJECT
public:
    GmButton(const QString& label, std::function<void()> onTap, GmButtonOptions options = {}, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return label_; }
    void setAction(std::function<void()> onTap);
    qreal shownOpacity() const { return hasTap() ? 1.0 : 0.45; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString label_;
    GmButtonOptions options_;
};

// A note-paper card as wide as its parent, with uneven corners and a soft shadow.
class GmPaper : public QWidget {
    Q_OBJECT
public:
    explicit GmPaper(QWidget* child = nullptr, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* column_;
};

struct ResultRowOptions {
    std::optional<QString> value;
    QWidget* valueWidget = nullptr;  // wins over value
    bool dark = false;
    std::optional<QColor> valueColour;
};

// One line of a result card: the label, then the value at the right.
class ResultRow : public QWidget {
    Q_OBJECT
public:
    explicit ResultRow(const QString& label, ResultRowOptions options = {}, QWidget* parent = nullptr);
    QString label() const;
    QString valueText() const;  // "" when the value is a widget
    QWidget* valueWidget() const { return valueWidget_; }

private:
    PmText* label_;
    PmText* value_ = nullptr;
    QWidget* valueWidget_ = nullptr;
};

// A segmented progress bar; changes of a segment's colour or height glide over 300 ms.
class SegDots : public QWidget {
    Q_OBJECT
public:
    SegDots(int count, std::function<QColor(int)> colourOf, qreal height, QWidget* parent = nullptr);

    // Asks colourOf again (after the caller's state changed) and glides to the new colours.
    void refresh();
    void setCount(int count);
    void setSegmentHeight(qreal height);
    int count() const { return count_; }

    // The gap before every segment but the first: 5, or 2 from 31 segments on.
    static qreal gapFor(int count);
    // The segments' boxes in a given width.
    QVector<QRectF> segments(qreal width) const;
    QVector<QColor> shownColours() const { return shown_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int count_;
    std::function<QColor(int)> colourOf_;
    qreal height_, heightFrom_, heightTo_;
    QVector<QColor> from_, to_, shown_;
    PmClock* clock_ = nullptr;
};

struct CountUpOptions {
    QString prefix;
    QString suffix;
};

// A number counting up from 0 to its value over 1200 ms when first shown.
class CountUp : public QWidget {
    Q_OBJECT
public:
    CountUp(qint64 value, const Pm::TextStyle& style, CountUpOptions options = {}, QWidget* parent = nullptr);

    void setValue(qint64 value);
    qint64 value() const { return value_; }
    // What is shown now.
    QString text() const;
    double shownNumber() const { return shown_; }
    // While it counts up from 0, the first time it is shown (not on to a new value).
    bool entering() const;
    static QString textFor(const QString& prefix, double number, const QString& suffix);

    QSize sizeHint() const override;
    void setAlignment(Qt::Alignment a);

protected:
    void showEvent(QShowEvent*) override;

private:
    void animateTo(double v);
    void display(double v);
    qint64 value_;
    CountUpOptions options_;
    double shown_ = 0, from_ = 0;
    bool started_ = false;
    bool entering_ = false;
    PmText* text_;
    PmClock* clock_ = nullptr;
};

struct FillScrollOptions {
    QMargins padding;
};

// A vertical scrolling page whose column is at least as tall as the view, so stretches
// among the children share any spare height (a button can sit at the bottom).
class FillScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit FillScroll(const QList<QWidget*>& children = {}, FillScrollOptions options = {}, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }
    QWidget* content() const { return content_; }

private:
    QWidget* content_;
    QVBoxLayout* column_;
};

// Paints a dashed rounded outline (dashes 6 px, gaps 5 px) inset on every side.
struct DashedRRect {
    QColor colour;
    qreal radius = 22;
    qreal strokeWidth = 2;
    qreal inset = 1;

    // The outlined rectangle, or none when the inset leaves no area.
    std::optional<QRectF> box(const QRectF& area) const;
    void paint(QPainter& p, const QRectF& area) const;
};

}  // namespace kit
