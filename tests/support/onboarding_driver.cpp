/*
 * Drives the first-run flow for tests: open installs fakes, points the shared Api at the test
 * server and builds a window holding a Navigator whose first page is a Gate, then waits for the
 * gate to leave its splash. The other helpers find shown widgets by object name through shown<T>,
 * tap a Pressable only when it accepts taps, and poll with QTest::qWaitFor until a step, the tutor
 * list or the shell appears. walkTo chains these, and each tap waits for the step it leads to
 * before the next one.
 */
#include "tests/support/onboarding_driver.h"

#include "app/base/api.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "app/gate.h"
#include "app/screens/first_run/onboarding.h"
#include "app/ui/kit/choices.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_store.h"
#include "tests/support/harness.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace kit;

namespace onbtest {

bool tap(QWidget* root, const QString& name) {
    auto* p = shown<Pressable>(root, name);
    // A Pressable with no tap or with taps disabled counts as not ready, so tapWhenReady keeps
    // polling rather than failing at once.
    if (!p || !p->hasTap() || !p->tapEnabled()) return false;
    p->tap();
    return true;
}

bool tapWhenReady(QWidget* root, const QString& name, int ms) {
    // Not QTRY_VERIFY: it evaluates its condition once more after success, tapping twice.
    return QTest::qWaitFor([&] { return tap(root, name); }, ms);
}

QString toastText(QWidget* inside) {
    Toast* t = Toast::current(inside);
    return t ? t->text() : QString();
}

bool toastIsError(QWidget* inside) {
    Toast* t = Toast::current(inside);
    return t && t->isError();
}

OnboardingScreen* Flow::screen() const { return shown<OnboardingScreen>(window.get()); }

PmButton* Flow::next() const { return shown<PmButton>(window.get(), QStringLiteral("next")); }

Flow open(TestServer& server, const QString& token, QSize size) {
    platform::Registry* registry = harness::installFakes();
    // Stored before the Gate is created, so the token is already present when the gate starts.
    if (!token.isEmpty()) harness::store()->values.insert(QStringLiteral("token"), token);
    Api::I().setBase(server.origin());
    // Api is one shared instance, so its base and any config error are reset on every open.
    Api::I().setConfigError({});
    Flow app;
    app.registry = registry;
    app.window = std::make_unique<QWidget>();
    app.window->resize(size);
    auto* layout = new QVBoxLayout(app.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // As the app's root: a window-wide page stack whose first page is the gate.
    app.gate = new Gate;
    app.root = new Navigator(app.gate, app.window.get());
    app.root->setObjectName(QStringLiteral("rootNavigator"));
    layout->addWidget(app.root);
    app.window->show();
    // On timeout the flow is still returned, leaving the test's own waits to fail.
    if (!QTest::qWaitFor([&] { return app.gate->showing() == Gate::Showing::Onboarding || app.gate->showing() == Gate::Showing::Shell; }, 10000))
        qWarning("the gate did not get past its splash");
    return app;
}

bool Flow::back() const { return root->handleBack(); }

bool Flow::sheetOpen() const { return root->depth() > 1; }

bool waitForStep(const Flow& app, int step) {
    return QTest::qWaitFor([&] { return app.screen() && app.screen()->step() == step; }, 5000);
}

bool waitForTutors(const Flow& app) {
    return QTest::qWaitFor([&] { return app.screen() && app.screen()->voices()->list().has_value(); }, 5000);
}

bool waitForShell(const Flow& app) {
    if (QTest::qWaitFor([&] { return app.gate->showing() == Gate::Showing::Shell; }, 20000)) return true;
    // What it stopped at: the step, a save still under way, a toast.
    static const char* const kShowing[] = {"the splash", "the error page", "onboarding", "the shell"};
    const OnboardingScreen* s = app.screen();
    qWarning("no shell after 20 s: the gate shows %s; %s; toast: \"%s\"", kShowing[int(app.gate->showing())],
             s ? qPrintable(QStringLiteral("step %1%2").arg(s->step()).arg(s->finishing() ? QStringLiteral(", the profile still saving") : QString()))
               : "no onboarding screen",
             qPrintable(toastText(app.window.get())));
    return false;
}

bool walkTo(const Flow& app, int step, const QString& name) {
    QWidget* w = app.window.get();
    // Each stage returns as soon as the asked step is reached; a tap or wait that fails stops the
    // walk with false.
    if (!tapWhenReady(w, QStringLiteral("commencer")) || !waitForStep(app, 1)) return false;
    if (step == 1) return true;
    auto* field = shown<QLineEdit>(w, QStringLiteral("nameField"));
    if (!field) return false;
    field->setText(name);
    if (!tapWhenReady(w, QStringLiteral("next")) || !waitForStep(app, 2)) return false;
    if (step == 2) return waitForTutors(app);
    // The bottom button names the tutor once the list is in.
    if (!tapWhenReady(w, QStringLiteral("next")) || !waitForStep(app, 3)) return false;
    if (step == 3) return true;
    if (!tapWhenReady(w, QStringLiteral("next")) || !waitForStep(app, 4)) return false;
    if (step == 4) return true;
    // Step 5 comes from the "startFromZero" choice instead of "next", and any step above 4 ends
    // here.
    return tapWhenReady(w, QStringLiteral("startFromZero")) && waitForStep(app, 5);
}

}  // namespace onbtest
