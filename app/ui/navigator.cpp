#include "app/ui/navigator.h"

#include "app/ui/kit/effect.h"
#include "app/ui/kit/leave.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/phone_frame.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/pages.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

using namespace kit;

void navdetail::RouteEnd::finish(Json value) {
    if (done) return;
    done = true;
    result = std::move(value);
    if (auto h = std::exchange(waiter, {})) {
        // Resumed from the event loop, never inside the call that ended the route: that
        // call (a tap on a back button, a replacement) may still be using its widgets.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
}

namespace {

constexpr int kPageInMs = 300;
constexpr int kPageOutMs = 240;
constexpr int kConversationMs = 450;
constexpr int kSheetInMs = 280;
constexpr int kSheetOutMs = 220;
constexpr int kSheetMaxWidth = 560;
constexpr qreal kPageRadius = 28;  // the wide layout's page card

// A page's refusal of the back request, kept on the page itself.
class BackRefusal : public QObject {
public:
    BackRefusal(QObject* page, std::function<void()> instead) : QObject(page), instead_(std::move(instead)) { setObjectName(QStringLiteral("pmBackRefusal")); }
    void run() const {
        if (instead_) instead_();
    }

private:
    std::function<void()> instead_;
};

// The focused control when the learner uses the keyboard (it shows its focus ring). A ring
// may stay on a control the keyboard reached earlier while the learner goes on with the
// mouse: a page opened then is not the keyboard's.
Pressable* keyboardPlace() {
    if (!pmKeyboardHand()) return nullptr;
    auto* p = qobject_cast<Pressable*>(QApplication::focusWidget());
    return p && pmFocusRing(p) ? p : nullptr;
}

bool tabStop(const QWidget* x, const QWidget* within) {
    if (auto* p = qobject_cast<const Pressable*>(x); p && !(p->hasTap() && p->tapEnabled())) return false;
    return within->isAncestorOf(x) && (x->focusPolicy() & Qt::TabFocus) && x->isEnabled() && x->isVisibleTo(within);
}

// The next (or previous) control inside within that Tab reaches after from.
QWidget* tabStopIn(QWidget* within, QWidget* from, bool next) {
    QWidget* start = from && within->isAncestorOf(from) ? from : within;
    for (QWidget* x = next ? start->nextInFocusChain() : start->previousInFocusChain(); x && x != start; x = next ? x->nextInFocusChain() : x->previousInFocusChain())
        if (tabStop(x, within)) return x;
    return nullptr;
}

// The widget one route occupies: the whole stack. A page fills it; a sheet sits at its
// bottom over a dimmed backdrop that closes the sheet when tapped.
class RouteHost : public QWidget {
public:
    RouteHost(Navigator* nav, QWidget* page, Transition t) : QWidget(nav), nav_(nav), page_(page), t_(t) {
        setObjectName(t == Transition::Sheet ? QStringLiteral("pmSheetRoute") : QStringLiteral("pmPageRoute"));
        page->setParent(this);
        page->show();
        if (t != Transition::Sheet) setAttribute(Qt::WA_NoSystemBackground);
        // A sheet whose content grows or shrinks (an error line shown) takes its new height.
        if (t == Transition::Sheet) page->installEventFilter(this);
    }

    bool isSheet() const { return t_ == Transition::Sheet; }
    Transition transition() const { return t_; }
    // The control the keyboard was on when this route came, given the focus back when it goes.
    QPointer<QWidget> returnFocus;
    QWidget* page() const { return page_; }

    // 0 = out of view, 1 = in place.
    void setShown(qreal v) {
        shown_ = v;
        if (isSheet()) {
            placeSheet(false);
            update();
        }
    }
    qreal shown() const { return shown_; }

    QVariantAnimation* animation() {
        if (!anim_) anim_ = new QVariantAnimation(this);
        return anim_;
    }
    bool animating() const { return anim_ && anim_->state() == QAbstractAnimation::Running; }

    // The area is looked for again unless the sheet only moves (it rises or falls). A sheet's
    // route keeps to that area, the page it belongs to: nothing of it lies over the rest of
    // the window (the sand around the phone card, the column beside the wide panel).
    void placeSheet(bool findArea = true) {
        if (!page_ || !nav_) return;
        if (findArea || area_.isEmpty()) area_ = sheetArea();
        if (geometry() != area_) setGeometry(area_);
        // A sheet's content may ask for less width than the standard.
        const int w = qMin(qMin(width(), kSheetMaxWidth), page_->maximumWidth());
        int h = page_->hasHeightForWidth() ? page_->heightForWidth(w) : page_->sizeHint().height();
        // Taller content scrolls inside the sheet (SheetPanel), the sheet stays in its page.
        h = qBound(0, h, int(height() * 0.92));
        const int y = height() - int(h * shown_);
        page_->setGeometry((width() - w) / 2, y, w, h);
        // The wide layout's page is a card with round corners: the sheet's foot keeps to them.
        if (roundCard()) {
            QPainterPath card;
            card.addRoundedRect(QRectF(rect().translated(-page_->pos())), kPageRadius, kPageRadius);
            const QRegion shape = QRegion(card.toFillPolygon().toPolygon()) & page_->rect();
            if (page_->mask() != shape) page_->setMask(shape);
        } else if (!page_->mask().isEmpty()) {
            page_->clearMask();
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (!page_) return;
        // A sheet's route sizes itself (placeSheet): only its content follows.
        if (isSheet()) placeSheet(false);
        else page_->setGeometry(rect());
    }
    void paintEvent(QPaintEvent*) override {
        if (!isSheet()) return;
        QPainter p(this);
        // A sheet may ask for its own barrier colour (its content's "pmSheetBarrier").
        const QVariant asked = page_ ? page_->property("pmSheetBarrier") : QVariant();
        QColor dim = asked.canConvert<QColor>() ? asked.value<QColor>() : Pm::alpha(Pm::ink, 0.45);
        dim.setAlphaF(dim.alphaF() * float(shown_));
        if (!roundCard()) {
            p.fillRect(rect(), dim);
            return;
        }
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), kPageRadius, kPageRadius);
        p.fillPath(card, dim);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == page_ && e->type() == QEvent::LayoutRequest && isSheet()) placeSheet();
        return QWidget::eventFilter(watched, e);
    }
    bool event(QEvent* e) override {
        // The sheet's content asked for another size (updateGeometry).
        if (e->type() == QEvent::LayoutRequest && isSheet()) placeSheet();
        return QWidget::event(e);
    }
    bool focusNextPrevChild(bool next) override {
        // Tab stays inside a sheet, as inside a dialog; a page leaves Tab to the window.
        if (!isSheet() || !page_) return QWidget::focusNextPrevChild(next);
        if (QWidget* to = tabStopIn(page_, QApplication::focusWidget(), next)) to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Only the backdrop reaches here: the sheet's own widgets take their clicks.
        if (isSheet() && page_ && !page_->geometry().contains(e->position().toPoint())) {
            e->accept();
            dismiss();
            return;
        }
        QWidget::mousePressEvent(e);
    }

public:
    // A tap beside the sheet, on its dim or past its page (the stack's event filter sees
    // those): the sheet closes, unless it refuses the back request (busy), which refuses
    // this dismissal too.
    void dismiss() {
        if (nav_ && page_ && !Navigator::refusesBack(page_)) nav_->close(this);
    }

private:
    // The page under the sheet is smaller than the stack and is the wide layout's round card.
    bool roundCard() const { return nav_ && area_ != nav_->rect() && pmWide(this); }

    // Where the sheet sits and dims: over the page under it (the phone card, or the wide
    // layout's panel beside the link column), not over the whole window.
    // In the stack's coordinates.
    QRect sheetArea() const {
        const QRect whole = nav_->rect();
        QWidget* under = nullptr;
        for (int i = 1; i < nav_->depth(); ++i)
            if (nav_->pageAt(i) == page_) under = nav_->pageAt(i - 1);
        if (!under || !under->isVisible()) return whole;
        // The one page shown inside it is the page the sheet belongs to.
        QWidget* found = pmPageInside(under);
        if (!found) return whole;
        const QRect r = QRect(found->mapTo(nav_, QPoint(0, 0)), found->size()) & whole;
        return r.isEmpty() ? whole : r;
    }

    QPointer<Navigator> nav_;
    QPointer<QWidget> page_;
    Transition t_;
    QRect area_;
    qreal shown_ = 1;
    QVariantAnimation* anim_ = nullptr;
};

RouteHost* hostOf(QWidget* w) { return static_cast<RouteHost*>(w); }

}  // namespace

Navigator::Navigator(QWidget* first, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
    // The kit's back buttons leave a page through the stack that holds it.
    static const bool leaveInstalled = [] {
        pmSetLeaveHandler([](QWidget* from) {
            Navigator* nav = Navigator::of(from);
            return nav && nav->maybePop();
        });
        return true;
    }();
    Q_UNUSED(leaveInstalled);
    // A key or an assistive technology presses only what a finger could reach: nothing
    // under the top route, nothing on a page still coming in.
    static const bool gateInstalled = [] {
        pmSetPressGate([](const QWidget* w) {
            for (Navigator* n = of(w); n; n = of(n->parentWidget())) {
                const int i = n->indexOf(w);
                if (i != n->depth() - 1 || n->arriving(w)) return false;
            }
            return true;
        });
        return true;
    }();
    Q_UNUSED(gateInstalled);
    if (first) setFirst(first);
}

Navigator::~Navigator() {
    // Whoever still waits on a route is released; the pages go with their hosts.
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) it->end->finish(nullptr);
}

Navigator* Navigator::of(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget())
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(w))) return nav;
    return nullptr;
}

Navigator* Navigator::rootOf(const QWidget* context) {
    Navigator* found = nullptr;
    for (Navigator* n = of(context); n; n = of(n->parentWidget())) found = n;
    return found;
}

void Navigator::setFirst(QWidget* page) {
    if (!page) return;
    if (routes_.empty()) {
        addRoute(page, {.transition = Transition::None}, false);
        return;
    }
    Route& r = routes_.front();
    auto* host = new RouteHost(this, page, Transition::None);
    host->setGeometry(rect());
    host->lower();
    if (r.host) r.host->deleteLater();
    if (r.host) r.host->hide();
    r.host = host;
    r.page = page;
    updateVisibility();
}

QWidget* Navigator::first() const { return routes_.empty() ? nullptr : routes_.front().page.data(); }
QWidget* Navigator::top() const { return routes_.empty() ? nullptr : routes_.back().page.data(); }
QWidget* Navigator::pageAt(int i) const { return i >= 0 && i < int(routes_.size()) ? routes_[size_t(i)].page.data() : nullptr; }

int Navigator::indexOf(const QWidget* w) const {
    for (; w; w = w->parentWidget()) {
        for (size_t i = 0; i < routes_.size(); ++i)
            if (routes_[i].host == w || routes_[i].page == w) return int(i);
        if (w == this) return -1;
    }
    return -1;
}

std::shared_ptr<navdetail::RouteEnd> Navigator::addRoute(QWidget* page, RouteOptions options, bool animate) {
    auto end = std::make_shared<navdetail::RouteEnd>();
    if (!page) {
        end->finish(nullptr);
        return end;
    }
    auto* host = new RouteHost(this, page, options.transition);
    host->setGeometry(rect());
    routes_.push_back({host, page, options, end});
    // Pages leaving stay above everything until their exit ends.
    host->raise();
    for (auto& l : leaving_)
        if (l) l->raise();
    host->show();
    if (animate && options.transition != Transition::None && isVisible()) animateIn(routes_.back());
    else if (host->isSheet()) hostOf(host)->setShown(1);
    updateVisibility();
    // The keyboard moves into the new route (from the stack or beside it, as from the
    // sidebar) and comes back to the same control after it. A sheet opened from the
    // keyboard takes the place of any control (a field too).
    QWidget* from = keyboardPlace();
    if (!from && host->isSheet() && pmKeyboardHand()) from = QApplication::focusWidget();
    const bool besideHere = from && isBeside(from);
    if (from && (isAncestorOf(from) || besideHere) && !page->isAncestorOf(from)) {
        hostOf(host)->returnFocus = from;
        if (QWidget* to = tabStopIn(page, nullptr, true)) to->setFocus(Qt::TabFocusReason);
        else host->setFocus(Qt::TabFocusReason);  // Tab then finds nothing to leave to
    } else if (QWidget* focused = QApplication::focusWidget(); !pmKeyboardHand() && !host->isSheet() && focused && isAncestorOf(focused) && !page->isAncestorOf(focused)) {
        // Opened with the pointer: the focus left on the page beneath goes, or hiding that
        // page would pass it on as Tab does (a ring in the new page, and again in the old
        // one, scrolled to it, when this page goes).
        focused->clearFocus();
    }
    emit routesChanged();
    return end;
}

QCoro::Task<Json> Navigator::push(QWidget* page, RouteOptions options) {
    auto end = addRoute(page, options, true);
    navdetail::RouteEndAwaiter ended(std::move(end));
    co_return co_await ended;
}

QCoro::Task<Json> Navigator::push(PageRoute route) { return push(route.page, route.options); }

QCoro::Task<Json> Navigator::sheet(QWidget* content) {
    auto end = addRoute(content, {.transition = Transition::Sheet}, true);
    navdetail::RouteEndAwaiter ended(std::move(end));
    co_return co_await ended;
}

QCoro::Task<Json> Navigator::replace(QWidget* page, QWidget* replacement, RouteOptions options, Json result) {
    const int i = indexOf(page);
    std::shared_ptr<navdetail::RouteEnd> end;
    if (i <= 0 || !replacement) {
        // Nothing to replace (or the first page, which stays): the replacement is pushed.
        end = addRoute(replacement, options, true);
    } else {
        Route old = routes_[size_t(i)];
        auto* host = new RouteHost(this, replacement, options.transition);
        host->setGeometry(rect());
        routes_[size_t(i)] = {host, replacement, options, std::make_shared<navdetail::RouteEnd>()};
        end = routes_[size_t(i)].end;
        if (i == int(routes_.size()) - 1) {
            host->raise();
            host->show();
            if (options.transition != Transition::None && isVisible()) animateIn(routes_[size_t(i)]);
        } else {
            host->stackUnder(routes_[size_t(i) + 1].host);
        }
        for (auto& l : leaving_)
            if (l) l->raise();
        // The old page goes at once, under the new one: there is no way back to it.
        if (old.host) {
            old.host->hide();
            old.host->deleteLater();
        }
        updateVisibility();
        emit routeEnded(old.page, RouteEnding::Replaced, result);
        old.end->finish(std::move(result));
        emit routesChanged();
    }
    navdetail::RouteEndAwaiter ended(std::move(end));
    co_return co_await ended;
}

void Navigator::removeRoute(int index, Json result, bool animate) {
    if (index <= 0 || index >= int(routes_.size())) return;
    Route r = routes_[size_t(index)];
    routes_.erase(routes_.begin() + index);
    const bool wasTop = index == int(routes_.size());
    QPointer<QWidget> back = r.host ? hostOf(r.host)->returnFocus : nullptr;
    QWidget* focused = QApplication::focusWidget();
    const bool focusInside = r.host && (!focused || r.host == focused || r.host->isAncestorOf(focused));
    // Nothing to give the focus back to: it leaves the route now, before the route is
    // hidden, or hiding would pass it on as Tab does (a ring, and a scroll to it, on the
    // page under).
    if (focused && r.host && (r.host == focused || r.host->isAncestorOf(focused)) && !(back && back->isVisible())) focused->clearFocus();
    if (r.host) {
        if (animate && wasTop && isVisible() && r.options.transition != Transition::None) {
            leaving_.push_back(r.host);
            r.host->raise();
            animateOut(r.host, r.options.transition);
        } else {
            r.host->hide();
            r.host->deleteLater();
        }
    }
    updateVisibility();
    focused = QApplication::focusWidget();
    if (back && back->isVisible() && (focusInside || !focused || !isAncestorOf(focused) || !focused->isVisible())) back->setFocus(Qt::TabFocusReason);
    emit routeEnded(r.page, RouteEnding::Popped, result);
    r.end->finish(std::move(result));
    emit routesChanged();
}

bool Navigator::pop(Json result) {
    if (!canPop()) return false;
    removeRoute(int(routes_.size()) - 1, std::move(result), true);
    return true;
}

bool Navigator::close(const QWidget* inRoute, Json result) {
    const int i = indexOf(inRoute);
    if (i <= 0) return false;
    removeRoute(i, std::move(result), true);
    return true;
}

void Navigator::popToFirst() {
    // Only the page on screen plays its exit; the ones under it go at once.
    bool animate = true;
    while (routes_.size() > 1) {
        removeRoute(int(routes_.size()) - 1, nullptr, animate);
        animate = false;
    }
}

namespace {
// The refusals that speak for page: its own and those of the parts of it still shown in it.
// A part that is hidden or has left the page (a body replaced by a reload, waiting for its
// deletion) speaks for nothing, so its refusal cannot leave the page with a dead back.
QList<BackRefusal*> refusalsOf(const QWidget* page) {
    QList<BackRefusal*> found;
    if (!page) return found;
    for (BackRefusal* r : page->findChildren<BackRefusal*>(QStringLiteral("pmBackRefusal"))) {
        auto* holder = qobject_cast<QWidget*>(r->parent());
        if (holder && (holder == page || holder->isVisibleTo(page))) found << r;
    }
    return found;
}
}  // namespace

bool Navigator::refusesBack(const QWidget* page) { return !refusalsOf(page).isEmpty(); }

void Navigator::refuseBack(QWidget* page, std::function<void()> instead) {
    if (!page) return;
    allowBack(page);
    new BackRefusal(page, std::move(instead));
}

void Navigator::allowBack(QWidget* page) {
    if (!page) return;
    for (auto* r : page->findChildren<BackRefusal*>(QStringLiteral("pmBackRefusal"), Qt::FindDirectChildrenOnly)) delete r;
}

bool Navigator::maybePop() {
    // The first page may refuse too (a flow that goes back through its own steps).
    QWidget* page = top();
    if (page) {
        auto refusals = refusalsOf(page);
        // On the first page only its own refusals count: a stack inside it answers for its pages.
        if (!canPop()) refusals.removeIf([this](BackRefusal* r) { return Navigator::of(qobject_cast<QWidget*>(r->parent())) != this; });
        if (!refusals.isEmpty()) {
            // The innermost refusal speaks for the page (the last one found is the deepest).
            QPointer<BackRefusal> refusal = refusals.back();
            refusal->run();
            return true;
        }
    }
    return canPop() && pop();
}

bool Navigator::handleBack() {
    if (routes_.empty()) return false;
    QWidget* host = routes_.back().host;
    if (host) {
        for (Navigator* inner : host->findChildren<Navigator*>()) {
            if (of(inner->parentWidget()) != this || !inner->isVisibleTo(host)) continue;
            if (inner->handleBack()) return true;
        }
    }
    return maybePop();
}

void Navigator::takeKeyboardFrom(QWidget* beside) {
    if (beside) besides_.emplace_back(beside);
}

bool Navigator::isBeside(const QWidget* w) const {
    return std::any_of(besides_.begin(), besides_.end(), [w](const QPointer<QWidget>& b) { return b && b->isAncestorOf(w); });
}

bool Navigator::keyboardIsBeside() const {
    QWidget* from = keyboardPlace();
    return from && isBeside(from);
}

void Navigator::giveBackWhenOnTop(QWidget* page, QWidget* control) {
    Navigator* nav = of(page);
    if (!nav || !control) return;
    const QPointer<QWidget> self(page);
    const QPointer<QWidget> to(control);
    auto* watch = new QObject(page);
    auto settle = [self, nav, watch, to] {
        if (!self || !(nav->depth() == 1 || (nav->top() && (nav->top() == self || nav->top()->isAncestorOf(self))))) return;
        QObject::disconnect(watch, nullptr, nullptr, nullptr);
        // After the stack has given the focus where it goes: only a keyboard left nowhere on
        // the page is brought back.
        QTimer::singleShot(0, watch, [self, watch, to] {
            const QWidget* now = QApplication::focusWidget();
            if (self && to && to->isVisible() && !(now && now->isVisible() && self->isAncestorOf(now))) to->setFocus(pmHandReason());
            watch->deleteLater();
        });
    };
    connect(nav, &Navigator::routeEnded, watch, settle);
    settle();
}

void Navigator::giveKeyboardTo(QWidget* within) {
    if (!within) return;
    if (QWidget* to = tabStopIn(within, nullptr, true)) to->setFocus(Qt::TabFocusReason);
    else within->setFocus(Qt::TabFocusReason);
}

QWidget* Navigator::openSheet() const {
    if (routes_.empty()) return nullptr;
    auto* host = hostOf(routes_.back().host);
    if (!host || !host->isVisible()) return nullptr;
    // A stack inside the top page shows its own sheets over part of it.
    for (Navigator* inner : host->findChildren<Navigator*>()) {
        if (of(inner->parentWidget()) != this || !inner->isVisibleTo(host)) continue;
        if (QWidget* sheet = inner->openSheet()) return sheet;
    }
    return host->isSheet() && host->page() ? host : nullptr;
}

bool Navigator::isAnimating() const {
    for (const auto& r : routes_)
        if (r.host && hostOf(r.host)->animating()) return true;
    for (const auto& l : leaving_)
        if (l) return true;
    return false;
}

void Navigator::animateIn(Route& r) {
    auto* host = hostOf(r.host);
    auto* anim = host->animation();
    anim->stop();
    anim->disconnect(this);
    const Transition t = r.options.transition;
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    if (t == Transition::Sheet) {
        anim->setDuration(kSheetInMs);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        host->setShown(0);
        connect(anim, &QVariantAnimation::valueChanged, host, [host](const QVariant& v) { host->setShown(v.toReal()); });
    } else {
        auto* fx = PmEffect::of(host);
        const bool conversation = t == Transition::Conversation;
        anim->setDuration(conversation ? kConversationMs : kPageInMs);
        anim->setEasingCurve(conversation ? QEasingCurve::OutQuad : QEasingCurve::OutCubic);
        auto apply = [fx, host, conversation](qreal v) {
            fx->setOpacity(v);
            if (conversation) fx->setScale(1.06 - 0.06 * v);
            else fx->setOffset({(1 - v) * qMin(48.0, host->width() * 0.08), 0});
        };
        apply(0);
        connect(anim, &QVariantAnimation::valueChanged, host, [apply](const QVariant& v) { apply(v.toReal()); });
    }
    connect(anim, &QVariantAnimation::finished, this, [this, host] {
        // The effect is only for the way in; a page at rest draws directly.
        if (!host->isSheet()) host->setGraphicsEffect(nullptr);
        updateVisibility();
    });
    anim->start();
}

void Navigator::animateOut(QWidget* w, Transition t) {
    auto* host = hostOf(w);
    auto* anim = host->animation();
    anim->stop();
    anim->disconnect();
    const qreal from = t == Transition::Sheet ? host->shown() : (host->graphicsEffect() ? PmEffect::of(host)->opacity() : 1.0);
    anim->setStartValue(from);
    anim->setEndValue(0.0);
    if (t == Transition::Sheet) {
        anim->setDuration(kSheetOutMs);
        anim->setEasingCurve(QEasingCurve::InCubic);
        connect(anim, &QVariantAnimation::valueChanged, host, [host](const QVariant& v) { host->setShown(v.toReal()); });
    } else {
        auto* fx = PmEffect::of(host);
        const bool conversation = t == Transition::Conversation;
        anim->setDuration(conversation ? kConversationMs : kPageOutMs);
        anim->setEasingCurve(QEasingCurve::InCubic);
        connect(anim, &QVariantAnimation::valueChanged, host, [fx, host, conversation](const QVariant& v) {
            const qreal s = v.toReal();
            fx->setOpacity(s);
            if (conversation) fx->setScale(1.06 - 0.06 * s);
            else fx->setOffset({(1 - s) * qMin(48.0, host->width() * 0.08), 0});
        });
    }
    // The page takes no input on its way out.
    host->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPointer<QWidget> guard(host);
    connect(anim, &QVariantAnimation::finished, this, [this, guard] {
        std::erase_if(leaving_, [&](const QPointer<QWidget>& l) { return !l || l == guard; });
        if (guard) {
            guard->hide();
            guard->deleteLater();
        }
    });
    anim->start();
}

void Navigator::updateVisibility() {
    // Everything from the topmost settled full page upwards is seen; pages under it rest
    // hidden (they keep their state). A page still coming in leaves the one below shown.
    int from = 0;
    for (int i = int(routes_.size()) - 1; i >= 0; --i) {
        auto* host = hostOf(routes_[size_t(i)].host);
        if (!host) continue;
        if (!host->isSheet() && !host->animating()) {
            from = i;
            break;
        }
    }
    for (int i = 0; i < int(routes_.size()); ++i) {
        QWidget* host = routes_[size_t(i)].host;
        if (host) host->setVisible(i >= from);
    }
}

void Navigator::resizeEvent(QResizeEvent*) {
    // Pages first: a sheet over them then finds its page where it now is.
    for (auto& r : routes_)
        if (r.host && !hostOf(r.host)->isSheet()) r.host->setGeometry(rect());
    for (auto& r : routes_)
        if (r.host && hostOf(r.host)->isSheet()) hostOf(r.host)->placeSheet();
    for (auto& l : leaving_) {
        if (!l) continue;
        if (hostOf(l)->isSheet()) hostOf(l)->placeSheet(false);
        else l->setGeometry(rect());
    }
}

bool Navigator::event(QEvent* e) {
    if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange) installShortcuts();
    return QWidget::event(e);
}

bool Navigator::arriving(const QWidget* w) const {
    const int i = indexOf(w);
    if (i < 0) return false;
    const QWidget* host = routes_[size_t(i)].host;
    return host && hostOf(const_cast<QWidget*>(host))->animating();
}

bool Navigator::eventFilter(QObject* watched, QEvent* e) {
    // Noted here too: this filter may see an input before the kit's focus watch does.
    pmNoteInput(e);
    const QEvent::Type type = e->type();
    switch (type) {
    case QEvent::KeyPress: {
        // Tab stays inside an open sheet, wherever the focus was left (a sheet opened with
        // the pointer leaves it on the page under, or on nothing).
        const int key = static_cast<QKeyEvent*>(e)->key();
        const bool ctrl = static_cast<QKeyEvent*>(e)->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !ctrl && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window()) {
            if (QWidget* sheet = openSheet()) {
                QWidget* focused = QApplication::focusWidget();
                if (!focused || (focused != sheet && !sheet->isAncestorOf(focused))) {
                    const bool next = key == Qt::Key_Tab && !(static_cast<QKeyEvent*>(e)->modifiers() & Qt::ShiftModifier);
                    if (QWidget* to = tabStopIn(hostOf(sheet)->page(), nullptr, next)) to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                    else sheet->setFocus(Qt::TabFocusReason);
                    e->accept();
                    return true;
                }
            }
        }
        break;
    }
    default:
        break;
    }
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) || !watched->isWidgetType()) return QWidget::eventFilter(watched, e);
    auto* w = static_cast<QWidget*>(watched);
    if (!isAncestorOf(w)) return QWidget::eventFilter(watched, e);
    // Qt hands an ignored press on to the parents, each with the same timestamp: the first
    // receiver is what was pressed, and the parents share its verdict.
    const quint64 at = static_cast<QMouseEvent*>(e)->timestamp();
    bool drop = false;
    if (type == QEvent::MouseButtonPress) {
        if (at == 0 || at != pressAt_) {
            pressAt_ = at;
            pressed_ = w;
        }
    } else {
        // The second half of a double click whose first click landed on something else
        // (the page that was there before) is no click on what appeared since.
        if (at == 0 || at != doubleAt_) {
            doubleAt_ = at;
            doubleDropped_ = pressed_ != w;
        }
        drop = doubleDropped_;
    }
    // A page still coming in takes no presses.
    for (Navigator* n = of(w); n && !drop; n = of(n->parentWidget())) drop = n->arriving(w);
    // A sheet's route covers only its page: a press beside it, on what the stack shows under
    // it, is a tap beside the sheet and reaches nothing under it.
    if (!drop && type == QEvent::MouseButtonPress && pressed_ == w) {
        for (Navigator* n = of(w); n && !drop; n = of(n->parentWidget())) {
            if (n->routes_.size() < 2) continue;
            auto* sheet = hostOf(n->routes_.back().host);
            if (!sheet || !sheet->isSheet() || !sheet->isVisible()) continue;
            // The sheet itself, or a parent it handed an ignored press on to.
            if (sheet == w || sheet->isAncestorOf(w) || w->isAncestorOf(sheet)) continue;
            drop = true;
            QPointer<QWidget> keep(sheet);
            sheet->dismiss();
            // A sheet that stays keeps the keyboard: a field pressed beside it took the focus.
            if (keep && keep->isVisible()) {
                const QWidget* focused = QApplication::focusWidget();
                if (focused && !keep->isAncestorOf(focused))
                    if (QWidget* to = tabStopIn(hostOf(keep)->page(), nullptr, true)) to->setFocus(Qt::TabFocusReason);
            }
        }
    }
    if (drop) {
        e->accept();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void Navigator::installShortcuts() {
    // Only the outermost stack listens for the keys; it hands the request inwards.
    const bool root = !of(parentWidget());
    auto shortcuts = findChildren<QShortcut*>(QStringLiteral("pmBackKey"), Qt::FindDirectChildrenOnly);
    if (root != filtering_) {
        filtering_ = root;
        if (root) QCoreApplication::instance()->installEventFilter(this);
        else QCoreApplication::instance()->removeEventFilter(this);
    }
    if (!root) {
        qDeleteAll(shortcuts);
        return;
    }
    if (!shortcuts.isEmpty()) return;
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto* s = new QShortcut(keys, this);
        s->setObjectName(QStringLiteral("pmBackKey"));
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this] { handleBack(); });
    }
}
