#pragma once
// The panel of the first-run and settings bottom sheets: sand, top corners of radius 28,
// at most 480 wide; a drag handle on top when asked for.

#include <QWidget>

class QVBoxLayout;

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
