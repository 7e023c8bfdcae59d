#pragma once
// Shows a page at the size of a phone on a desktop window: on wide windows a cream card
// (at most 560 wide, radius 28, soft shadow) on sand; on narrow ones the page centred,
// at most 480 wide, on night. The choice follows the window's width at every resize.

#include <QImage>
#include <QPointer>
#include <QWidget>

// True when the window that holds context is 1000 pixels wide or more: the wide layout.
bool pmWide(const QWidget* context);
bool pmWide(qreal windowWidth);

namespace kit {

class PhoneFrame : public QWidget {
    Q_OBJECT
public:
    explicit PhoneFrame(QWidget* page, QWidget* parent = nullptr);
    QWidget* page() const { return page_; }
    bool isWideLayout() const { return wide_; }
    QRect pageRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    void relayout();
    QPointer<QWidget> page_;
    QWidget* corners_;
    bool wide_ = false;
};

}  // namespace kit
