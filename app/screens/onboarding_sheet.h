#pragma once
// A modal bottom sheet over the window for the first-run flow's sign-in and date
// picker: a night barrier at 50 %, the content on sand, at most 480 wide, top corners
// of radius 28. A tap on the barrier or Esc dismisses it unless the content refuses.

#include "app/core/json.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace onb {

class Sheet : public QWidget {
    Q_OBJECT
public:
    using Closed = std::function<void(std::optional<Json>)>;

    // Shows content over context's window; onClosed runs once, with the value given to
    // close() or with none when dismissed.
    static Sheet* open(QWidget* context, QWidget* content, Closed onClosed);
    // The sheet that holds a widget, or null.
    static Sheet* of(QWidget* inside);

    // Asked before a dismissal; false refuses it.
    void setCanDismiss(std::function<bool()> canDismiss) { canDismiss_ = std::move(canDismiss); }
    void close(std::optional<Json> result);
    // A dismissal request (barrier tap, Esc); true when the sheet closed.
    bool dismiss();
    QWidget* content() const { return content_; }
    QRect panelRect() const;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    Sheet(QWidget* host, QWidget* content, Closed onClosed);
    void place();

    QWidget* content_;
    Closed onClosed_;
    std::function<bool()> canDismiss_;
    bool closed_ = false;
};

}  // namespace onb
