/*
 * A horizontally scrolling row of chips with no scroll bars. addChip places each chip before a
 * trailing stretch and filters its events. A Fades overlay laid over the viewport paints a
 * page-coloured gradient on a side only while more chips are hidden there, and repaints whenever
 * the scroll value or range changes. Focus moving onto a chip scrolls it clear of the fades, and
 * the Left and Right keys step focus between chips. The wheel scrolls sideways until an end is
 * reached, then passes on to the page.
 */
#include "app/ui/kit/chip_row.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

namespace {

// The fades over the cut edges; taps pass through to the chips under them.
class Fades : public QWidget {
public:
    // Transparent to the mouse and never focused, so the overlay changes nothing about tapping or
    // tabbing the chips.
    Fades(PmChipRow* row, QColor page) : QWidget(row), row_(row), page_(page) {
        setObjectName(QStringLiteral("chipRowFades"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The clear stop is the page colour with zero alpha, so the gradient fades within one hue
        // instead of through black.
        QColor clear = page_;
        clear.setAlpha(0);
        const int f = PmChipRow::kFade;
        if (row_->moreBefore()) {
            QLinearGradient g(0, 0, f, 0);
            g.setColorAt(0, page_);
            g.setColorAt(1, clear);
            p.fillRect(QRect(0, 0, f, height()), g);
        }
        if (row_->moreAfter()) {
            QLinearGradient g(width() - f, 0, width(), 0);
            g.setColorAt(0, clear);
            g.setColorAt(1, page_);
            p.fillRect(QRect(width() - f, 0, f, height()), g);
        }
    }

private:
    PmChipRow* row_;
    QColor page_;
};

}  // namespace

PmChipRow::PmChipRow(PmChipRowOptions options, QWidget* parent) : QScrollArea(parent), options_(options) {
    setObjectName(QStringLiteral("chipRow"));
    setFixedHeight(options_.height);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    // Tab goes straight to the chips; the row itself is no stop.
    setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("chipRowContent"));
    row_ = new QHBoxLayout(content);
    row_->setContentsMargins(options_.margins);
    row_->setSpacing(options_.spacing);
    // The stretch keeps the chips packed to the left; addChip inserts each chip just before it.
    row_->addStretch(1);
    setWidget(content);
    content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    fades_ = new Fades(this, options_.page);
    auto redraw = [this] { fades_->update(); };
    // A change in either value or range can change moreBefore and moreAfter.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, fades_, redraw);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, fades_, redraw);
}

PmChipRow::~PmChipRow() {
    // The chips die after the row's own members, inside ~QWidget: they must not reach chips_ then.
    for (QWidget* chip : std::as_const(chips_)) disconnect(chip, &QObject::destroyed, this, nullptr);
}

void PmChipRow::addChip(QWidget* chip) {
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The layout never shrinks a chip below its natural width; a row too long for the view scrolls
    // instead.
    chip->setMinimumWidth(chip->sizeHint().width());
    chip->installEventFilter(this);
    row_->insertWidget(row_->count() - 1, chip, 0, Qt::AlignVCenter);
    chips_.append(chip);
    // Dropping a destroyed chip from the list keeps step and eventFilter from reaching a freed
    // widget.
    connect(chip, &QObject::destroyed, this, [this, chip] { chips_.removeAll(chip); });
}

bool PmChipRow::moreBefore() const { return horizontalScrollBar()->value() > horizontalScrollBar()->minimum(); }

bool PmChipRow::moreAfter() const { return horizontalScrollBar()->value() < horizontalScrollBar()->maximum(); }

void PmChipRow::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    // Laid over the viewport and raised above it after every resize of the scroll area.
    fades_->setGeometry(viewport()->geometry());
    fades_->raise();
}

void PmChipRow::wheelEvent(QWheelEvent* e) {
    QScrollBar* bar = horizontalScrollBar();
    const QPoint angle = e->angleDelta();
    const QPoint pixel = e->pixelDelta();
    const bool sideways = std::abs(angle.x()) > std::abs(angle.y());
    const int notches = sideways ? angle.x() : angle.y();
    const int pixels = sideways ? pixel.x() : pixel.y();
    // A pixel delta, as a touchpad gives, is used as it is; otherwise half the angle is used.
    const int by = pixels != 0 ? pixels : notches / 2;  // a notch of 120 moves 60 px
    // At its end (or with nothing hidden) the wheel belongs to the page around.
    if (by == 0 || bar->maximum() <= bar->minimum() || (by > 0 && bar->value() <= bar->minimum()) || (by < 0 && bar->value() >= bar->maximum())) {
        e->ignore();
        return;
    }
    // A notch of +120 moves 60 px toward the start.
    bar->setValue(bar->value() - by);
    e->accept();
}

void PmChipRow::step(QWidget* from, int by) {
    const qsizetype at = chips_.indexOf(from);
    if (at < 0) return;
    // Walks one chip at a time in the direction given, skipping hidden, disabled or unfocusable
    // chips. It stops at either end without wrapping.
    for (qsizetype i = at + by; i >= 0 && i < chips_.size(); i += by) {
        QWidget* next = chips_[i];
        if (next->isVisible() && next->isEnabled() && next->focusPolicy() != Qt::NoFocus) {
            // Tab's reason, so the focus ring shows on the chip reached.
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool PmChipRow::eventFilter(QObject* watched, QEvent* e) {
    auto* chip = qobject_cast<QWidget*>(watched);
    if (chip && chips_.contains(chip)) {
        if (e->type() == QEvent::FocusIn) {
            // The focused chip is shown whole, clear of the fades.
            ensureWidgetVisible(chip, kFade + 4, 0);
        } else if (e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            // Arrows with modifiers other than the keypad pass through unhandled.
            if (k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier) {
                if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right) {
                    step(chip, k->key() == Qt::Key_Left ? -1 : 1);
                    // The arrow is consumed even when no further chip exists, so it never reaches
                    // the chip or the scroll area.
                    return true;
                }
            }
        }
    }
    return QScrollArea::eventFilter(watched, e);
}
