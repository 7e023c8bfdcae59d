#pragma once
// A paragraph of differently coloured pieces with a true line height, wrapped; plain
// text only.

#include "app/ui/theme.h"

#include <QColor>
#include <QString>
#include <QVector>
#include <QWidget>

class RunsText : public QWidget {
    Q_OBJECT
public:
    struct Run {
        QString text;
        QColor color;
        bool wavy = false;  // a wavy underline in the run's colour
        int weight = 0;     // 0: the style's
        bool operator==(const Run&) const = default;
    };
    RunsText(Pm::TextStyle style, Qt::Alignment align, QWidget* parent = nullptr);

    void setRuns(QVector<Run> runs);
    const QVector<Run>& runs() const { return runs_; }
    QString plainText() const;
    // 0 means no limit; past it the last line shown ends in an ellipsis.
    void setMaxLines(int lines);
    // The runs as shown in width: past the line limit, cut and ending in "…".
    QVector<Run> shownRuns(qreal width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Pm::TextStyle style_;
    Qt::Alignment align_;
    QVector<Run> runs_;
    int maxLines_ = 0;
};
