#pragma once
// A list of rows kept by key. Given the keys in their new order, the rows whose key stays
// are updated in place, new keys get a row from the caller's factory, rows whose key went
// leave (hidden, taken out and deleted on a later turn), and the rows are moved into the
// new order by the layout alone, so that nothing that stays is rebuilt: its focus, its
// entrance and the scroll around it survive. The focus of a row that leaves goes on to the
// row that takes its place, and Tab runs through the rows in the order shown.

#include <QBoxLayout>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class PmKeyedRowsBase {
public:
    // The rows stand in layout from index first on, after whatever the caller keeps there.
    PmKeyedRowsBase(QBoxLayout* layout, int first);
    // The rows stand in layout right after the widget after.
    PmKeyedRowsBase(QBoxLayout* layout, QWidget* after);
    // The rows stand in layout right after the item after (a spacer of the layout's own).
    PmKeyedRowsBase(QBoxLayout* layout, QLayoutItem* after);
    // The rows stand in layout from the index start() gives at each change on.
    PmKeyedRowsBase(QBoxLayout* layout, std::function<int()> start);
    // The caller places the rows itself (a grid, a flow), in the order of at().
    PmKeyedRowsBase() = default;

    // Tab runs through the rows in their order, right after what stands before them: in the
    // layout, or (rows placed by the caller) where the first row that stays stood. Each row's
    // own controls keep their order inside it, and the controls before and after the list
    // theirs. Done by each change that adds or moves a row; a caller whose rows' content
    // moved between them (cards held by grid rows) asks for it again.
    void retab();
    // Rows placed by the caller that are holder's first widgets: Tab reaches them right
    // after holder (a list that places its rows itself).
    void setTabHolder(QWidget* holder) { holder_ = holder; }

    // The tab chain holds every widget of a window in one ring. chainAfter moves row and all
    // under it (in their own order) right after `after`, and gives the last of them moved;
    // chainEnd gives the last widget of w's run (w and what follows it that lies under it).
    static QWidget* chainAfter(QWidget* after, QWidget* row);
    static QWidget* chainEnd(QWidget* w);

    qsizetype size() const { return qsizetype(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    QStringList keys() const;

protected:
    // make(i) builds the row for keys[i]; update(row, i) sets a row that stays for keys[i].
    // A key given twice names two rows. When the focused row leaves and no row takes its
    // place, focusTo takes the focus. make may give null for a row made later (a list that
    // builds its rows as they come near): setRowAt gives it then, and until then the key
    // has no row to keep.
    void syncRows(const QStringList& keys, const std::function<QWidget*(qsizetype)>& make, const std::function<void(QWidget*, qsizetype)>& update, QWidget* focusTo);
    QWidget* rowAt(qsizetype i) const { return rows_[size_t(i)].row; }
    void setRowAt(qsizetype i, QWidget* row) { rows_[size_t(i)].row = row; }
    QWidget* rowOf(const QString& key) const;

private:
    struct Entry {
        QString key;
        QPointer<QWidget> row;
    };
    static QWidget* focusTarget(QWidget* row);
    // The widget the first row follows in the tab chain, or null when there is nothing to go by.
    QWidget* tabAnchor() const;
    // retab, the rows placed by the caller going on from where lead stands (null: the first).
    void retabFrom(QWidget* lead);

    QPointer<QBoxLayout> layout_;
    QPointer<QWidget> holder_;
    std::function<int()> start_;
    std::vector<Entry> rows_;
};

template <class Row>
class PmKeyedRows : public PmKeyedRowsBase {
public:
    using PmKeyedRowsBase::PmKeyedRowsBase;

    // make(qsizetype i) -> Row* for a new key; update(Row*, qsizetype i) for a row that stays.
    template <class Make, class Update>
    void sync(const QStringList& keys, Make&& make, Update&& update, QWidget* focusTo = nullptr) {
        syncRows(
            keys, [&](qsizetype i) -> QWidget* { return make(i); }, [&](QWidget* row, qsizetype i) { update(static_cast<Row*>(row), i); }, focusTo);
    }

    Row* at(qsizetype i) const { return static_cast<Row*>(rowAt(i)); }
    // The row made later for the key at i, whose make gave null.
    void adopt(qsizetype i, Row* row) { setRowAt(i, row); }
    // The row of key (the first of a key given twice); null when there is none.
    Row* find(const QString& key) const { return static_cast<Row*>(rowOf(key)); }
    std::vector<Row*> rows() const {
        std::vector<Row*> out;
        out.reserve(size_t(size()));
        for (qsizetype i = 0; i < size(); ++i) out.push_back(at(i));
        return out;
    }
};
