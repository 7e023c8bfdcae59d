/*
 * Builds the small widgets and motions that the first-run screens are assembled from: text
 * helpers, a pill badge, a staggered column, a falling-leaves overlay, a bordered line edit, a
 * segmented switch, selectable option boxes, tiles, cards, links, a network-loaded picture,
 * avatars and a grid of tutor dots. Most motion is a QVariantAnimation parented to its widget. It
 * either drives a PmEffect (opacity, offset, scale) or writes a field that paintEvent reads and
 * then calls update(). Picture fetches its image once in a detached coroutine and emits ready.
 * Avatar keeps its Picture hidden and paints it itself, so the photo scales with the ring. DotGrid
 * places its items by hand in up to four columns.
 */
#include "app/screens/onboarding_parts.h"

#include "app/core/api.h"
#include "app/core/async.h"
#include "app/core/kit/blur.h"
#include "app/core/kit/effect.h"
#include "app/core/theme.h"
#include "app/screens/onboarding_choices.h"

#include <QCoroNetworkReply>
#include <QEasingCurve>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <memory>

namespace onb {

namespace {

// Interpolates each channel in floating point, alpha included. t = 0 gives a, t = 1 gives b, and t
// = 0.5 between black and white gives mid grey. t is not clamped here, so callers keep it within
// 0..1.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// An animation owned by its widget, so it stops when the widget goes.
QVariantAnimation* animationOn(QWidget* w, int ms, qreal from = 0, qreal to = 1) {
    auto* a = new QVariantAnimation(w);
    a->setDuration(ms);
    // The default 0→1 range lets callers read the value as progress. Leaves passes 0..3600
    // instead, so the value counts seconds.
    a->setStartValue(from);
    a->setEndValue(to);
    return a;
}

}  // namespace

PmText* h1(const QString& text) { return new PmText(text, Pm::display(28)); }

// Muted body text at a chosen size and alignment. small() is the same thing at a fixed 12.5.
PmText* mut(const QString& text, qreal size, Qt::Alignment align) {
    auto* t = new PmText(text, Pm::text(size, {.color = Pm::muted}));
    t->setAlignment(align);
    return t;
}

PmText* small(const QString& text, Qt::Alignment align) {
    auto* t = new PmText(text, Pm::text(12.5, {.color = Pm::muted}));
    t->setAlignment(align);
    return t;
}

PmText* label(const QString& text, const QColor& color, QWidget* parent) {
    // Labels are upper-cased and never wrap, so a long label stays on one line.
    auto* t = new PmText(text.toUpper(), Pm::label(color), parent);
    t->setWrap(false);
    return t;
}

QWidget* gap(int height) {
    // A spacer with no content. Only its height is fixed; its width follows the layout.
    auto* w = new QWidget;
    w->setFixedHeight(height);
    return w;
}

namespace {
// A purple badge with bold white text. Its radius is half the fixed 32 px height, so both ends are
// full half-circles.
class Pill : public QWidget {
public:
    Pill(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(style().font());
        // The width is the text advance rounded up plus 14 px on each side. For example, text 50.2
        // px wide gives ceil 51 + 28 = 79, so the pill is 79×32.
        return {int(std::ceil(fm.horizontalAdvance(text_))) + 28, 32};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::purple);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setPen(Pm::white);
        p.setFont(style().font());
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    static Pm::TextStyle style() { return Pm::text(13, {.color = Pm::white, .weight = 800}); }
    QString text_;
};
}  // namespace

QWidget* pill(const QString& text, QWidget* parent) { return new Pill(text, parent); }

// Stacks the children with 12 px spacing, optionally centred, and starts each child's entrance
// through pop. The index is capped at 8, so the ninth child and every later one share the longest
// delay of 360 ms.
QWidget* rise(const QList<QWidget*>& children, bool centred, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (int i = 0; i < children.size(); ++i) {
        QWidget* child = children[i];
        if (centred) layout->addWidget(child, 0, Qt::AlignHCenter);
        else layout->addWidget(child);
        pop(child, std::min(i, 8));
    }
    return column;
}

void pop(QWidget* child, int index) {
    // One animation covers both the wait and the motion. Its total is 480 ms plus 45 ms per index,
    // and the first start fraction of it is held still.
    const int delay = 45 * index;
    const int total = 480 + delay;
    auto* effect = PmEffect::of(child);
    // The child is set transparent and 14 px low before the first frame, so it never shows at rest
    // before its animation begins.
    effect->setOpacity(0);
    effect->setOffset({0, 14});
    auto* a = animationOn(child, total);
    // Worked example: index 2 gives delay 90, total 570 and start ≈ 0.158. At t = 0.5, local =
    // (0.5 − 0.158) / 0.842 ≈ 0.406, which is then eased by OutCubic.
    const qreal start = qreal(delay) / total;
    QObject::connect(a, &QVariantAnimation::valueChanged, child, [effect, start](const QVariant& v) {
        const qreal t = v.toReal();
        // Rescales the shared progress so that local stays 0 through the delay and then runs 0→1.
        // start is always below 1 because total exceeds delay by 480, so the division never hits
        // zero.
        const qreal local = t <= start ? 0 : (t - start) / (1 - start);
        const qreal value = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(local);
        effect->setOpacity(std::clamp(value, 0.0, 1.0));
        effect->setOffset({0, (1 - value) * 14});
    });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

// A 400 ms horizontal wobble. sin(4πt) makes two full swings, and the amplitude of 7 px falls
// linearly to 0, so the widget ends back at x = 0.
void shake(QWidget* child) {
    auto* effect = PmEffect::of(child);
    auto* a = animationOn(child, 400);
    QObject::connect(a, &QVariantAnimation::valueChanged, child, [effect](const QVariant& v) {
        const qreal t = v.toReal();
        // Only x is changed and the current y offset is kept, so a shake can overlap an entrance
        // or a bob on the same effect.
        effect->setOffset({std::sin(4 * M_PI * t) * 7 * (1 - t), effect->offset().y()});
    });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

namespace {
// Runs 0→1→0 forever, one way in ms.
QVariantAnimation* backAndForth(QWidget* w, int ms, std::function<void(qreal)> apply) {
    // The duration is doubled so each direction takes ms. The animation is not started with
    // DeleteWhenStopped, because an endless loop never stops on its own; the widget parent frees
    // it instead.
    auto* a = animationOn(w, ms * 2);
    a->setKeyValueAt(0.5, 1.0);
    a->setEndValue(0.0);
    a->setLoopCount(-1);
    QObject::connect(a, &QVariantAnimation::valueChanged, w, [apply = std::move(apply)](const QVariant& v) {
        // The easing is applied to the raw back-and-forth value, so the motion slows near both 0
        // and 1 rather than only at the ends of the cycle.
        apply(QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(v.toReal()));
    });
    a->start();
    return a;
}
}  // namespace

void bob(QWidget* child) {
    auto* effect = PmEffect::of(child);
    // Floats the widget up to 5 px and back over a 3.4 s cycle. It keeps whatever x offset another
    // motion has set.
    backAndForth(child, 1700, [effect](qreal e) { effect->setOffset({effect->offset().x(), -5 * e}); });
}

void zoom(QWidget* child) {
    auto* effect = PmEffect::of(child);
    QPointer<QWidget> w(child);
    backAndForth(child, 24000, [effect, w](qreal e) {
        if (!w) return;
        // A slow 48 s cycle. Scale goes from 1.03 to 1.14, and the widget shifts left and up by 2
        // % of its width and 1.5 % of its height at the peak. For example, a 400×300 widget at e =
        // 1 is offset by (−8, −4.5).
        effect->setScale(1.03 + 0.11 * e);
        effect->setOffset({-0.02 * e * w->width(), -0.015 * e * w->height()});
    });
}

// ---- Leaves

Leaves::Leaves(int count, QWidget* parent) : QWidget(parent), count_(count), c_(animationOn(this, 3600 * 1000, 0, 3600)) {
    // The overlay never takes mouse input and paints no background, so the page underneath stays
    // visible and usable.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("leaves"));
    // c_ counts 0→3600 over 3600 s, so its value is elapsed seconds. Looping restarts it at 0
    // after each hour, and every value change triggers a repaint.
    c_->setLoopCount(-1);
    connect(c_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        t_ = v.toReal();
        update();
    });
    c_->start();
}

void Leaves::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal W = width();
    // Height comes from the window rather than this widget, so the leaves fall the full window
    // height.
    const qreal H = window()->height();
    for (int i = 0; i < count_; ++i) {
        // Positions are derived from t_ alone on every frame, and no per-leaf state is stored.
        // Periods cycle through 8, 10.4, 12.8 and 15.2 s by index, and a 1.4 s phase shift per
        // leaf keeps the leaves from falling together.
        const qreal period = 8 + 2.4 * (i % 4);
        const qreal p01 = std::fmod((t_ + 1.4 * i) / period, 1.0);
        // Each leaf fades in over the first tenth of its fall, then fades slowly. For example, p01
        // = 0.05 gives 0.5, and p01 = 1 gives 1 − 0.9 × 0.11 ≈ 0.90.
        const qreal opacity = p01 < 0.1 ? 10 * p01 : 1 - (p01 - 0.1) * 0.11;
        const qreal size = 11 + 4 * (i % 3);
        // Leaves start spread across the width by index, shifted 4 % to the left. Each drifts up
        // to 70 px right and falls from 30 px above the top to 5 % past the window height.
        const QPointF at(W * (qreal(i) / count_ - 0.04) + 70 * p01, 1.05 * H * p01 - 30);
        QFont f = Pm::text(size).font();
        p.setFont(f);
        p.setOpacity(std::clamp(opacity, 0.0, 1.0));
        p.save();
        p.translate(at + QPointF(size / 2, size / 2));
        // Each leaf makes one and a half turns (540°) per fall, rotating about its own centre
        // because of the translate above.
        p.rotate(p01 * 3 * 180);
        p.drawText(QRectF(-size, -size, 2 * size, 2 * size), Qt::AlignCenter,
                   i % 2 ? QStringLiteral("🍂") : QStringLiteral("🍁"));
        p.restore();
    }
}

// ---- Field

Field::Field(const FieldOptions& o, QWidget* parent) : QLineEdit(parent) {
    // maxLength is applied only when positive, obscure switches to password echo, and large raises
    // both the font size and the fixed height.
    setPlaceholderText(o.hint);
    if (o.maxLength > 0) setMaxLength(o.maxLength);
    if (o.obscure) setEchoMode(QLineEdit::Password);
    // The native frame is turned off and the palette base is made transparent, so the rounded box
    // drawn in paintEvent shows behind the text.
    setFrame(false);
    setFont(Pm::text(o.large ? 18 : 15, {.weight = 600}).font());
    setTextMargins(14, 0, 14, 0);
    setFixedHeight(o.large ? 56 : 50);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Pm::ink);
    pal.setColor(QPalette::PlaceholderText, Pm::alpha(Pm::muted, 0.7));
    setPalette(pal);
    // The hint doubles as the accessible name.
    setAccessibleName(o.hint);
}

// The painter lives in its own scope, so it ends before QLineEdit paints its text and cursor on
// top. With focus, the border turns violet and thickens from 1.2 to 1.6.
void Field::paintEvent(QPaintEvent* e) {
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(hasFocus() ? Pm::violet : Pm::line, hasFocus() ? 1.6 : 1.2));
        p.setBrush(Pm::white);
        // The 0.8 px inset keeps the stroke from being clipped at the widget edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.8, 0.8, -0.8, -0.8), 15, 15);
    }
    QLineEdit::paintEvent(e);
}

void Field::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // The border depends on focus, so each focus change needs a repaint.
    update();
}

void Field::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    update();
}

// ---- Seg

Seg::Seg(QVector<Item> items, const QString& selected, std::function<void(const QString&)> onChange, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), selected_(selected), move_(animationOn(this, 200)) {
    // A segmented switch: one Pressable per item over its segment, a lilac track, and a white
    // thumb that slides to the selected item. A tap only reports the value through onChange; the
    // thumb moves only when the owner calls setSelected.
    setFixedHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        pos_ = v.toReal();
        update();
    });
    move_->setEasingCurve(QEasingCurve::OutCubic);
    for (const Item& item : items_) {
        auto* b = new Pressable(this);
        b->setObjectName(QStringLiteral("seg-") + item.value);
        b->setAccessibleName(item.label);
        const QString value = item.value;
        // value is copied into each lambda, so every button reports its own item.
        b->setOnTap([onChange, value] { onChange(value); });
        buttons_.push_back(b);
    }
    // The thumb starts on the selected item with no animation. If several items share that value,
    // the last one wins.
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].value == selected_) pos_ = i;
}

QRectF Seg::segmentRect(qreal index) const {
    // The width minus 4 px on each side is split equally among the items, and the max() guards
    // against zero items. index may be fractional so a sliding thumb can sit between segments. For
    // example, width 308 with 3 items gives w = 100, and index 1.5 gives x = 154.
    const qreal w = (width() - 8.0) / std::max<qsizetype>(1, items_.size());
    return {4 + index * w, 4, w, height() - 8.0};
}

void Seg::place() {
    // Buttons take the integer segment rectangles and are re-placed on every resize.
    for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->setGeometry(segmentRect(i).toRect());
}

void Seg::resizeEvent(QResizeEvent*) { place(); }

void Seg::setSelected(const QString& value) {
    // Choosing the value already selected does nothing, so no animation restarts.
    if (value == selected_) return;
    selected_ = value;
    qreal target = -1;
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].value == value) target = i;
    // Stopping first lets a new choice start from wherever the thumb currently is.
    move_->stop();
    // The thumb slides only when both the old and the new positions are valid. A value matching no
    // item sets pos_ to −1 and hides the thumb, and a thumb coming back from −1 jumps straight to
    // its place.
    if (target >= 0 && pos_ >= 0) {
        move_->setStartValue(pos_);
        move_->setEndValue(target);
        move_->start();
    } else {
        pos_ = target;
    }
    update();
}

void Seg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Pm::lilac);
    p.drawRoundedRect(QRectF(rect()), 14, 14);
    if (pos_ >= 0) {
        const QRectF thumb = segmentRect(pos_);
        pmPaintShadow(p, thumb, 11, Pm::alpha(Pm::ink, 0.10), 8, -1, {0, 2});
        p.setBrush(Pm::white);
        p.drawRoundedRect(thumb, 11, 11);
    }
    const QFont font = Pm::text(13.5, {.weight = 800}).font();
    p.setFont(font);
    const QFontMetricsF fm(font);
    for (int i = 0; i < items_.size(); ++i) {
        const QRectF r = segmentRect(i).adjusted(6, 0, -6, 0);
        // The label colour follows selected_ at once, even while the thumb is still sliding.
        p.setPen(items_[i].value == selected_ ? Pm::ink : Pm::purple);
        // Labels are elided to their segment minus 6 px on each side.
        p.drawText(r, Qt::AlignCenter, fm.elidedText(items_[i].label, Qt::ElideRight, r.width()));
    }
}

// ---- Option

Option::Option(QWidget* child, bool selected, QWidget* parent, int padding)
    : Pressable(parent), selected_(selected), anim_(animationOn(this, 200)) {
    // A pressable box around one padded child. Its border and fill are painted here and cross-fade
    // over 200 ms.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(child);
    // The initial colours are set directly, so nothing animates at creation.
    border_ = selected ? Pm::purple : Pm::sand;
    fill_ = selected ? Pm::lilac : Pm::white;
}

void Option::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    animateTo(selected ? Pm::purple : Pm::sand, selected ? Pm::lilac : Pm::white);
}

// Changes the colours without changing selected_, so a later setSelected with the same state is
// ignored and these colours stay.
void Option::setColors(const QColor& border, const QColor& fill) { animateTo(border, fill); }

void Option::animateTo(const QColor& border, const QColor& fill) {
    // Each call captures the colours currently on screen as its start, so a change made mid-fade
    // continues smoothly from there.
    const QColor b0 = border_, f0 = fill_;
    anim_->stop();
    // Drops the lambda from any earlier call, so only one target is applied per frame.
    anim_->disconnect(this);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this, b0, f0, border, fill](const QVariant& v) {
        border_ = mix(b0, border, v.toReal());
        fill_ = mix(f0, fill, v.toReal());
        update();
    });
    anim_->start();
}

void Option::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border_, 1.5));
    p.setBrush(fill_);
    // The 0.75 px inset is half the 1.5 px pen, which keeps the border fully inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
}

// ---- Tile

Tile::Tile(const QString& emoji, const QColor& fill, QWidget* parent) : QWidget(parent), emoji_(emoji), fill_(fill) {
    setFixedSize(46, 46);
}

// The fill changes at once and triggers a repaint, with no fade.
void Tile::setFill(const QColor& fill) {
    fill_ = fill;
    update();
}

void Tile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(QRectF(rect()), 14, 14);
    QFont f = Pm::text(22).font();
    p.setFont(f);
    p.setPen(Pm::ink);
    p.drawText(rect(), Qt::AlignCenter, emoji_);
}

// ---- Card

Card::Card(QWidget* child, std::function<void()> onTap, QWidget* parent, int padding, QColor color)
    : Pressable(parent), color_(color) {
    // A padded pressable container; its tap callback is handed to Pressable.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(child);
    setOnTap(std::move(onTap));
}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is inset 4 px at the bottom but only 2 px at the sides and 1 px at the top. This
    // leaves room inside the widget for the shadow, which is offset 3 px down.
    const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -4);
    pmPaintShadow(p, box, 20, Pm::alpha(Pm::ink, 0.07), 14, -2, {0, 3});
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawRoundedRect(box, 20, 20);
}

// ---- TextLink

TextLink::TextLink(const QString& text, bool onDark, QWidget* parent) : Pressable(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    // On a dark background the link is larger, near-white and underlined; otherwise it is muted 13
    // pt text.
    Pm::TextStyle style = onDark ? Pm::text(14, {.color = Pm::alpha(Pm::white, 0.9), .weight = 700})
                                 : Pm::text(13, {.color = Pm::muted, .weight = 700});
    text_ = new PmText(text, style, this);
    text_->setAlignment(Qt::AlignHCenter);
    text_->setWrap(false);
    if (onDark) {
        QFont f = style.font();
        f.setUnderline(true);
        text_->setFont(f);
    }
    layout->addWidget(text_, 0, Qt::AlignHCenter);
    setAccessibleName(text);
}

// Only the text fades; the pressable area keeps its full size.
void TextLink::setOpacityLevel(qreal opacity) { PmEffect::of(text_)->setOpacity(opacity); }

// ---- Picture

Picture::Picture(const Json& path, const QString& emoji, QWidget* parent, qreal yAlign)
    : QWidget(parent), emoji_(emoji), yAlign_(yAlign) {
    const QString url = Api::I().url(path);
    // With no URL, no request is made, and paintTo keeps drawing the gradient and emoji fallback.
    if (url.isEmpty()) return;
    // The coroutine holds the picture only through a QPointer, so a widget destroyed during the
    // download is never touched. The reply guard works the same way for the reply.
    auto load = [](QPointer<Picture> self, QString address) -> QCoro::Task<void> {
        QNetworkReply* reply = Api::I().network()->get(Api::I().mediaRequest(QUrl(address)));
        QPointer<QNetworkReply> guard(reply);
        // Any exception is swallowed, which leaves the fallback showing.
        try {
            co_await qCoro(reply).waitForFinished(std::chrono::seconds(30));
            if (guard && self && reply->error() == QNetworkReply::NoError) {
                QImage img;
                // Only bytes that decode as an image replace the fallback and emit ready. Anything
                // else leaves the picture as it was.
                if (img.loadFromData(reply->readAll())) {
                    self->image_ = std::move(img);
                    self->update();
                    emit self->ready();
                }
            }
        } catch (...) {
        }
        if (guard) reply->deleteLater();
    };
    // The constructor returns without waiting for the download.
    pmDetach(load(QPointer<Picture>(this), url));
}

void Picture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintTo(p, QRectF(rect()));
}

// Shared by paintEvent and by Avatar, which passes its own painter and box. save() and restore()
// undo the clip and render hints on both return paths.
void Picture::paintTo(QPainter& p, const QRectF& box) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    if (circle_) clip.addEllipse(box);
    else clip.addRoundedRect(box, radius_, radius_);
    p.setClipPath(clip);
    if (image_.isNull()) {
        p.fillRect(box, Pm::nightGradient(box));
        if (!emoji_.isEmpty()) {
            // The fallback emoji is a third of the box's shorter side, but never below 18.
            p.setFont(Pm::text(std::max<qreal>(18, std::min(box.width(), box.height()) * 0.33)).font());
            p.drawText(box, Qt::AlignCenter, emoji_);
        }
        p.restore();
        return;
    }
    // Cover scaling: the larger ratio fills the box on both axes, and the clip cuts off the
    // overflow. For example, a 400×200 image in a 100×100 box gives scale = max(0.25, 0.5) = 0.5,
    // so it is drawn 200×100 starting at x = −50.
    const qreal scale = std::max(box.width() / image_.width(), box.height() / image_.height());
    const QSizeF size(image_.width() * scale, image_.height() * scale);
    // yAlign_ chooses which part of the vertical overflow shows: 0 keeps the top, 0.5 centres the
    // image, and 1 keeps the bottom.
    const QRectF target(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) * yAlign_,
                        size.width(), size.height());
    p.drawImage(target, image_);
    p.restore();
}

// ---- Avatar

Avatar::Avatar(const Json& image, int size, bool selected, QWidget* parent)
    : QWidget(parent), size_(size), selected_(selected), scale_(selected ? 1.06 : 1.0), anim_(animationOn(this, 200)) {
    // The widget is 12 px larger than the photo, leaving 6 px on each side for the selection glow
    // and the 1.06 scale-up.
    setFixedSize(size + 12, size + 12);
    picture_ = new Picture(image, QString(), this, 0.3);
    picture_->setCircle(true);
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture_->hide();  // painted through this widget, so it scales with the ring
    // The picture itself stays hidden, so a finished load only needs to repaint this widget.
    connect(picture_, &Picture::ready, this, qOverload<>(&QWidget::update));
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        scale_ = v.toReal();
        update();
    });
}

void Avatar::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    anim_->stop();
    // The scale animates from its current value, so a quick toggle reverses smoothly.
    anim_->setStartValue(scale_);
    anim_->setEndValue(selected ? 1.06 : 1.0);
    anim_->start();
}

void Avatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    // Scaling is done around the centre so the ring grows in place.
    p.translate(c);
    p.scale(scale_, scale_);
    p.translate(-c);
    const QRectF box(6, 6, size_, size_);
    if (selected_) pmPaintShadow(p, box, size_ / 2.0, Pm::alpha(Pm::coral, 0.45), 10, 0, {0, 0});
    picture_->paintTo(p, box);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(selected_ ? Pm::coral : Pm::white, 2.5));
    // The ring is inset by half its 2.5 px pen so the whole stroke stays over the photo's edge.
    p.drawEllipse(box.adjusted(1.25, 1.25, -1.25, -1.25));
}

// ---- TutorDot

TutorDot::TutorDot(const Json& tutor, bool selected, std::function<void()> onTap, QWidget* parent)
    : Pressable(parent), id_(str(field(tutor, "id"))) {
    // id_ is read from the tutor's "id" before the body runs, so the object name can include it.
    setObjectName(QStringLiteral("tutorDot-") + id_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    avatar_ = new Avatar(field(tutor, "image"), 62, selected, this);
    layout->addWidget(avatar_, 0, Qt::AlignHCenter);
    // The name is shortened for the dot, while the accessible name below uses the full "name". The
    // colour reflects selection at build time, and setSelected keeps it in step with the avatar.
    name_ = new PmText(tutors::dotName(tutors::nameOf(tutor)), Pm::text(12.5, {.color = selected ? Pm::coral : Pm::muted, .weight = 800}), this);
    name_->setAlignment(Qt::AlignHCenter);
    name_->setMaxLines(2);
    layout->addWidget(name_);
    setAccessibleName(str(field(tutor, "name")));
    setOnTap(std::move(onTap));
}

void TutorDot::setSelected(bool selected) {
    avatar_->setSelected(selected);
    name_->setColor(selected ? Pm::coral : Pm::muted);
}

// ---- DotGrid

int DotGrid::cellWidth(int width, int count) {
    // Uses min(count, 4) columns, at least 1, with 6 px gaps. For example, width 300 with 5 items
    // gives n = 4 and (300 − 18) / 4 = 70.
    const int n = std::max(1, std::min(count, 4));
    return (width - (n - 1) * 6) / n;
}

void DotGrid::setItems(const QList<QWidget*>& items) {
    // Old items are deleted later; the new ones are reparented here and shown.
    for (QWidget* old : items_) old->deleteLater();
    items_ = items;
    for (QWidget* w : items_) {
        w->setParent(this);
        w->show();
    }
    // updateGeometry makes the enclosing layout ask heightForWidth again for the new count.
    updateGeometry();
    place();
}

int DotGrid::heightForWidth(int w) const {
    if (items_.isEmpty()) return 0;
    const int n = std::max(1, std::min(int(items_.size()), 4));
    const int cell = cellWidth(w, int(items_.size()));
    int rowHeight = 0;
    // Every row takes the tallest item's height, using heightForWidth where an item supports it
    // and sizeHint otherwise.
    for (QWidget* item : items_) rowHeight = std::max(rowHeight, item->heightForWidth(cell) > 0 ? item->heightForWidth(cell) : item->sizeHint().height());
    const int rows = (int(items_.size()) + n - 1) / n;
    // Rows are 12 px apart. For example, 5 items each 90 px high make 2 rows: 2 × 90 + 12 = 192.
    return rows * rowHeight + (rows - 1) * 12;
}

void DotGrid::resizeEvent(QResizeEvent*) { place(); }

void DotGrid::place() {
    if (items_.isEmpty()) return;
    const int n = std::max(1, std::min(int(items_.size()), 4));
    const int cell = cellWidth(width(), int(items_.size()));
    int rowHeight = 0;
    for (QWidget* item : items_) rowHeight = std::max(rowHeight, item->heightForWidth(cell) > 0 ? item->heightForWidth(cell) : item->sizeHint().height());
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setGeometry((i % n) * (cell + 6), (i / n) * (rowHeight + 12), cell, rowHeight);
}

}  // namespace onb
