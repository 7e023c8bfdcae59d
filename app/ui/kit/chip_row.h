#pragma once
// A row of chips that may be wider than its column. It scrolls sideways: with a sideways
// wheel, and with a plain vertical one (which moves it sideways until its end, then lets
// the page scroll); with Tab and the arrow keys (the focused chip is brought into view);
// and a fade at a cut edge shows that more lies beyond it.

#include <QColor>
#include <QList>
#include <QMargins>
#include <QScrollArea>

class QHBoxLayout;

struct PmChipRowOptions {
    QColor page;  // the colour behind the row, which the fades run into
    QMargins margins{16, 2, 16, 2};
    int spacing = 6;
    int height = 44;
};

class PmChipRow : public QScrollArea {
    Q_OBJECT
public:
    explicit PmChipRow(PmChipRowOptions options, QWidget* parent = nullptr);
    ~PmChipRow() override;

    // Adds a chip at the end of the row; it keeps its whole caption on one line.
    void addChip(QWidget* chip);
    const QList<QWidget*>& chips() const { return chips_; }
    // Whether more lies beyond the start or the end of the view (the fades are drawn).
    bool moreBefore() const;
    bool moreAfter() const;

    static constexpr int kFade = 28;

protected:
    void wheelEvent(QWheelEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void step(QWidget* from, int by);
    PmChipRowOptions options_;
    QHBoxLayout* row_;
    QList<QWidget*> chips_;
    QWidget* fades_;
};
