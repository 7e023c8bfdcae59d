#include "app/ui/kit/keyed_rows.h"

#include "app/ui/kit/focus_handoff.h"

#include <QApplication>
#include <QHash>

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
    for (qsizetype i = 0; i < unique.size(); ++i) {
        auto it = old.constFind(unique[i]);
        QWidget* row = it != old.cend() && stays[*it] ? rows_[*it].row.data() : nullptr;
        if (row) update(row, i);
        else row = make(i);
        next.push_back({unique[i], row});
    }

    // Into the new order by the layout: each row taken out and put in only where it is not yet.
    if (layout_) {
        const int at = start_ ? start_() : 0;
        for (size_t i = 0; i < next.size(); ++i) {
            QWidget* row = next[i].row;
            if (!row) continue;
            if (layout_->indexOf(row) == at + int(i)) continue;
            layout_->removeWidget(row);
            layout_->insertWidget(at + int(i), row);
        }
    }

    // A new row that is the heir's only choice: when nothing stays, the first new row.
    if (leaving && !heir && !next.empty()) heir = next.front().row;
    // Taken over the list, not the row: the row itself may be the focused control.
    const PmFocusHandoff handoff(leaving && leaving->parentWidget() ? leaving->parentWidget() : leaving);
    for (size_t i = 0; i < rows_.size(); ++i) {
        QWidget* row = rows_[i].row;
        if (stays[i] || !row) continue;
        if (layout_) layout_->removeWidget(row);
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    rows_ = std::move(next);
    if (leaving) {
        // A new row is shown by its layout only on a later turn; the one taking the focus now.
        if (heir && heir->parentWidget() && heir->parentWidget()->isVisible() && !heir->testAttribute(Qt::WA_WState_ExplicitShowHide)) heir->show();
        QWidget* to = focusTarget(heir);
        handoff.settle(to ? to : focusTo);
    }
}
