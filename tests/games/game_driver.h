#pragma once
// What the game suites share: fakes for the voice, a page stack to show a play area
// in, the stand-in's result posts, and finders for what is on screen.

#include "app/base/api.h"
#include "app/base/services.h"
#include "app/screens/activity/result.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"

#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace gametest {

struct Fakes {
    FakeSpeech* speech = nullptr;
    FakePlayers* players = nullptr;
};

// A guest session on the stand-in with a fake speech engine and fake players.
inline Fakes startSession(TestServer& server) {
    server.startGuestSession();
    server.clearFaults();
    Fakes f;
    f.speech = new FakeSpeech;
    f.players = new FakePlayers;
    platform::Registry* registry = services::registry();
    registry->add(QString::fromLatin1(platform::kSpeech), f.speech);
    registry->add(QString::fromLatin1(platform::kPlayer), f.players);
    return f;
}

// A phone-sized page stack showing page.
inline std::unique_ptr<Navigator> show(QWidget* page, QSize size = {420, 820}) {
    auto nav = std::make_unique<Navigator>(page);
    nav->resize(size);
    nav->show();
    return nav;
}

template <class T = QWidget>
T* shown(QWidget* root, const QString& name = {}) {
    if (!root) return nullptr;
    for (T* w : root->findChildren<T*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

inline bool tapNow(QWidget* root, const QString& name) {
    auto* p = shown<kit::Pressable>(root, name);
    if (!p || !p->hasTap() || !p->tapEnabled()) return false;
    p->tap();
    return true;
}

// Waits (briefly) until the Pressable is shown and takes taps, then taps it once. Not
// QTRY_VERIFY: it evaluates its condition once more after success.
inline bool tap(QWidget* root, const QString& name, int ms = 1000) {
    return QTest::qWaitFor([&] { return tapNow(root, name); }, ms);
}

inline QString textOf(QWidget* root, const QString& name) {
    auto* t = shown<PmText>(root, name);
    return t ? t->text() : QStringLiteral("(none)");
}

inline QString chipText(QWidget* root, const QString& name) {
    auto* c = shown<kit::GmChip>(root, name);
    return c ? c->text() : QStringLiteral("(none)");
}

// The scores posted to the result route for a game.
inline std::vector<qint64> posted(TestServer& server, const std::string& game) {
    std::vector<qint64> out;
    for (const Json& e : server.requests(QStringLiteral("/api/games/result"), QStringLiteral("POST")))
        if (e["body"].value("game", std::string()) == game) out.push_back(e["body"].value("score", qint64(-1)));
    return out;
}

// The value of the result row with that label.
inline QString rowValue(QWidget* root, const QString& label) {
    for (kit::ResultRow* r : root->findChildren<kit::ResultRow*>())
        if (r->label() == label) return r->valueText();
    return QStringLiteral("(none)");
}

inline QString resultEmoji(QWidget* root) { return textOf(root, QStringLiteral("resultEmoji")); }

}  // namespace gametest
