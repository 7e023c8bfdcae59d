/*
 * Implements the modal sheet. open() parents it to the context's top-level window so it covers the
 * whole window, and moves the content into a bottom panel. Event filters on the window and on the
 * content keep the cover and the panel sized when the window resizes or the content's layout
 * changes. Outside taps, Esc and Alt+Left go through dismiss(), which the content may refuse.
 * close() hides the sheet, schedules its deletion and runs the callback once.
 */
#include "app/screens/onboarding_sheet.h"

#include "app/core/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace onb {

Sheet* Sheet::open(QWidget* context, QWidget* content, Closed onClosed) {
    // With no context, nothing is created and onClosed never runs.
    if (!context) return nullptr;
    auto* sheet = new Sheet(context->window(), content, std::move(onClosed));
    sheet->show();
    sheet->raise();
    // The sheet takes focus so Esc and Alt+Left reach keyPressEvent.
    sheet->setFocus(Qt::PopupFocusReason);
    return sheet;
}

Sheet* Sheet::of(QWidget* inside) {
    for (QWidget* w = inside; w; w = w->parentWidget())
        if (auto* s = qobject_cast<Sheet*>(w)) return s;
    return nullptr;
}

Sheet::Sheet(QWidget* host, QWidget* content, Closed onClosed)
    : QWidget(host), content_(content), onClosed_(std::move(onClosed)) {
    setObjectName(QStringLiteral("sheet"));
    setFocusPolicy(Qt::StrongFocus);
    content_->setParent(this);
    content_->show();
    setGeometry(host->rect());
    host->installEventFilter(this);
    content_->installEventFilter(this);
    place();
}

QRect Sheet::panelRect() const {
    const int w = std::min(width(), 480);
    // The panel takes the larger of the content's preferred and minimum heights, but always leaves
    // 40 px of barrier at the top. For example, a window 800 high with content wanting 900 gives
    // 760.
    const int h = std::min(height() - 40, std::max(content_->sizeHint().height(), content_->minimumSizeHint().height()));
    // The panel is centred horizontally and sits on the bottom edge.
    return {(width() - w) / 2, height() - h, w, h};
}

void Sheet::place() { content_->setGeometry(panelRect()); }

void Sheet::resizeEvent(QResizeEvent*) { place(); }

bool Sheet::eventFilter(QObject* watched, QEvent* e) {
    if (watched == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    if (watched == content_ && e->type() == QEvent::LayoutRequest) place();
    return QWidget::eventFilter(watched, e);
}

bool Sheet::event(QEvent* e) {
    // Esc belongs to the sheet while it is open, before any page's shortcut.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Alt+Left is claimed in the same way as Esc, so both reach keyPressEvent instead of a
        // page shortcut.
        if (k->key() == Qt::Key_Escape || (k->key() == Qt::Key_Left && k->modifiers() == Qt::AltModifier)) {
            e->accept();
            return true;
        }
    }
    if (e->type() == QEvent::LayoutRequest) place();
    return QWidget::event(e);
}

void Sheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Pm::alpha(Pm::night, 0.5));
    const QRectF panel = panelRect();
    QPainterPath path;
    // The path extends 40 px below the panel and is clipped to the panel, so only the top corners
    // appear rounded.
    path.addRoundedRect(panel.adjusted(0, 0, 0, 40), 28, 28);
    p.setClipRect(panel);
    p.fillPath(path, Pm::sand);
}

void Sheet::mousePressEvent(QMouseEvent* e) {
    // Every press is accepted, so clicks never reach widgets under the barrier. Only presses
    // outside the panel ask to dismiss.
    if (!panelRect().contains(e->position().toPoint())) dismiss();
    e->accept();
}

void Sheet::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape || (e->key() == Qt::Key_Left && e->modifiers() == Qt::AltModifier)) {
        dismiss();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool Sheet::dismiss() {
    // A sheet already closed, or content whose canDismiss returns false, refuses the dismissal.
    if (closed_ || (canDismiss_ && !canDismiss_())) return false;
    close(std::nullopt);
    return true;
}

void Sheet::close(std::optional<Json> result) {
    if (closed_) return;
    closed_ = true;
    // The sheet is hidden and its deletion scheduled before the callback runs, so a sheet opened
    // by the callback shows on top of nothing stale.
    hide();
    deleteLater();
    // The callback may open another sheet or delete the page that opened this one.
    Closed done = std::move(onClosed_);
    // onClosed_ was moved out first, so even a re-entrant close cannot run the callback twice.
    if (done) done(std::move(result));
}

}  // namespace onb
