#pragma once
// The 28-day practice grid: two rows of 14 square cells, oldest at the top left, today
// last with a coral outline.

#include <QColor>
#include <QVector>
#include <QWidget>

class ActivityGrid : public QWidget {
    Q_OBJECT
public:
    explicit ActivityGrid(QVector<QColor> cells, QWidget* parent = nullptr);
    const QVector<QColor>& cells() const { return cells_; }
    void setCells(QVector<QColor> cells);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVector<QColor> cells_;
};
