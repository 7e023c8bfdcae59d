#pragma once
// Children side by side at their natural size, wrapping onto new lines: chips, words.

#include <QList>
#include <QWidget>

struct PmFlowOptions {
    bool centred = false;
    int gap = 8;      // across
    int lineGap = 8;  // down
};

class PmFlow : public QWidget {
    Q_OBJECT
public:
    explicit PmFlow(QList<QWidget*> items, PmFlowOptions options = {}, QWidget* parent = nullptr);
    const QList<QWidget*>& items() const { return items_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return place(w, false); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    int place(int width, bool apply) const;
    QList<QWidget*> items_;
    PmFlowOptions options_;
};
