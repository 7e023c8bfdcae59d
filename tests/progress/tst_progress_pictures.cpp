// Renders the Progress tab with an empty reply and with the demo account's history,
// narrow and wide. With PM_SHOTS_DIR set, the pictures are written there as PNG files:
//     PM_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=offscreen build/tests/tst_progress_pictures

#include "app/base/api.h"
#include "app/screens/progress/progress.h"
#include "app/session/state.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_store.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"

#include <QTest>

#include <memory>

// Each row renders two pages at the row's width: first a screen whose progress reply is an empty
// object, then the demo account's screen. The picture names end with the row's tag, so the narrow
// and wide pictures stay apart.
class TestProgressPictures : public QObject {
    Q_OBJECT
    TestServer server_;

    // After the entrances and the counters.
    void shoot(QWidget* w, const QString& name) { pictures::shoot(w, name, 1600); }

    // The order matters: the fakes are installed first, then the token is put in the fake store,
    // then the API base is pointed at the test server, and only then does the app start, so the
    // start sees this token against this server.
    void session(const QString& token) {
        harness::installFakes();
        harness::store()->values.insert(QStringLiteral("token"), token);
        Api::I().setBase(server_.origin());
        harness::run(App::I().start());
    }

private slots:
    // Every row talks to this one server, so a server that fails to start ends the whole test case
    // at once.
    void initTestCase() { QVERIFY(server_.start()); }

    // The width is in pixels and is used for both pages of the row.
    void pages_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 420;
        QTest::newRow("wide") << 1200;
    }
    void pages() {
        QFETCH(int, width);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // Resetting the server gives each row a fresh account, so the second row does not see the
        // first row's data.
        server_.reset();
        session(server_.accountToken(Json{{"target_nclc", 7}}, true));
        // This fault answers a single GET with `{}`, so only the empty screen below gets it and
        // the demo screen later gets the server's own reply.
        server_.fault("/api/progress", Json{{"method", "GET"}, {"status", 200}, {"times", 1}, {"body", "{}"}});
        auto* empty = new ProgressScreen;
        auto nav = std::make_unique<Navigator>(empty);
        nav->resize(width, 2100);
        nav->show();
        // The picture is taken only once the screen holds a reply; without this wait it could show
        // the page before the load.
        QTRY_VERIFY(empty->data());
        shoot(nav.get(), "progress-empty-" + tag);
        // Starting a new session swaps the token for the demo login before the second screen is
        // made.
        session(server_.logIn(QStringLiteral("demo@parlemontier.test"), QStringLiteral("bonjour-demo")));
        auto* demo = new ProgressScreen;
        auto nav2 = std::make_unique<Navigator>(demo);
        nav2->resize(width, 2300);
        nav2->show();
        QTRY_VERIFY(demo->data());
        shoot(nav2.get(), "progress-demo-" + tag);
    }
};

PM_TEST_MAIN(TestProgressPictures)
#include "tst_progress_pictures.moc"
