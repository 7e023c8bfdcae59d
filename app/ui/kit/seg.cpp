/*
 * A row of choices, drawn either as a white thumb on a lilac track or as separate tabs. makeCells
 * gives each item a Pressable cell holding a label. A tap or an arrow key only reports the value
 * through onChange; the owner then calls setSelected, which moves the thumb (sliding on the clock
 * when slide is set, fading otherwise) and recolours the labels through showSelected. placeStop
 * keeps a single Tab stop, on the chosen cell, as in a radio group. Both resizeEvent and
 * paintEvent take their geometry from cell(), which accepts a fractional index, so the thumb can
 * be drawn between cells during a slide.
 */
#include "app/ui/kit/seg.h"

#include "app/ui/kit/accessible.h"
#include "app/ui/kit/look_fade.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/blur.h"
#include "app/ui/kit/text.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

using namespace kit;

namespace {
constexpr int kLookMs = 200;
constexpr int kSlideMs = 200;
constexpr int kTabGap = 6;
constexpr qreal kTabRadius = 13;
constexpr qreal kTabLabelSize = 12.5;
}  // namespace

PmSeg::PmSeg(QVector<Item> items, const QString& selected, std::function<void(const QString&)> onChange, PmSegOptions options, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), selected_(selected), onChange_(std::move(onChange)), options_(std::move(options)) {
    setObjectName(QStringLiteral("seg:") + options_.namePrefix);
    setFixedHeight(options_.tabs ? 38 : 44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (options_.slide) {
        // Without slide, move_ stays null and changes fade instead.
        move_ = new PmClock(this, kSlideMs);
        connect(move_, &PmClock::ticked, this, [this](double v) {
            // pos_ is a fractional index: a slide from 0 to 2 passes 1 partway through, drawing
            // the thumb over the middle cell.
            pos_ = from_ + (to_ - from_) * ease::outCubic(v);
            update();
        });
    }
    makeCells();
}

int PmSeg::indexOf(const QString& value) const {
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].value == value) return i;
    // An unknown value gives -1, and a selection that is not among the items draws no thumb.
    return -1;
}

Pressable* PmSeg::cellOf(const QString& value) const {
    const int i = indexOf(value);
    // The size check guards against a cells_ list that does not match items_, for instance while
    // makeCells rebuilds it.
    return i >= 0 && i < cells_.size() ? cells_[i] : nullptr;
}

void PmSeg::makeCells() {
    // The keyboard's place, when it was on a cell, goes to the new chosen cell.
    bool focused = false;
    // Old cells go later: one of them may be the cell whose tap led here.
    for (Pressable* old : cells_) {
        focused = focused || old->hasFocus();
        // The old cell is hidden and loses its name, so lookups by object name find only the new
        // cells while its deletion waits.
        old->hide();
        old->setObjectName(QString());
        old->deleteLater();
    }
    cells_.clear();
    labels_.clear();
    for (int i = 0; i < items_.size(); ++i) {
        auto* c = new Pressable(this);
        c->setObjectName(options_.namePrefix + items_[i].value);
        c->setAccessibleName(items_[i].label);
        pmSetRole(c, options_.tabs ? PmRole::Tab : PmRole::Choice);
        pmSetFocusRadius(c, options_.tabs ? kTabRadius : 11);
        const QString value = items_[i].value;
        // The tap only reports the value; the selection changes when the owner calls setSelected
        // or setItems.
        c->setOnTap([this, value] {
            if (onChange_) onChange_(value);
        });
        auto* label = new PmText(items_[i].label, Pm::text(options_.tabs ? kTabLabelSize : 13.5, {.color = Pm::purple, .weight = options_.labelWeight}), c);
        label->setAlignment(Qt::AlignCenter);
        label->setMaxLines(1);
        // Presses go to the cell, not to the label.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* l = new QVBoxLayout(c);
        l->setContentsMargins(4, 0, 4, 0);
        l->addWidget(label, 0, Qt::AlignVCenter);
        cells_.append(c);
        labels_.append(label);
        // A child created under a widget that is already visible is not shown by itself.
        if (isVisible()) c->show();
    }
    // After a rebuild the thumb jumps to the selection with no slide.
    if (move_) move_->stop();
    pos_ = indexOf(selected_);
    showSelected();
    // Lays out the new cells at once, which also fits the tab labels.
    resizeEvent(nullptr);
    if (focused && !cells_.isEmpty()) {
        // A selection not among the items puts the keyboard on the first cell.
        const int i = std::max(0, indexOf(selected_));
        cells_[i]->setFocus(Qt::OtherFocusReason);
    }
}

void PmSeg::showSelected() {
    for (int i = 0; i < items_.size(); ++i) {
        const bool on = items_[i].value == selected_;
        pmSetChecked(cells_[i], on);
        if (options_.tabs) labels_[i]->setColor(on ? Pm::white : Pm::muted);
        else labels_[i]->setColor(on ? Pm::ink : Pm::purple);
    }
    placeStop();
    update();
}

void PmSeg::placeStop() {
    // With no match, the Tab stop is the first cell, so the group stays reachable from the
    // keyboard.
    const int stop = std::max(0, indexOf(selected_));
    Pressable* focused = nullptr;
    for (int i = 0; i < cells_.size(); ++i) {
        if (cells_[i]->hasFocus()) focused = cells_[i];
        cells_[i]->setFocusPolicy(i == stop ? Qt::TabFocus : Qt::NoFocus);
    }
    if (focused && focused != cells_.value(stop)) {
        // A choice made with the pointer, or by the owner: the keyboard stays with the group,
        // on the chosen cell, and keeps its ring when it had one.
        cells_[stop]->setFocus(pmFocusRing(focused) ? Qt::TabFocusReason : Qt::OtherFocusReason);
    }
}

void PmSeg::setSelected(const QString& value) {
    if (value == selected_) return;
    const int target = indexOf(value);
    if (move_) {
        move_->stop();
        // A slide needs cells at both ends; going to or from no selection, the thumb jumps or
        // disappears.
        if (target >= 0 && pos_ >= 0) {
            from_ = pos_;
            to_ = target;
            move_->forward();
        } else {
            pos_ = target;
        }
    } else {
        // A seg without a slide hands the change to pmFadeLook over kLookMs.
        pmFadeLook(this, kLookMs);
        pos_ = target;
    }
    selected_ = value;
    showSelected();
}

void PmSeg::setItems(QVector<Item> items, const QString& selected) {
    bool same = items.size() == items_.size();
    // Items with the same values and labels in the same order only move the selection, keeping the
    // existing cells and the focus.
    for (int i = 0; same && i < items.size(); ++i) same = items[i].value == items_[i].value && items[i].label == items_[i].label;
    if (same) {
        setSelected(selected);
        return;
    }
    if (!move_) pmFadeLook(this, kLookMs);
    items_ = std::move(items);
    selected_ = selected;
    makeCells();
}

void PmSeg::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    // Left and Up step back, Right and Down step forward, and any other key gives 0.
    const int step = key == Qt::Key_Left || key == Qt::Key_Up ? -1 : key == Qt::Key_Right || key == Qt::Key_Down ? 1 : 0;
    const auto* focused = qobject_cast<Pressable*>(QApplication::focusWidget());
    const int at = cells_.indexOf(const_cast<Pressable*>(focused));
    // Other keys, focus outside the cells, a single cell, or any modifier other than the keypad's
    // go to the default handling.
    if (!step || at < 0 || cells_.size() < 2 || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    // As in a radio group, the arrows go round; the keyboard goes with the choice.
    const int to = (at + step + int(cells_.size())) % int(cells_.size());
    Pressable* next = cells_[to];
    // The new cell becomes a Tab stop before the owner's setSelected runs placeStop again.
    next->setFocusPolicy(Qt::TabFocus);
    next->setFocus(Qt::TabFocusReason);
    const QString value = items_[to].value;
    // Only reported: the thumb follows once the owner calls setSelected.
    if (onChange_) onChange_(value);
}

QRectF PmSeg::cell(qreal index) const {
    // At least 1, so an empty seg still divides by a non-zero count.
    const auto n = std::max<qsizetype>(1, items_.size());
    if (options_.tabs) {
        // Tabs fill the width with 6 px gaps: 300 px and 3 tabs gives (300 - 12) / 3 = 96 px each,
        // at x 0, 102 and 204.
        const qreal w = (width() - kTabGap * (n - 1.0)) / n;
        return {index * (w + kTabGap), 0, w, qreal(height())};
    }
    // The track's cells are inset by 4 px: on a 44 px seg 208 px wide with 4 items, cell 1 is 50
    // by 36 at (54, 4).
    const qreal w = (width() - 8.0) / n;
    return {4 + index * w, 4, w, height() - 8.0};
}

void PmSeg::resizeEvent(QResizeEvent*) {
    for (int i = 0; i < cells_.size(); ++i) {
        cells_[i]->setGeometry(cell(i).toRect());
        if (!options_.tabs) continue;
        // A tab's label keeps to one line: a long one is set smaller until it fits.
        const qreal room = cells_[i]->width() - 12.0;
        qreal size = kTabLabelSize;
        while (size > 7 && QFontMetricsF(Pm::text(size, {.weight = options_.labelWeight}).font()).horizontalAdvance(items_[i].label) > room) size -= 0.5;
        Pm::TextStyle style = Pm::text(size, {.color = labels_[i]->style().color, .weight = options_.labelWeight});
        // The style is set again only when the size changes, so a resize that fits the same size
        // leaves the label as it is.
        if (labels_[i]->style().size != style.size) labels_[i]->setStyle(style);
    }
}

void PmSeg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (options_.tabs) {
        // Tabs ignore pos_: the chosen tab changes colour at once and never slides.
        const int on = indexOf(selected_);
        for (int i = 0; i < items_.size(); ++i) {
            p.setBrush(i == on ? Pm::purple : Pm::track);
            p.drawRoundedRect(cell(i), kTabRadius, kTabRadius);
        }
        return;
    }
    p.setBrush(Pm::lilac);
    p.drawRoundedRect(QRectF(rect()), 14, 14);
    if (pos_ < 0) return;
    // Mid-slide, pos_ is fractional and the box lies between two cells.
    const QRectF box = cell(pos_);
    // The shadow is painted before the white fill so it shows only around the thumb.
    pmPaintShadow(p, box, 11, Pm::alpha(Pm::ink, 0.10), 8, 0, {0, 2});
    p.setBrush(Pm::white);
    p.drawRoundedRect(box, 11, 11);
}
