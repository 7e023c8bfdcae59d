#pragma once
// Rows of a long list built as they come near the viewport of their scroll area: until
// then each is an empty placeholder of an estimated height, so a list of thousands costs
// what its first screens cost. The first rows are built at once, so the first frame
// never shows a placeholder.

#include <QObject>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <functional>

class QScrollArea;

class PmLazyRows : public QObject {
    Q_OBJECT
public:
    // Rows up to this many are built at once.
    static constexpr int kEager = 40;

    // Watches area; dies with owner (the list).
    PmLazyRows(QScrollArea* area, QObject* owner);

    // The next row: built now while fewer than kEager were added, else a placeholder of
    // estimatedHeight that build() fills when it comes within a screen of the viewport.
    QWidget* add(std::function<QWidget*()> build, int estimatedHeight);
    // Builds the row of a placeholder now (a row to scroll to); its content, or null.
    QWidget* realize(QWidget* holder);
    // The row's content, or null while it is a placeholder.
    static QWidget* contentOf(QWidget* holder);
    int pending() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void schedule();
    void check();
    QPointer<QScrollArea> area_;
    QVector<QPointer<QWidget>> pending_;
    int added_ = 0;
    bool scheduled_ = false;
};
