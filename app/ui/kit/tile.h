#pragma once
// The rounded square with an emoji in the middle that heads steps, notes, links and choices.

#include <QColor>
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

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString emoji_;
    QColor fill_;
    PmTileOptions options_;
};
