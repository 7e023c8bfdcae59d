#pragma once
// Opens the settings page on a page stack for a learner of the stand-in server, with a
// speech engine that records what it was asked.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/base/services.h"
#include "app/screens/settings/settings.h"
#include "app/session/state.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_speech.h"
#include "tests/support/fake_store.h"
#include "tests/support/harness.h"
#include "tests/support/onboarding_driver.h"
#include "tests/support/screen_fixture.h"

#include <QTest>

#include <memory>

namespace settingstest {

using onbtest::shown;
using onbtest::tap;
using onbtest::tapWhenReady;

struct Page {
    std::unique_ptr<Navigator> nav;
    QPointer<SettingsScreen> screen;
    FakeSpeech* speech = nullptr;
    QString toast() const { return screen ? onbtest::toastText(screen) : QString(); }
    bool toastIsError() const { return screen && onbtest::toastIsError(screen); }
};

// True once the screen is open and not saving or loading.
inline bool idle(const Page& p) { return p.screen && !p.screen->busy(); }

// A session as a learner with these record members (a guest unless an e-mail is given).
inline void signIn(TestServer& server, Json user, bool guest = true, const QString& email = {}) {
    server.reset();
    Json spec = Json::object();
    spec["user"] = std::move(user);
    spec["guest"] = guest;
    if (!email.isEmpty()) {
        spec["email"] = ss(email);
        spec["password"] = "motdepasse";
    }
    const Json made = server.makeAccount(spec);
    harness::installFakes();
    harness::store()->values.insert(QStringLiteral("token"), str(made["token"]));
    Api::I().setBase(server.origin());
    harness::run(App::I().start());
    server.clearLog();
}

using screentest::pushOn;
using screentest::texts;

inline Page openSettings() {
    Page p;
    p.speech = new FakeSpeech(services::registry());
    p.speech->finishAfterMs = 0;
    services::registry()->add(QString::fromLatin1(platform::kSpeech), p.speech);
    p.nav = std::make_unique<Navigator>(new QWidget);
    p.nav->resize(440, 1400);
    p.nav->show();
    p.screen = new SettingsScreen;
    pmDetach(pushOn(p.nav.get(), p.screen));
    return p;
}

// The PUT /api/me bodies the server received.
inline std::vector<Json> puts(TestServer& server) {
    std::vector<Json> out;
    for (const Json& r : server.requests(QStringLiteral("/api/me"), QStringLiteral("PUT"))) out.push_back(r["body"]);
    return out;
}

}  // namespace settingstest
