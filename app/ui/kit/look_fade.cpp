#include "app/ui/kit/look_fade.h"

#include "app/ui/motion.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace {

const char* const kName = "pmLookFade";

// The old look over the widget, fading out; it takes no presses and goes when done.
class LookFade : public QWidget {
public:
    LookFade(QWidget* owner, int ms) : QWidget(owner), clock_(new PmClock(this, ms)) {
        setObjectName(QString::fromLatin1(kName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        connect(clock_, &PmClock::ticked, this, [this] { update(); });
        connect(clock_, &PmClock::finished, this, [this] {
            hide();
            deleteLater();
        });
        owner->installEventFilter(this);
    }

    void restart(const QPixmap& look, int ms) {
        look_ = look;
        setGeometry(parentWidget()->rect());
        raise();
        show();
        clock_->setDuration(ms);
        clock_->forward();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (look_.isNull()) return;
        QPainter p(this);
        p.setOpacity(1.0 - ease::outCubic(clock_->value()));
        p.drawPixmap(0, 0, look_);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        // A resized widget has a new look altogether: the old picture would not fit it.
        if (o == parent() && (e->type() == QEvent::Resize || e->type() == QEvent::Hide)) {
            hide();
            deleteLater();
        }
        // What the widget gains later (a child shown) stays under the picture.
        if (o == parent() && e->type() == QEvent::ChildAdded && isVisible()) raise();
        return QWidget::eventFilter(o, e);
    }

private:
    PmClock* clock_;
    QPixmap look_;
};

LookFade* fadeOf(const QWidget* w) {
    for (QObject* o : w->children())
        if (o->objectName() == QLatin1String(kName) && o->isWidgetType()) {
            auto* f = static_cast<LookFade*>(o);
            if (f->isVisible()) return f;
        }
    return nullptr;
}

// What the widget paints now, its children and a fade under way included, on a transparent
// picture: not the window's background around its rounded corners.
QPixmap lookOf(QWidget* w) {
    const qreal dpr = w->devicePixelRatioF();
    QPixmap look(w->size() * dpr);
    look.setDevicePixelRatio(dpr);
    look.fill(Qt::transparent);
    w->render(&look, QPoint(), QRegion(), QWidget::DrawChildren);
    return look;
}

}  // namespace

void pmFadeLook(QWidget* w, int ms) {
    if (!w || !w->isVisible() || w->size().isEmpty() || ms <= 0) return;
    const QPixmap look = lookOf(w);
    LookFade* fade = fadeOf(w);
    if (!fade) fade = new LookFade(w, ms);
    fade->restart(look, ms);
}

bool pmLookFading(const QWidget* w) { return w && fadeOf(w); }
