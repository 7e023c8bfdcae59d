#pragma once
// The few line icons of the kit, painted (no icon font is shipped).

#include <QColor>
#include <QWidget>

class PmIcon : public QWidget {
    Q_OBJECT
public:
    enum class Kind { back, mic, stop, speaker, play, close, check, chevron };
    PmIcon(Kind kind, const QColor& colour, qreal size, QWidget* parent = nullptr);

    void setColour(const QColor& c);
    void setKind(Kind k);
    Kind kind() const { return kind_; }
    QSize sizeHint() const override;

    // Paints an icon into box (also used by components that draw icons themselves).
    static void paint(QPainter& p, Kind kind, const QRectF& box, const QColor& colour);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind kind_;
    QColor colour_;
    qreal size_;
};
