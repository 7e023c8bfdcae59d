/*
 * A pressable button presented as a button with a focus ring of radius 17, matching its corners.
 * refresh() derives every piece of state from busy and the action: whether taps are taken, whether
 * the glow shows, and the spinner's visibility and position. setBusy and setAction both go through
 * it. Painting fills the gradient or lilac shape, then centres the icon and the elided caption;
 * while busy it paints only the fill, because the spinner shows instead.
 */
#include "app/ui/kit/button.h"
#include "app/ui/kit/accessible.h"

#include "app/ui/kit/shadow.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/theme.h"

#include <QPainter>
#include <QPainterPath>

using namespace kit;

PmButton::PmButton(const QString& label, std::function<void()> onTap, PmButtonOptions options, QWidget* parent)
    : Pressable(parent), label_(label), options_(std::move(options)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label);
    pmSetRole(this, PmRole::Button);
    pmSetFocusRadius(this, 17);
    setOnTap(std::move(onTap));
    refresh();
}

void PmButton::setLabel(const QString& label) {
    label_ = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void PmButton::setBusy(bool busy) {
    options_.busy = busy;
    refresh();
}

void PmButton::setAction(std::function<void()> onTap) {
    setOnTap(std::move(onTap));
    refresh();
}

// False until a glow has been attached, which happens only once the button has looked enabled and
// is not a ghost.
bool PmButton::glows() const { return glow_ && glow_->isOn(); }

void PmButton::refresh() {
    // Busy turns taps off, so enabledLook below already reflects the new busy state.
    setTapEnabled(!options_.busy);
    // The coloured glow belongs to an enabled button that is not a ghost.
    const bool glow = enabledLook() && !options_.ghost;
    // The glow is attached lazily, once, and only toggled after that; its colour follows warm as
    // it stood at that first attachment.
    if (glow && !glow_)
        glow_ = PmShadow::attach(this, {.colour = Pm::alpha(options_.warm ? Pm::coral : Pm::purple, 0.45), .blur = 18, .spread = -8, .offset = {0, 9}, .radius = 17});
    if (glow_) glow_->setOn(glow);
    const QColor content = options_.ghost ? Pm::purple : Pm::white;
    // The spinner is created the first time the button turns busy, then only shown or hidden. It
    // is centred here and again on every resize.
    if (options_.busy && !spinner_) spinner_ = new PmSpinner(content, 20, 2.4, this);
    if (spinner_) {
        spinner_->setVisible(options_.busy);
        spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
    }
    update();
}

void PmButton::resizeEvent(QResizeEvent*) {
    if (spinner_) spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

QSize PmButton::sizeHint() const {
    const QFontMetricsF fm(Pm::text(15, {.weight = 800}).font());
    // The caption's width plus 24 px of padding per side; an icon adds its 19 px glyph and an 8 px
    // gap. A 100 px caption with an icon gives 175.
    qreal w = fm.horizontalAdvance(label_) + 48;
    if (!options_.icon.isEmpty()) w += 19 + 8;
    return {int(w), 52};
}

QSize PmButton::minimumSizeHint() const { return {52, 52}; }

void PmButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = enabledLook();
    // Dimmed without an action; a busy button keeps full opacity.
    p.setOpacity(enabled || options_.busy ? 1.0 : 0.45);
    const QRectF box = rect();
    QPainterPath shape;
    shape.addRoundedRect(box, 17, 17);
    if (options_.ghost) p.fillPath(shape, Pm::lilac);
    else p.fillPath(shape, options_.warm ? Pm::warmGradient(box) : Pm::primaryGradient(box));
    if (options_.busy) return;  // the spinner shows instead of the caption

    const QColor content = options_.ghost ? Pm::purple : Pm::white;
    const QFont font = Pm::text(15, {.weight = 800}).font();
    const QFontMetricsF fm(font);
    const qreal iconW = options_.icon.isEmpty() ? 0 : 19 + 8;
    // Leaves 12 px on each side, so the caption is elided to fit what remains beside the icon.
    const qreal room = box.width() - 24 - iconW;
    const QString caption = fm.elidedText(label_, Qt::ElideRight, qMax<qreal>(0, room));
    const qreal total = iconW + fm.horizontalAdvance(caption);
    // The icon and caption are centred as one block: in a 200 px box, a 27 px icon and a 100 px
    // caption start at 36.5.
    qreal x = (box.width() - total) / 2;
    p.setPen(content);
    if (!options_.icon.isEmpty()) {
        QFont iconFont = Pm::text(19).font();
        p.setFont(iconFont);
        p.drawText(QRectF(x, 0, 19, box.height()), Qt::AlignCenter, options_.icon);
        x += iconW;
    }
    p.setFont(font);
    p.drawText(QRectF(x, 0, box.width() - x, box.height()), Qt::AlignVCenter | Qt::AlignLeft, caption);
}
