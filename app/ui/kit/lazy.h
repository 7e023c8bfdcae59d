#pragma once
// A long list whose rows are widgets only once they come near the viewport of their scroll
// area. Until then a row is a number: its estimated height. The list is one widget that
// places its built rows itself, so a list of thousands costs what its first screens cost
// (to build, to lay out, and at every paint that crosses it). Built rows are kept, by key
// across a change of the list (setKeys): a row whose key stays is updated in place, a row
// whose key went is deleted, and a new key is built as it comes near.

#include "app/ui/kit/keyed_rows.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;

struct PmLazyListOptions {
    int spacing = 0;    // between rows
    int estimate = 64;  // height of a row not built, until some are measured
};

class PmLazyList : public QWidget {
    Q_OBJECT
public:
    // Rows up to this many are built at once, so the first frame shows them.
    static constexpr int kEager = 40;

    // count rows, row i made by make(i) (a widget without parent; null for an empty row).
    PmLazyList(QScrollArea* area, int count, std::function<QWidget*(int)> make, PmLazyListOptions options = {}, QWidget* parent = nullptr);
    // A row per key, row i made by make(i) as above.
    PmLazyList(QScrollArea* area, const QStringList& keys, std::function<QWidget*(int)> make, PmLazyListOptions options = {}, QWidget* parent = nullptr);

    // The list's keys in their new order: update(row, i) sets a built row whose key stays (at
    // its new place i), the rows of keys that went are deleted (a focused one hands the focus
    // to the row that takes its place, or to focusTo), and make(i) builds a new key's row when
    // it comes near. make and update read the new items.
    void setKeys(const QStringList& keys, const std::function<void(QWidget*, int)>& update, QWidget* focusTo = nullptr);
    QStringList keys() const { return keyed_.keys(); }

    int count() const { return int(rows_.size()); }
    // Row i, or null while it is not built.
    QWidget* rowAt(int i) const;
    // Builds row i now (a row to scroll to); row i, or null.
    QWidget* realize(int i);
    int builtCount() const { return built_; }
    // Where row i is, in this widget.
    QRect rowRect(int i) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Row {
        QPointer<QWidget> widget;
        int height = -1;  // measured at measuredWidth_; -1 while not built
        bool tried = false;
    };
    bool buildRow(int i);
    int measure(QWidget* w, int width) const;
    int heightOf(const Row& r) const { return r.height >= 0 ? r.height : estimate_; }
    int total(int width) const;
    void remeasure();
    void place();
    void schedule();
    void fillView();
    void linkTabOrder(int i);
    QWidget* adoptRow(QWidget* w);

    QPointer<QScrollArea> area_;
    std::function<QWidget*(int)> build_;
    PmLazyListOptions options_;
    std::vector<Row> rows_;
    PmKeyedRows<QWidget> keyed_;  // the built rows by key, in the order of rows_
    int built_ = 0;
    int measuredWidth_ = -1;
    int estimate_ = 0;
    bool scheduled_ = false;
    mutable int hfwWidth_ = -1;
    mutable int hfwHeight_ = 0;
};
