#pragma once
// A short floating message at the bottom of the current page (see pmToast).

#include <QWidget>

// A short floating message at the bottom of the page that holds context; a new one
// replaces the one on screen.
void pmToast(QWidget* context, const QString& text, bool error = false);

class Toast : public QWidget {
    Q_OBJECT
public:
    // Replaces the toast on screen, if any; goes away by itself.
    static Toast* show(QWidget* context, const QString& text, bool error);
    QString text() const { return text_; }
    bool isError() const { return error_; }
    // The toast now shown in context's window, or null.
    static Toast* current(const QWidget* context);

    static constexpr int kShownMs = 4000;
    // A server's message may be of any length: it is cut with an ellipsis, the page stays in view.
    static constexpr int kMaxLines = 4;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Toast(QWidget* host, const QString& text, bool error);
    void place(const QRect& page);
    QString text_;
    bool error_;
};
