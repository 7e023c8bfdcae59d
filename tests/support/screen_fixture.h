#pragma once
// What the screen suites share: finders by object name, a phone-sized page stack to open
// a screen in, and a fresh guest session on the stand-in with a fake speech engine.
//
//     void initTestCase() { QVERIFY(server_.start()); }
//     void init() { speech_ = screentest::startGuest(server_); }
//     ...
//     nav_ = screentest::stack();
//     pmDetach(Nav::verbs(nav_->first()));

#include "app/base/origins.h"
#include "app/base/services.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/navigator.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_speech.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace screentest {

// The first child of root of that type and name, shown or not; null without one.
template <class T = QWidget>
T* find(const QObject* root, const QString& name) {
    return root ? root->findChild<T*>(name) : nullptr;
}

// Taps the Pressable of that name inside root; false when there is none.
inline bool tap(const QObject* root, const QString& name) {
    auto* p = find<kit::Pressable>(root, name);
    if (!p) return false;
    p->tap();
    return true;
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
