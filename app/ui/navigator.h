#pragma once
// A page stack: the window has one around the start gate, and the wide main frame one
// more beside its sidebar. Each pushed page is a route whose end (popped, replaced, or
// the stack gone) is what its opener waits for: `Json r = co_await nav->push(page);`.
// Bottom sheets are routes too. The system back request (Esc, Alt+Left) goes to the
// innermost stack that can take it; a page may refuse it and go back one level itself.

#include "app/base/json.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

class QVariantAnimation;

enum class Transition {
    Page,          // the standard page route: slides in from the right while fading in
    Conversation,  // 450 ms: fades in while it shrinks from 1.06 to 1
    Sheet,         // a bottom sheet over a dimmed page
    None,
};

// How a route ended, for those who watch a stack rather than wait on one route.
enum class RouteEnding { Popped, Replaced };

struct RouteOptions {
    Transition transition = Transition::Page;
};

// A page with the way it comes in, as a screen hands it to whoever opens it.
struct PageRoute {
    QWidget* page = nullptr;
    RouteOptions options;
};

namespace navdetail {
// What the opener of one route waits on.
struct RouteEnd {
    bool done = false;
    Json result;
    std::coroutine_handle<> waiter;
    void finish(Json value);
};

// Constructed, never brace-initialised, and named where it is awaited: GCC 12 destroys
// an aggregate temporary of a co_await expression twice, and end would drop one
// reference too many.
class RouteEndAwaiter {
public:
    explicit RouteEndAwaiter(std::shared_ptr<RouteEnd> e) : end(std::move(e)) {}
    bool await_ready() const noexcept { return end->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { end->waiter = h; }
    Json await_resume() { return std::move(end->result); }

private:
    std::shared_ptr<RouteEnd> end;
};
}  // namespace navdetail

class Navigator : public QWidget {
    Q_OBJECT
public:
    // first is the page at the bottom of the stack; it can never be popped.
    explicit Navigator(QWidget* first = nullptr, QWidget* parent = nullptr);
    ~Navigator() override;

    // The nearest stack holding context (context itself when it is one), or null.
    static Navigator* of(const QWidget* context);
    // The outermost stack holding context, or null.
    static Navigator* rootOf(const QWidget* context);

    void setFirst(QWidget* page);
    QWidget* first() const;
    QWidget* top() const;
    int depth() const { return int(routes_.size()); }
    // The page (or sheet content) of route i, 0 being the first page.
    QWidget* pageAt(int i) const;
    bool canPop() const { return routes_.size() > 1; }
    bool contains(const QWidget* page) const { return indexOf(page) >= 0; }

    // Shows page on top. Completes with the value its route ends with: the result given
    // to pop or close, or null (popped without one, replaced, or the stack destroyed).
    QCoro::Task<Json> push(QWidget* page, RouteOptions options = {});
    QCoro::Task<Json> push(PageRoute route);
    // Puts replacement where the route showing page is, without a way back to it; the
    // replaced route ends at once with result, so its opener resumes now.
    // Completes when the replacement's own route ends.
    QCoro::Task<Json> replace(QWidget* page, QWidget* replacement, RouteOptions options = {}, Json result = nullptr);
    // A bottom sheet over the top page; completes with the value it is closed with
    // (null when dismissed by a tap beside it or by the back request).
    QCoro::Task<Json> sheet(QWidget* content);

    // Ends the top route with result; false when only the first page is left.
    bool pop(Json result = nullptr);
    // Ends the route that holds widget (its page, its sheet, or anything inside them).
    bool close(const QWidget* inRoute, Json result = nullptr);
    // Ends every route above the first page, top first.
    void popToFirst();
    // A back request from a page's own back button: pops unless the top page refuses
    // (the first page, which never pops, may refuse as well). True when the request was
    // taken (popped or refused). A sheet that refuses also stays on a tap beside it.
    bool maybePop();
    // The system back request: offered first to a stack inside the top page, then as maybePop.
    bool handleBack();

    // Makes page refuse back requests; instead runs (for example to go back one inner level).
    static void refuseBack(QWidget* page, std::function<void()> instead = {});
    static void allowBack(QWidget* page);
    static bool refusesBack(const QWidget* page);

    // A part of the window beside the stack (a sidebar) whose controls open its routes: the
    // keyboard goes from there into a new route and back to the same control after it.
    void takeKeyboardFrom(QWidget* beside);
    // Whether the learner's last move was a key and left the focus in such a part.
    bool keyboardIsBeside() const;
    // Moves the keyboard into within, to the first control Tab reaches there, or onto within
    // itself while it has none yet (Tab then goes on into it): what a new route does, for a
    // part shown beside the stack (a tab chosen from the sidebar).
    static void giveKeyboardTo(QWidget* within);
    // For a page that opened a route which ends by being replaced (a talk by its replay): once
    // page is on top again and the stack has settled, a keyboard left nowhere on it comes back
    // to control, with its ring when the learner came back by the keyboard.
    static void giveBackWhenOnTop(QWidget* page, QWidget* control);

    // The route of the innermost sheet open on top (in this stack or one inside its top
    // page), or null.
    QWidget* openSheet() const;

    // True while a page is coming in or going out.
    bool isAnimating() const;
    // True while the route holding w is still coming in: it takes no presses yet.
    bool arriving(const QWidget* w) const;

signals:
    // The stack changed: a route was added or removed.
    void routesChanged();
    // The route of page ended (popped or closed, or replaced) with the value its opener
    // receives; the stack already shows what comes after it. Not sent when the stack goes.
    void routeEnded(QWidget* page, RouteEnding how, const Json& result);

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;
    // The outermost stack drops presses that began before the page under them appeared.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Route {
        QPointer<QWidget> host;  // holds the page, fills the stack
        QPointer<QWidget> page;
        RouteOptions options;
        std::shared_ptr<navdetail::RouteEnd> end;
    };

    int indexOf(const QWidget* pageOrInside) const;
    std::shared_ptr<navdetail::RouteEnd> addRoute(QWidget* page, RouteOptions options, bool animate);
    void removeRoute(int index, Json result, bool animate);
    void animateIn(Route& r);
    void animateOut(QWidget* host, Transition t);
    void updateVisibility();
    void installShortcuts();

    std::vector<Route> routes_;
    std::vector<QPointer<QWidget>> leaving_;  // hosts playing their exit
    std::vector<QPointer<QWidget>> besides_;  // see takeKeyboardFrom
    bool isBeside(const QWidget* w) const;    // under one of besides_
    bool filtering_ = false;
    QPointer<QWidget> pressed_;  // what the last press landed on
    quint64 pressAt_ = 0;
    quint64 doubleAt_ = 0;
    bool doubleDropped_ = false;
};
