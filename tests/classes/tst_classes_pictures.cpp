// Renders the class page as a learner, as a learner in the demo class, and as the demo
// teacher with students. With PM_SHOTS_DIR set, the pictures are written there:
//     PM_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=offscreen build/tests/tst_classes_pictures

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/classes/classes.h"
#include "app/session/state.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_store.h"
#include "tests/support/harness.h"
#include "tests/support/onboarding_driver.h"
#include "tests/support/pictures.h"
#include "tests/support/screen_fixture.h"

#include <QTest>

#include <memory>

using screentest::pushOn;

// Captures the class page three ways at each of two widths with pictures::shoot. Each row resets
// the server and makes a named guest. It opens the page with a partly typed code and captures it.
// Then it joins the class directly through the server, reopens the page and captures the joined
// view. Last, it signs in as the seeded teacher and captures a taller, 1900-pixel page with that
// teacher's students. open() installs the fakes, stores the token and starts the app before
// pushing a ClassScreen, so every capture starts the app afresh. Widths of 1000 or more add a
// -wide suffix to the names.
class TestClassesPictures : public QObject {
    Q_OBJECT
    TestServer server_;

    void shoot(QWidget* w, const QString& name) { pictures::shoot(w, name, 900); }

    std::unique_ptr<Navigator> open(const QString& token, int width, int height) {
        harness::installFakes();
        harness::store()->values.insert(QStringLiteral("token"), token);
        Api::I().setBase(server_.origin());
        harness::run(App::I().start());
        auto nav = std::make_unique<Navigator>(new QWidget);
        nav->resize(width, height);
        nav->show();
        pmDetach(pushOn(nav.get(), new ClassScreen));
        (void)QTest::qWaitFor([&] { return onbtest::shown<ClassBody>(nav.get()) != nullptr; }, 5000);
        return nav;
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    void pages_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 430;
        QTest::newRow("wide") << 1200;
    }
    void pages() {
        QFETCH(int, width);
        const QString wide = width >= 1000 ? QStringLiteral("-wide") : QString();
        server_.reset();
        const QString guest = server_.accountToken(Json{{"name", "Ana"}, {"start_level", "A2"}}, true);
        auto nav = open(guest, width, 900);
        QVERIFY(onbtest::shown<ClassBody>(nav.get()));
        onbtest::shown<ClassBody>(nav.get())->codeField()->setText(QStringLiteral("MTL4"));
        shoot(nav.get(), "class-learner" + wide);
        QCOMPARE(server_.call("POST", "/api/class/join", Json{{"code", "MTL4RB"}}, guest).status, 200);
        nav = open(guest, width, 900);
        shoot(nav.get(), "class-joined" + wide);
        nav = open(server_.logIn(QStringLiteral("demo@parlemontier.test"), QStringLiteral("bonjour-demo")), width, 1900);
        shoot(nav.get(), "class-teacher" + wide);
    }
};

PM_TEST_MAIN(TestClassesPictures)
#include "tst_classes_pictures.moc"
