#pragma once
// Styled text with a true line height: every styled text of the app is one of these.
// Plain text only (never markup), wrapped, and cut with an ellipsis after maxLines.

#include "app/ui/theme.h"

#include <QWidget>

class PmText : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit PmText(const QString& text, const Pm::TextStyle& style, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    const Pm::TextStyle& style() const { return style_; }
    void setStyle(const Pm::TextStyle& style);
    void setColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment);
    // 0 means no limit.
    void setMaxLines(int lines);
    void setWrap(bool wrap);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;

    struct Line {
        QString text;
        qreal width = 0;
    };
    // The lines shown in a given width, the last one elided when cut.
    QVector<Line> lines(qreal width) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    void invalidate();
    qreal naturalWidth() const;

    QString text_;
    Pm::TextStyle style_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
    int maxLines_ = 0;
    bool wrap_ = true;
    mutable qreal cachedWidth_ = -1;
    mutable QVector<Line> cachedLines_;
    mutable qreal naturalWidth_ = -1;
};

// A styled text named for the suites and the inspector (an empty name leaves it unnamed).
PmText* pmText(const QString& text, const Pm::TextStyle& style, const QString& name = {}, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop,
               QWidget* parent = nullptr);
