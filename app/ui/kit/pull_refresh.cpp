/*
 * Turns a downward drag, or an upward wheel turn, at the top of a scroll area into a refresh. The
 * constructor filters the area and its viewport. An application-wide filter, present while the
 * area is shown, sees presses, moves and releases on any widget inside the viewport, because those
 * widgets get the mouse events themselves. A drag sets the pull, place turns the pull into the
 * bubble's position, and a release past kThreshold calls trigger, which keeps the bubble at rest
 * until the refresh task completes or fails.
 */
#include "app/ui/kit/pull_refresh.h"

#include "app/ui/kit/shadow.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/toast.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {

// The white disc the spinner turns in.
class Bubble : public QWidget {
public:
    explicit Bubble(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pullRefresh"));
        // Mouse events pass through to the list below, so the bubble never takes a press.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Pm::line, 1));
        p.setBrush(Pm::white);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

}  // namespace

PmPullRefresh::PmPullRefresh(QScrollArea* area, Refresh refresh) : QObject(area), area_(area), areaWidget_(area), refresh_(std::move(refresh)) {
    bubble_ = new Bubble(area_);
    spinner_ = new PmSpinner(Pm::purple, 22, 2.4, bubble_);
    // (40 - 22) / 2 = 9 centres the 22 px spinner in the 40 px disc.
    spinner_->move(9, 9);
    bubble_->hide();
    area_->installEventFilter(this);
    area_->viewport()->installEventFilter(this);
    // An area that is already visible sends no Show event, so the application-wide watch has to
    // start here.
    if (area_->isVisible()) QCoreApplication::instance()->installEventFilter(this);
}

bool PmPullRefresh::inside(QObject* o) const {
    auto* w = qobject_cast<QWidget*>(o);
    // Any descendant of the viewport counts, because the content's child widgets receive the mouse
    // events, not the viewport.
    return w && (w == area_->viewport() || area_->viewport()->isAncestorOf(w));
}

bool PmPullRefresh::atTop() const {
    const QScrollBar* bar = area_->verticalScrollBar();
    // An area with no vertical bar counts as being at the top.
    return !bar || bar->value() <= bar->minimum();
}

void PmPullRefresh::setPull(qreal pull) {
    pull_ = qMax(0.0, pull);
    place();
}

void PmPullRefresh::place() {
    // The first 4 px of pull show nothing.
    const bool show = refreshing_ || pull_ > 4;
    bubble_->setVisible(show);
    if (!show) return;
    const qreal travel = refreshing_ ? kThreshold : qMin(pull_, kThreshold * 1.5);
    // The bubble travels three quarters of the pull, capped at 1.5 thresholds: a pull of 64 gives
    // y = 48 - 40 + 8 = 16, which is also where it rests while refreshing; the cap of 96 gives y =
    // 40.
    const int y = int(std::lround(travel * 0.75)) - bubble_->height() + 8;
    bubble_->move((area_->width() - bubble_->width()) / 2, y);
    bubble_->raise();
}

void PmPullRefresh::trigger() {
    // A second trigger while a refresh runs, or a missing refresh callback, does nothing.
    if (refreshing_ || !refresh_) return;
    refreshing_ = true;
    place();
    // Settling clears the flag first so that setPull(0) hides the bubble.
    const auto settle = [this] {
        refreshing_ = false;
        setPull(0);
    };
    // The screen shows its own failures; one it let through still settles the bubble and
    // is shown.
    pmStart(this, refresh_(), settle, [this, settle](const QString& message) {
        settle();
        if (area_) pmToast(area_, message, true);
    });
}

bool PmPullRefresh::eventFilter(QObject* watched, QEvent* e) {
    if (!qobject_cast<QScrollArea*>(areaWidget_)) {
        // The list is going away.
        QCoreApplication::instance()->removeEventFilter(this);
        return false;
    }
    if (watched == area_) {
        // The application-wide watch runs only while the list is on screen.
        if (e->type() == QEvent::Show) QCoreApplication::instance()->installEventFilter(this);
        else if (e->type() == QEvent::Hide) {
            QCoreApplication::instance()->removeEventFilter(this);
            // A hide mid-drag may never be followed by a release, so the drag state and the pull
            // are dropped here.
            pressed_ = dragging_ = false;
            setPull(0);
        } else if (e->type() == QEvent::Resize) {
            // The bubble is centred on the area's width, so a new width moves it.
            place();
        }
        return false;
    }
    if (watched == area_->viewport() && e->type() == QEvent::Resize) {
        if (QWidget* content = area_->widget()) content->setMinimumHeight(area_->viewport()->height() + 1);
        return false;
    }
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        if (!inside(watched)) break;
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton) break;
        pressed_ = true;
        dragging_ = false;
        // A global position is kept because later moves may arrive on a different child widget
        // than the press.
        startY_ = m->globalPosition().y();
        break;
    }
    case QEvent::MouseMove: {
        if (cancelling_ || !pressed_ || !inside(watched)) break;
        auto* m = static_cast<QMouseEvent*>(e);
        const qreal dy = m->globalPosition().y() - startY_;
        // An 8 px dead zone leaves taps and small jitters alone. Only a downward move at the top
        // starts a pull, so upward drags scroll the list as usual.
        if (!dragging_ && dy > 8 && atTop()) {
            dragging_ = true;
            // What lay under the finger is not tapped: it sees the pointer leave and lets go.
            QMouseEvent away(QEvent::MouseMove, QPointF(-1e5, -1e5), QPointF(-1e5, -1e5), Qt::NoButton, Qt::LeftButton, m->modifiers());
            // cancelling_ makes this filter ignore the synthetic move it is about to send, which
            // would otherwise come back through it as a move of its own.
            cancelling_ = true;
            QCoreApplication::sendEvent(watched, &away);
            cancelling_ = false;
        }
        if (dragging_) {
            // Resistance: the list gives half the finger's travel.
            setPull(dy * 0.5);
            // Consumed, so the widgets under the finger do not react to the drag.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!pressed_) break;
        pressed_ = false;
        if (!dragging_) break;
        dragging_ = false;
        // Read before setPull(0) resets the pull.
        const bool far = pull_ >= kThreshold;
        setPull(0);
        if (far) trigger();
        // The drag was a pull, not a tap on what lies under the finger.
        return inside(watched);
    }
    case QEvent::Wheel: {
        if (!inside(watched)) break;
        auto* w = static_cast<QWheelEvent*>(e);
        const int dy = w->angleDelta().y();
        if (dy > 0 && atTop() && !refreshing_) {
            // A 120-unit notch adds 30; the total must reach 128, so the fifth notch at the top
            // starts the refresh.
            wheel_ += dy / 4.0;
            if (wheel_ >= kThreshold * 2) {
                wheel_ = 0;
                trigger();
            }
        } else {
            // Any other turn (downward, away from the top, or during a refresh) starts the count
            // again.
            wheel_ = 0;
        }
        // Wheel events are never consumed, so the list still scrolls with them.
        break;
    }
    default:
        break;
    }
    return false;
}
