#pragma once
// What the screen suites share: finders and readers by object name, taps, a phone-sized
// page stack to open a screen in, and a fresh guest session on the stand-in with a fake
// speech engine.
//
//     void initTestCase() { QVERIFY(server_.start()); }
//     void init() { speech_ = screentest::startGuest(server_); }
//     ...
//     nav_ = screentest::stack();
//     pmDetach(Nav::verbs(nav_->first()));

#include "app/base/origins.h"
#include "app/base/services.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "app/ui/runs_text.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_speech.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <utility>

namespace screentest {

// The first child of root of that type and name, shown or not; null without one.
template <class T = QWidget>
T* find(const QObject* root, const QString& name) {
    return root ? root->findChild<T*>(name) : nullptr;
}

// The first child of root of that type and name (any name when none is given) that would
// show with root; null without one.
template <class T = QWidget>
T* shown(const QWidget* root, const QString& name = {}) {
    if (!root) return nullptr;
    for (T* w : root->findChildren<T*>(name))
        if (w->isVisibleTo(root)) return w;
    return nullptr;
}

// Taps the Pressable of that name inside root; false when there is none.
inline bool tap(const QObject* root, const QString& name) {
    auto* p = find<kit::Pressable>(root, name);
    if (!p) return false;
    p->tap();
    return true;
}

// Waits (at most ms) until a Pressable of that name shows inside root and taps it once;
// false when none shows in time.
inline bool tapWhenShown(const QWidget* root, const QString& name, int ms = 5000) {
    QPointer<kit::Pressable> p;
    if (!QTest::qWaitFor([&] { return (p = shown<kit::Pressable>(root, name)) != nullptr; }, ms)) return false;
    p->tap();
    return true;
}

// The text of root's text of that name (a PmText or a RunsText), shown or not; "(none)"
// without one.
inline QString textOf(const QObject* root, const QString& name) {
    if (auto* runs = find<RunsText>(root, name)) return runs->plainText();
    auto* t = find<PmText>(root, name);
    return t ? t->text() : QStringLiteral("(none)");
}

// The text of the first PmText of that name that shows with root; "(none)" without one.
inline QString shownText(const QWidget* root, const QString& name) {
    auto* t = shown<PmText>(root, name);
    return t ? t->text() : QStringLiteral("(none)");
}

// The texts of the PmTexts of that name that show with root, in the order of the tree
// (a page keeps the ones it does not show hidden).
inline QStringList texts(const QWidget* root, const QString& name) {
    QStringList out;
    if (!root) return out;
    for (auto* t : root->findChildren<PmText*>(name))
        if (t->isVisibleTo(root)) out << t->text();
    return out;
}

// The name of the widget with the keyboard focus (its class without a name); "(nothing)"
// when no widget has it.
inline QString focusName() {
    const QWidget* f = QApplication::focusWidget();
    if (!f) return QStringLiteral("(nothing)");
    return f->objectName().isEmpty() ? QString::fromLatin1(f->metaObject()->className()) : f->objectName();
}

// What the screen shows of window now, as the learner would see it (not a fresh paint).
inline QImage onScreen(QWidget* window) { return QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage(); }

// True when the toast on window's screen is an error.
inline bool errorToast(QWidget* window) {
    kit::Toast* t = kit::Toast::current(window);
    return t && t->isError();
}

// Pushes a page or a route onto nav without waiting for it to close: the pushed route's
// result is not needed.
inline QCoro::Task<void> pushOn(QPointer<Navigator> nav, QWidget* page) {
    if (nav) co_await nav->push(page);
}
inline QCoro::Task<void> pushOn(QPointer<Navigator> nav, PageRoute route) {
    if (nav) co_await nav->push(std::move(route));
}

// A page stack over an empty first page, a phone's height and width unless told; shown.
inline std::unique_ptr<Navigator> stack(int width = 420, int height = 820) {
    auto nav = std::make_unique<Navigator>(new QWidget);
    nav->resize(width, height);
    nav->show();
    return nav;
}

// A new guest on the stand-in with no fault left from the test before, and a fake speech
// engine in the registry that ends each line after speechFinishMs.
inline FakeSpeech* startGuest(TestServer& server, int speechFinishMs = 5) {
    server.startGuestSession();
    server.clearFaults();
    auto* speech = new FakeSpeech;
    speech->finishAfterMs = speechFinishMs;
    services::registry()->add(QString::fromLatin1(platform::kSpeech), speech);
    return speech;
}

// No live transcript: the speech socket leads nowhere and the stand-in gives no live
// token, so every recording goes to the stand-in's speech check.
inline void noLiveTranscript(TestServer& server) {
    Origins::setCurrent(Origins::from(server.origin(), QStringLiteral("ws://127.0.0.1:1")));
    server.fault(QStringLiteral("/api/live-token"), Json{{"status", 503}, {"body", R"({"message":"no live"})"}});
}

}  // namespace screentest
