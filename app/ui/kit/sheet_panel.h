#pragma once
// The panel of the bottom sheets and dialogs: sand, top corners of radius 28, at most 480
// wide; a drag handle on top when asked for. Content taller than the room its window
// leaves scrolls inside the panel. The handle and the panel's paint serve the other
// bottom sheets too.

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace kit {

// The drag handle at the top of a bottom sheet: 44 × 5, ink at 18 %.
class SheetHandle : public QWidget {
public:
    explicit SheetHandle(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace kit

// Paints w as a sheet's panel, from w's paintEvent: sand, only its top corners rounded.
void pmPaintSheetPanel(QWidget* w);

namespace kit {

class SheetPanel : public QWidget {
    Q_OBJECT
public:
    explicit SheetPanel(bool handle, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }
    QScrollArea* scroller() const { return scroll_; }
    // The whole content's height: the sheet's host gives it less when the window is short.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QScrollArea* scroll_;
    QVBoxLayout* column_;
};

}  // namespace kit
