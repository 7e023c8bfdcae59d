#pragma once
// A short floating message at the bottom of the current page (see pmToast).

#include <QList>
#include <QPointer>
#include <QWidget>

// A short floating message at the bottom of the page that holds context; a new one
// replaces the one on screen.
void pmToast(QWidget* context, const QString& text, bool error = false);

namespace kit {

class Toast : public QWidget {
    Q_OBJECT
public:
    // Replaces the toast on screen, if any; goes away by itself.
    static Toast* show(QWidget* context, const QString& text, bool error);
    QString text() const { return text_; }
    bool isError() const { return error_; }
    // The toast now shown in context's window, or null.
    static Toast* current(const QWidget* context);
    // Marks w as a control the learner needs next (a page's main button, its microphone, a
    // line that has just changed): a toast shown over its page keeps clear of it, above it,
    // while w is visible.
    static void keepClear(QWidget* w);

    static constexpr int kShownMs = 4000;
    // A server's message may be of any length: it is cut with an ellipsis, the page stays in view.
    static constexpr int kMaxLines = 4;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Toast(QWidget* host, const QString& text, bool error);
    // At the foot of page (in the host's coordinates), above what keeps clear of toasts.
    void place(const QRect& page, const QWidget* pageWidget);
    // box moved up past the controls it keeps clear of that it would lie over.
    QRect cleared(QRect box) const;
    // One step of its entrance (v from 0 to 1): it rises 12 px into its place.
    void rise(qreal v);
    QString text_;
    bool error_;
    QRect page_;  // in the host's coordinates
    QList<QPointer<QWidget>> clear_;
    QPoint rest_;  // where it rises to
    QPoint at_;    // where its last step put it
    bool risen_ = false;
};

}  // namespace kit
