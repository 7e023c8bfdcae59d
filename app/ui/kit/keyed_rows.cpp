#include "app/ui/kit/keyed_rows.h"

#include "app/ui/kit/focus_handoff.h"

#include <QApplication>
#include <QHash>
#include <QSet>

namespace {

// b right after a in the tab chain. Qt links only widgets that take the focus: one that
// takes none (a row's frame, a text) takes Tab's for the moment of the link.
void tabLink(QWidget* a, QWidget* b) {
    if (a->window() != b->window() || b->focusProxy()) return;
    const Qt::FocusPolicy pa = a->focusPolicy();
    const Qt::FocusPolicy pb = b->focusPolicy();
    const bool lendA = pa == Qt::NoFocus && !a->focusProxy();
    const bool lendB = pb == Qt::NoFocus;
    if (lendA) a->setFocusPolicy(Qt::TabFocus);
    if (lendB) b->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(a, b);
    if (lendA) a->setFocusPolicy(pa);
    if (lendB) b->setFocusPolicy(pb);
}

// row and the widgets under it, in their chain order, row first. They follow row as one
// run unless one joined it later (a child added, a card moved in): then the whole ring is
// read, from the window on.
std::vector<QWidget*> chainOf(QWidget* row) {
    std::vector<QWidget*> out{row};
    for (QWidget* w = row->nextInFocusChain(); w && w != row && row->isAncestorOf(w); w = w->nextInFocusChain()) out.push_back(w);
    qsizetype under = 0;
    for (const QWidget* w : row->findChildren<QWidget*>())
        if (!w->isWindow()) ++under;
    if (qsizetype(out.size()) - 1 >= under) return out;
    out.resize(1);
    QWidget* top = row->window();
    for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain())
        if (w != row && row->isAncestorOf(w)) out.push_back(w);
    return out;
}

// The last widget that item shows, in its own layouts too.
QWidget* lastWidgetIn(QLayoutItem* item) {
    if (!item) return nullptr;
    if (QWidget* w = item->widget()) return w;
    if (QLayout* sub = item->layout())
        for (int k = sub->count() - 1; k >= 0; --k)
            if (QWidget* w = lastWidgetIn(sub->itemAt(k))) return w;
    return nullptr;
}

}  // namespace

QWidget* PmKeyedRowsBase::chainEnd(QWidget* w) {
    QWidget* end = w;
    for (QWidget* n = w->nextInFocusChain(); n && n != w && w->isAncestorOf(n); n = n->nextInFocusChain()) end = n;
    return end;
}

QWidget* PmKeyedRowsBase::chainAfter(QWidget* after, QWidget* row) {
    if (!after || !row) return after;
    if (after == row || row->isAncestorOf(after)) return chainEnd(row);
    QWidget* prev = after;
    for (QWidget* w : chainOf(row)) {
        if (prev->nextInFocusChain() != w) tabLink(prev, w);
        prev = w;
    }
    return prev;
}

QWidget* PmKeyedRowsBase::tabAnchor() const {
    if (!layout_) return holder_;
    // What stands before the rows in their layout, or before it in the layouts around it;
    // with nothing there, the widget they stand in: the rows come first in it.
    QLayout* l = layout_;
    int before = start_ ? start_() : 0;
    while (l) {
        for (int k = before - 1; k >= 0; --k)
            if (QWidget* w = lastWidgetIn(l->itemAt(k))) return chainEnd(w);
        QObject* up = l->parent();
        auto* outer = qobject_cast<QLayout*>(up);
        if (!outer) return qobject_cast<QWidget*>(up);
        before = outer->indexOf(l);
        l = outer;
    }
    return nullptr;
}

void PmKeyedRowsBase::retab() { retabFrom(nullptr); }

void PmKeyedRowsBase::retabFrom(QWidget* lead) {
    std::vector<QWidget*> rows;
    rows.reserve(rows_.size());
    for (const Entry& e : rows_)
        if (e.row) rows.push_back(e.row);
    if (rows.empty()) return;
    QWidget* prev = tabAnchor();
    if (!prev) {
        // Rows placed by the caller: they go on from where the lead row stands.
        if (!lead) lead = rows.front();
        QSet<const QWidget*> mine(rows.begin(), rows.end());
        const auto belongs = [&](const QWidget* w) {
            for (; w; w = w->parentWidget())
                if (mine.contains(w)) return true;
            return false;
        };
        prev = lead->previousInFocusChain();
        while (prev && prev != lead && belongs(prev)) prev = prev->previousInFocusChain();
        if (!prev || prev == lead) return;
    }
    for (QWidget* row : rows) prev = chainAfter(prev, row);
}

PmKeyedRowsBase::PmKeyedRowsBase(QBoxLayout* layout, int first) : layout_(layout), start_([first] { return first; }) {}

PmKeyedRowsBase::PmKeyedRowsBase(QBoxLayout* layout, QWidget* after) : layout_(layout) {
    QPointer<QWidget> anchor(after);
    start_ = [layout, anchor] { return anchor ? layout->indexOf(anchor) + 1 : 0; };
}

// The item is the layout's own and lives as long as it.
PmKeyedRowsBase::PmKeyedRowsBase(QBoxLayout* layout, QLayoutItem* after) : layout_(layout), start_([layout, after] { return layout->indexOf(after) + 1; }) {}

PmKeyedRowsBase::PmKeyedRowsBase(QBoxLayout* layout, std::function<int()> start) : layout_(layout), start_(std::move(start)) {}

QStringList PmKeyedRowsBase::keys() const {
    QStringList out;
    for (const Entry& e : rows_) out << e.key;
    return out;
}

QWidget* PmKeyedRowsBase::rowOf(const QString& key) const {
    for (const Entry& e : rows_)
        if (e.key == key) return e.row;
    return nullptr;
}

QWidget* PmKeyedRowsBase::focusTarget(QWidget* row) {
    if (!row) return nullptr;
    if (row->focusPolicy() & Qt::TabFocus) return row;
    return PmFocusHandoff::firstControl(row);
}

void PmKeyedRowsBase::syncRows(const QStringList& keys, const std::function<QWidget*(qsizetype)>& make, const std::function<void(QWidget*, qsizetype)>& update,
                               QWidget* focusTo) {
    // A key given twice is told apart by its count, so each gets a row of its own.
    QStringList unique;
    unique.reserve(keys.size());
    QHash<QString, int> seen;
    for (const QString& k : keys) {
        const int n = seen[k]++;
        unique << (n == 0 ? k : k + QStringLiteral("\x1f%1").arg(n));
    }

    QHash<QString, size_t> old;
    for (size_t i = 0; i < rows_.size(); ++i) old.insert(rows_[i].key, i);
    std::vector<bool> stays(rows_.size(), false);
    for (const QString& k : unique) {
        auto it = old.constFind(k);
        if (it != old.cend() && rows_[*it].row) stays[*it] = true;
    }

    // The focused row that leaves hands the focus to the nearest row that stays, the next
    // one first.
    QWidget* focused = QApplication::focusWidget();
    QWidget* heir = nullptr;
    QWidget* leaving = nullptr;
    for (size_t i = 0; i < rows_.size() && focused; ++i) {
        QWidget* row = rows_[i].row;
        if (stays[i] || !row || (row != focused && !row->isAncestorOf(focused))) continue;
        leaving = row;
        for (size_t j = i + 1; j < rows_.size() && !heir; ++j)
            if (stays[j]) heir = rows_[j].row;
        for (size_t j = i; j-- > 0 && !heir;)
            if (stays[j]) heir = rows_[j].row;
    }

    std::vector<Entry> next;
    next.reserve(size_t(unique.size()));
    // Whether a row came or one that stays changed places with another: Tab is set again.
    bool reorder = false;
    QWidget* lead = nullptr;  // the first row that stays
    qsizetype lastOld = -1;
    for (qsizetype i = 0; i < unique.size(); ++i) {
        auto it = old.constFind(unique[i]);
        const bool kept = it != old.cend() && stays[*it];
        QWidget* row = kept ? rows_[*it].row.data() : nullptr;
        if (row) {
            update(row, i);
            if (qsizetype(*it) < lastOld) reorder = true;
            lastOld = qsizetype(*it);
            if (!lead) lead = row;
        } else {
            row = make(i);
            if (row) reorder = true;
        }
        next.push_back({unique[i], row});
    }

    // Into the new order by the layout: the rows that go out of it first, then each row taken
    // out and put in only where it is not yet. Read by place, not searched for, so that a
    // change costs what it moves: a row added to a long list moves that row alone.
    if (layout_) {
        for (size_t i = 0; i < rows_.size(); ++i)
            if (!stays[i] && rows_[i].row) layout_->removeWidget(rows_[i].row);
        int place = start_ ? start_() : 0;
        for (const Entry& e : next) {
            QWidget* row = e.row;
            if (!row) continue;
            QLayoutItem* there = layout_->itemAt(place);
            if (!there || there->widget() != row) {
                layout_->removeWidget(row);
                layout_->insertWidget(place, row);
            }
            ++place;
        }
    }

    // A new row that is the heir's only choice: when nothing stays, the first new row.
    if (leaving && !heir && !next.empty()) heir = next.front().row;
    // Taken over the list, not the row: the row itself may be the focused control.
    const PmFocusHandoff handoff(leaving && leaving->parentWidget() ? leaving->parentWidget() : leaving);
    for (size_t i = 0; i < rows_.size(); ++i) {
        QWidget* row = rows_[i].row;
        if (stays[i] || !row) continue;
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    rows_ = std::move(next);
    if (reorder) retabFrom(lead);
    if (leaving) {
        // A new row is shown by its layout only on a later turn; the one taking the focus now.
        if (heir && heir->parentWidget() && heir->parentWidget()->isVisible() && !heir->testAttribute(Qt::WA_WState_ExplicitShowHide)) heir->show();
        QWidget* to = focusTarget(heir);
        handoff.settle(to ? to : focusTo);
    }
}
