#pragma once
// A white rounded box with a soft shadow holding its contents inside a padding; the whole
// card is tappable when given an action.

#include "app/ui/kit/pressable.h"
#include "app/ui/theme.h"

#include <QMargins>

class QVBoxLayout;

struct PmCardOptions {
    QMargins padding{16, 16, 16, 16};
    QColor colour = Pm::white;
    std::function<void()> onTap;
    qreal radius = 22;
};

class PmCard : public kit::Pressable {
    Q_OBJECT
public:
    // child may be null: add the contents to column() instead.
    explicit PmCard(QWidget* child = nullptr, PmCardOptions options = {}, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return column_; }
    void setColour(const QColor& c);
    QColor colour() const { return options_.colour; }
    qreal radius() const { return options_.radius; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PmCardOptions options_;
    QVBoxLayout* column_;
};
