#include "app/ui/kit/lazy.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

QStringList placeKeys(int count) {
    QStringList keys;
    keys.reserve(qMax(0, count));
    for (int i = 0; i < count; ++i) keys << QString::number(i);
    return keys;
}

}  // namespace

PmLazyList::PmLazyList(QScrollArea* area, int count, std::function<QWidget*(int)> make, PmLazyListOptions options, QWidget* parent)
    : PmLazyList(area, placeKeys(count), std::move(make), options, parent) {}

PmLazyList::PmLazyList(QScrollArea* area, const QStringList& keys, std::function<QWidget*(int)> make, PmLazyListOptions options, QWidget* parent)
    : QWidget(parent), area_(area), build_(std::move(make)), options_(options), rows_(size_t(keys.size())) {
    setObjectName(QStringLiteral("lazyList"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (area) {
        area->viewport()->installEventFilter(this);
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fillView(); });
        connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { schedule(); });
    }
    // Every key without a row yet; each row is given to the keys as it is built.
    keyed_.setTabHolder(this);
    keyed_.sync(
        keys, [](qsizetype) -> QWidget* { return nullptr; }, [](QWidget*, qsizetype) {});
    for (int i = 0; i < qMin(count(), kEager); ++i) buildRow(i);
    remeasure();
    place();
}

void PmLazyList::setKeys(const QStringList& keys, const std::function<void(QWidget*, int)>& update, QWidget* focusTo) {
    std::vector<Row> next(size_t(keys.size()));
    keyed_.sync(
        keys,
        [&](qsizetype i) -> QWidget* {
            // The first screens' new rows are built at once, as when the list was made: the
            // focus of a row that went may go on to one of them.
            if (i >= kEager) return nullptr;
            next[size_t(i)].tried = true;
            return build_ ? adoptRow(build_(int(i))) : nullptr;
        },
        [&](QWidget* row, qsizetype i) {
            if (update) update(row, int(i));
        },
        focusTo);
    built_ = 0;
    for (size_t i = 0; i < next.size(); ++i) {
        Row& r = next[i];
        r.widget = keyed_.at(qsizetype(i));
        if (r.widget) {
            r.tried = true;  // measured below, with the rows that stay
        } else if (r.tried) {
            r.height = 0;  // an empty row
        }
        built_ += r.tried ? 1 : 0;
    }
    // Tab runs through the rows in their new order: the keyed rows saw to it.
    rows_ = std::move(next);
    remeasure();
    place();
    updateGeometry();
    schedule();
}

QWidget* PmLazyList::adoptRow(QWidget* w) {
    if (!w) return nullptr;
    w->setParent(this);
    w->show();
    return w;
}

QWidget* PmLazyList::rowAt(int i) const {
    if (i < 0 || i >= count()) return nullptr;
    return rows_[size_t(i)].widget;
}

QWidget* PmLazyList::realize(int i) {
    if (i < 0 || i >= count()) return nullptr;
    if (buildRow(i)) {
        place();
        hfwWidth_ = -1;
        updateGeometry();
    }
    return rows_[size_t(i)].widget;
}

QRect PmLazyList::rowRect(int i) const {
    if (i < 0 || i >= count()) return {};
    int y = 0;
    for (int k = 0; k < i; ++k) y += heightOf(rows_[size_t(k)]) + options_.spacing;
    return {0, y, width(), heightOf(rows_[size_t(i)])};
}

int PmLazyList::measure(QWidget* w, int width) const {
    int h = width > 0 && w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    if (h < 0) h = w->sizeHint().height();
    return qBound(w->minimumHeight(), h, w->maximumHeight());
}

bool PmLazyList::buildRow(int i) {
    Row& r = rows_[size_t(i)];
    if (r.tried) return false;
    r.tried = true;
    ++built_;
    QWidget* w = build_ ? build_(i) : nullptr;
    if (!w) {
        r.height = 0;
        return true;
    }
    w->setParent(this);
    r.widget = w;
    keyed_.adopt(i, w);
    r.height = measure(w, measuredWidth_ > 0 ? measuredWidth_ : width());
    linkTabOrder(i);
    w->show();
    return true;
}

void PmLazyList::linkTabOrder(int i) {
    // Tab goes through the rows in their order, whatever order they were built in: a row
    // built later (with all under it) goes right after the built row before it, or first.
    QWidget* after = this;
    for (int k = i - 1; k >= 0; --k) {
        if (QWidget* before = rows_[size_t(k)].widget) {
            after = PmKeyedRowsBase::chainEnd(before);
            break;
        }
    }
    PmKeyedRowsBase::chainAfter(after, rows_[size_t(i)].widget);
}

int PmLazyList::total(int width) const {
    if (rows_.empty()) return 0;
    qint64 sum = qint64(options_.spacing) * (count() - 1);
    if (width == measuredWidth_ || width <= 0) {
        for (const Row& r : rows_) sum += heightOf(r);
    } else {
        // A width not measured yet: built rows at that width, the others as estimated.
        const int e = estimate_;
        for (const Row& r : rows_) sum += r.widget ? measure(r.widget, width) : r.height >= 0 ? r.height : e;
    }
    return int(qMin<qint64>(sum, QWIDGETSIZE_MAX));
}

int PmLazyList::heightForWidth(int width) const {
    if (width != hfwWidth_) {
        hfwHeight_ = total(width);
        hfwWidth_ = width;
    }
    return hfwHeight_;
}

QSize PmLazyList::sizeHint() const {
    int w = 0;
    for (int i = 0; i < qMin(count(), kEager); ++i)
        if (QWidget* row = rows_[size_t(i)].widget) w = qMax(w, row->sizeHint().width());
    return {w, heightForWidth(measuredWidth_ > 0 ? measuredWidth_ : width())};
}

QSize PmLazyList::minimumSizeHint() const { return {0, sizeHint().height()}; }

void PmLazyList::remeasure() {
    measuredWidth_ = width();
    // Rows not built are as tall as the first rows on average. Taken only here, at a new
    // width or size, not at each row built: a change would move every row below the rows
    // not built, and with them the rows in view.
    qint64 sum = 0;
    int n = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        Row& r = rows_[i];
        if (!r.widget) continue;
        r.height = measure(r.widget, measuredWidth_);
        if (int(i) < kEager) {
            sum += r.height;
            ++n;
        }
    }
    estimate_ = n > 0 ? int((sum + n / 2) / n) : options_.estimate;
    hfwWidth_ = -1;
}

void PmLazyList::place() {
    int y = 0;
    const int w = width();
    for (const Row& r : rows_) {
        const int h = heightOf(r);
        if (r.widget) r.widget->setGeometry(0, y, w, h);
        y += h + options_.spacing;
    }
}

void PmLazyList::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (width() != measuredWidth_) {
        const int before = total(measuredWidth_);
        remeasure();
        if (total(measuredWidth_) != before) updateGeometry();
    }
    place();
    schedule();
}

bool PmLazyList::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::LayoutRequest: {
        // A row's size changed.
        const int before = total(measuredWidth_);
        remeasure();
        place();
        if (total(measuredWidth_) != before) updateGeometry();
        schedule();
        break;
    }
    case QEvent::Show:
    case QEvent::Move:
        schedule();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

bool PmLazyList::eventFilter(QObject* watched, QEvent* e) {
    // The type first: while the list is torn down its viewport still sends events, and the
    // area is then no longer a scroll area to be asked for anything.
    if ((e->type() == QEvent::Resize || e->type() == QEvent::Show) && area_ && watched == area_->viewport()) schedule();
    return QWidget::eventFilter(watched, e);
}

void PmLazyList::schedule() {
    // After the layouts have placed this list.
    if (scheduled_ || built_ == count()) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        fillView();
    });
}

void PmLazyList::fillView() {
    if (built_ == count() || !area_ || !isVisible()) return;
    QWidget* view = area_->viewport();
    if (!view->isAncestorOf(this)) return;
    const int top = -mapTo(view, QPoint(0, 0)).y();
    const int screen = view->height();
    const int from = top - screen, to = top + 2 * screen;  // a screen ahead either way
    // Each row built is measured at once, so the rows after it are placed from its true height.
    bool changed = false;
    int y = 0;
    for (int i = 0; i < count() && y <= to; ++i) {
        if (!rows_[size_t(i)].tried && y + heightOf(rows_[size_t(i)]) >= from) changed = buildRow(i) || changed;
        y += heightOf(rows_[size_t(i)]) + options_.spacing;
    }
    if (!changed) return;
    place();
    hfwWidth_ = -1;
    updateGeometry();
}
