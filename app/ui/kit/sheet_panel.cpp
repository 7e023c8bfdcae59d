/*
 * Builds and paints the sand panel of bottom sheets: SheetPanel wraps a vertical column in a
 * frameless scroll area, optionally topped by a SheetHandle, and reports the column's full height
 * so its host can size it, letting the content scroll when given less. pmPaintSheetPanel draws
 * that background for this panel and for other sheets.
 */
#include "app/ui/kit/sheet_panel.h"

#include "app/ui/kit/scroll.h"
#include "app/ui/theme.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kit {

SheetHandle::SheetHandle(QWidget* parent) : QWidget(parent) { setFixedSize(44, 5); }

void SheetHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Pm::alpha(Pm::ink, 0.18));
    p.drawRoundedRect(QRectF(rect()), 2.5, 2.5);
}

}  // namespace kit

void pmPaintSheetPanel(QWidget* w) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Pm::sand);
    const qreal r = 28;
    p.drawRoundedRect(QRectF(0, 0, w->width(), w->height() + r), r, r);  // the foot's corners fall outside
}

namespace kit {

SheetPanel::SheetPanel(bool handle, QWidget* parent) : QWidget(parent), scroll_(new QScrollArea(this)) {
    setMaximumWidth(480);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_->setObjectName(QStringLiteral("sheetScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pmThinScrollBars(scroll_, Pm::alpha(Pm::ink, 0.22));
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    // The top margin drops from 22 to 12 when a handle takes the top.
    column_->setContentsMargins(24, handle ? 12 : 22, 24, 28);
    column_->setSpacing(12);
    if (handle) {
        column_->addWidget(new SheetHandle(content), 0, Qt::AlignHCenter);
        column_->addSpacing(6);
    }
    scroll_->setWidget(content);
    // The panel paints the sand; the scrolled page lets it through.
    content->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);
    // Content that grows or shrinks (an error line shown) asks for the panel's new height.
    content->installEventFilter(this);
}

bool SheetPanel::eventFilter(QObject* watched, QEvent* e) {
    // Only the scrolled content's requests count; updateGeometry makes the host ask heightForWidth
    // again with the new content.
    if (e->type() == QEvent::LayoutRequest && watched == scroll_->widget()) updateGeometry();
    return QWidget::eventFilter(watched, e);
}

int SheetPanel::heightForWidth(int w) const {
    const QWidget* content = scroll_->widget();
    QLayout* l = content->layout();
    // Reads the content's own layout, margins included, so the answer is the whole content's
    // height rather than the visible viewport's.
    return l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height();
}

// Prefers the widest size, 480, the same as the maximum width the constructor sets.
QSize SheetPanel::sizeHint() const { return {480, heightForWidth(480)}; }

// Any height will do: what does not fit scrolls.
QSize SheetPanel::minimumSizeHint() const { return {0, 0}; }

void SheetPanel::paintEvent(QPaintEvent*) { pmPaintSheetPanel(this); }

}  // namespace kit
