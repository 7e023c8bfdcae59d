#pragma once
// The one circular progress indicator of the app: a painted arc that turns while shown.

#include <QColor>
#include <QWidget>

class QVariantAnimation;

class PmSpinner : public QWidget {
    Q_OBJECT
public:
    PmSpinner(const QColor& color, qreal diameter, qreal stroke, QWidget* parent = nullptr);
    void setColor(const QColor& c);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QColor color_;
    qreal diameter_;
    qreal stroke_;
    qreal phase_ = 0;  // 0..1 over one turn cycle
    QVariantAnimation* clock_ = nullptr;
};
