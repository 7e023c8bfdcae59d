#include "app/ui/kit/sheet_panel.h"

#include "app/ui/theme.h"

#include <QPainter>
#include <QVBoxLayout>

SheetHandle::SheetHandle(QWidget* parent) : QWidget(parent) { setFixedSize(44, 5); }

void SheetHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Pm::alpha(Pm::ink, 0.18));
    p.drawRoundedRect(QRectF(rect()), 2.5, 2.5);
}

void pmPaintSheetPanel(QWidget* w) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Pm::sand);
    const qreal r = 28;
    p.drawRoundedRect(QRectF(0, 0, w->width(), w->height() + r), r, r);  // the foot's corners fall outside
}

SheetPanel::SheetPanel(bool handle, QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    setMaximumWidth(480);
    column_->setContentsMargins(24, handle ? 12 : 22, 24, 28);
    column_->setSpacing(12);
    if (handle) {
        column_->addWidget(new SheetHandle(this), 0, Qt::AlignHCenter);
        column_->addSpacing(6);
    }
}

QSize SheetPanel::sizeHint() const { return {480, column_->sizeHint().height()}; }

void SheetPanel::paintEvent(QPaintEvent*) { pmPaintSheetPanel(this); }
