#pragma once
// The panel of the first-run and settings bottom sheets: sand, top corners of radius 28,
// at most 480 wide; a drag handle on top when asked for. The handle and the panel's
// paint serve the other bottom sheets too.

#include <QWidget>

class QVBoxLayout;

// The drag handle at the top of a bottom sheet: 44 × 5, ink at 18 %.
class SheetHandle : public QWidget {
public:
    explicit SheetHandle(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// Paints w as a sheet's panel, from w's paintEvent: sand, only its top corners rounded.
void pmPaintSheetPanel(QWidget* w);

class SheetPanel : public QWidget {
    Q_OBJECT
public:
    explicit SheetPanel(bool handle, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* column_;
};
