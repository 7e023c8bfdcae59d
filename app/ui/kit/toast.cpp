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
#include <memory>

namespace {
const char* const kName = "pmToast";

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

Toast* Toast::current(const QWidget* context) {
    if (!context) return nullptr;
    for (auto* t : context->window()->findChildren<Toast*>(QString::fromLatin1(kName)))
        if (!t->property("dismissed").toBool()) return t;
    return nullptr;
}

void pmToast(QWidget* context, const QString& text, bool error) { Toast::show(context, text, error); }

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
    t->place(QRect(page->mapTo(host, QPoint(0, 0)), page->size()));
    t->QWidget::show();
    t->raise();

    auto* effect = PmEffect::of(t);
    auto* fade = new QVariantAnimation(t);
    fade->setDuration(180);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // It rises by moving, not by an offset of its picture: a picture drawn past the
    // widget's box leaves a trail of its frames at the window's foot. A screen may place
    // it anew while it rises (above its own controls): it then rises to that place.
    struct Rise {
        QPoint set;
        int shift = 0;
        bool moved = false;
    };
    auto rise = std::make_shared<Rise>();
    QObject::connect(fade, &QVariantAnimation::valueChanged, t, [t, effect, rise](const QVariant& v) {
        effect->setOpacity(v.toReal());
        const int shift = int(std::lround((1 - v.toReal()) * 12));
        const QPoint rest = rise->moved && t->pos() == rise->set ? rise->set - QPoint(0, rise->shift) : t->pos();
        rise->set = rest + QPoint(0, shift);
        rise->shift = shift;
        rise->moved = true;
        t->move(rise->set);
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

void Toast::place(const QRect& page) {
    const int w = qMax(120, page.width() - 32);
    const int h = layout()->heightForWidth(w) > 0 ? layout()->heightForWidth(w) : sizeHint().height();
    setGeometry(page.left() + 16, page.bottom() - 24 - h, w, h);
}

void Toast::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(box, error_ ? Pm::red : Pm::ink);
}
