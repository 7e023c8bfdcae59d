#pragma once
// The rounded square with an emoji in the middle that heads steps, notes, links and choices.
// It paints one cached picture of itself, so a tile costs a blit however often it repaints.

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

struct PmTileOptions {
    int side = 46;
    qreal radius = 15;
    qreal emojiSize = 22;
};

class PmTile : public QWidget {
    Q_OBJECT
public:
    PmTile(const QString& emoji, const QColor& fill, PmTileOptions options = {}, QWidget* parent = nullptr);
    QColor fill() const { return fill_; }
    void setFill(const QColor& fill);
    // The whole tile (square and emoji together) at this opacity.
    void setOpacity(qreal opacity);
    qreal opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString emoji_;
    QColor fill_;
    PmTileOptions options_;
    qreal opacity_ = 1;
    QPixmap picture_;  // square and emoji, for pictureSize_ at pictureDpr_
    QSize pictureSize_;
    qreal pictureDpr_ = 0;
};
