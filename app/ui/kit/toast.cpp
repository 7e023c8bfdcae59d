#include "app/ui/kit/toast.h"

#include "app/ui/kit/effect.h"
#include "app/ui/kit/text.h"
#include "app/ui/pages.h"
#include "app/ui/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using namespace kit;

namespace {
const char* const kName = "pmToast";
const char* const kKeepClear = "pmToastKeepsClear";
// Between a toast and a control it keeps clear of, and between it and the page's foot.
constexpr int kClearGap = 12;
constexpr int kFootGap = 24;

// The page a context belongs to: the context itself when it is one, the page a screen holds
// inside it (its phone frame's card), else the nearest page around it, else the window.
QWidget* pageOf(QWidget* context) {
    if (context->property("pmPage").toBool()) return context;
    if (QWidget* inner = pmPageInside(context)) return inner;
    for (QWidget* w = context; w; w = w->parentWidget())
        if (w->property("pmPage").toBool()) return w;
    return context->window();
}
}  // namespace

namespace kit {

void Toast::keepClear(QWidget* w) {
    if (w) w->setProperty(kKeepClear, true);
}

Toast* Toast::current(const QWidget* context) {
    if (!context) return nullptr;
    for (auto* t : context->window()->findChildren<Toast*>(QString::fromLatin1(kName)))
        if (!t->property("dismissed").toBool()) return t;
    return nullptr;
}

}  // namespace kit

void pmToast(QWidget* context, const QString& text, bool error) { Toast::show(context, text, error); }

namespace kit {

Toast* Toast::show(QWidget* context, const QString& text, bool error) {
    if (!context) return nullptr;
    QWidget* host = context->window();
    // The message on screen is dismissed first, not left to time out.
    for (auto* old : host->findChildren<Toast*>(QString::fromLatin1(kName))) {
        old->setProperty("dismissed", true);
        old->hide();
        old->deleteLater();
    }
    auto* t = new Toast(host, text, error);
    QWidget* page = pageOf(context);
    t->place(QRect(page->mapTo(host, QPoint(0, 0)), page->size()), page);
    t->QWidget::show();
    t->raise();

    auto* effect = PmEffect::of(t);
    auto* fade = new QVariantAnimation(t);
    fade->setDuration(180);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QObject::connect(fade, &QVariantAnimation::valueChanged, t, [t, effect](const QVariant& v) {
        effect->setOpacity(v.toReal());
        t->rise(v.toReal());
    });
    // Risen, it goes through no effect: it paints itself in its full colour, and Qt repaints
    // it once more as the effect goes.
    QObject::connect(fade, &QVariantAnimation::finished, t, [t] {
        t->setGraphicsEffect(nullptr);
        t->update();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    QTimer::singleShot(kShownMs, t, [t] {
        t->setProperty("dismissed", true);
        t->deleteLater();
    });
    return t;
}

Toast::Toast(QWidget* host, const QString& text, bool error) : QWidget(host), text_(text), error_(error) {
    setObjectName(QString::fromLatin1(kName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 13, 16, 13);
    auto* label = new PmText(text, Pm::text(13.5, {.color = Pm::white, .weight = 600}), this);
    label->setObjectName(QStringLiteral("toastText"));
    label->setMaxLines(kMaxLines);
    layout->addWidget(label);
}

void Toast::place(const QRect& page, const QWidget* pageWidget) {
    page_ = page;
    const int w = qMax(120, page.width() - 32);
    const int h = layout()->heightForWidth(w) > 0 ? layout()->heightForWidth(w) : sizeHint().height();
    if (pageWidget)
        for (QWidget* c : pageWidget->findChildren<QWidget*>())
            if (c->property(kKeepClear).toBool()) clear_ << c;
    setGeometry(cleared(QRect(page.left() + 16, page.bottom() - kFootGap - h, w, h)));
}

QRect Toast::cleared(QRect box) const {
    QWidget* host = parentWidget();
    if (!host) return box;
    // The controls it must not hide, where they show now, in the host's coordinates.
    QList<QRect> clear;
    for (const QPointer<QWidget>& c : clear_)
        if (c && c->isVisible() && c->window() == host->window()) clear << QRect(c->mapTo(host, QPoint(0, 0)), c->size());
    // Up past each control it would lie over, until none is under it.
    for (bool moved = true; moved;) {
        moved = false;
        for (const QRect& c : clear) {
            if (!box.intersects(c.adjusted(0, -kClearGap, 0, 0))) continue;
            box.moveBottom(c.top() - kClearGap - 1);
            moved = true;
        }
        if (box.top() < page_.top() + 16) {
            box.moveTop(page_.top() + 16);
            break;
        }
    }
    return box;
}

void Toast::rise(qreal v) {
    // It rises by moving, not by an offset of its picture: a picture drawn past the widget's
    // box leaves a trail of its frames at the window's foot. A screen may place it anew
    // while it rises (above its own controls): it then rises to that place. The controls
    // it keeps clear of are looked at again at each step, since their page may still be
    // laying itself out when the toast comes.
    if (!risen_ || pos() != at_) rest_ = pos();
    rest_ = cleared(QRect(rest_, size())).topLeft();
    at_ = rest_ + QPoint(0, int(std::lround((1 - v) * 12)));
    risen_ = true;
    move(at_);
}

void Toast::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(box, error_ ? Pm::red : Pm::ink);
}

}  // namespace kit
