// Today first: while the main frame's Today has not painted its first frame, the other
// tabs and their pictures wait, unless their tab is shown first; and the start's hold
// that they wait on.

#include "app/base/api.h"
#include "app/screens/frame/shell.h"
#include "app/session/state.h"
#include "app/ui/kit/image.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/start_order.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"

#include <QPointer>
#include <QTest>

#include <memory>

using namespace kit;

class TestTodayFirst : public QObject {
    Q_OBJECT
    TestServer server_;

    QStringList paths() {
        QStringList out;
        const Json log = server_.log();
        for (const Json& e : log) out << QString::fromStdString(e.value("path", std::string()));
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        // Each case starts without Today's data, as a launch does.
        try {
            harness::run(App::I().signOut());
        } catch (...) {}
        server_.startGuestSession();
        PmImage::clearCache();  // the map is fetched again
    }
    void cleanup() {
        server_.clearFaults();
        PmStart::drop();
    }

    // The hold itself: work runs once, at once when nothing is held, else at the first of
    // the widget's show and the release; never for a widget that has gone.
    void heldWorkRunsOnce_data() {
        QTest::addColumn<bool>("hold");
        QTest::addColumn<QString>("then");  // what happens next: show, release, delete
        QTest::addColumn<int>("runsAtOnce");
        QTest::addColumn<int>("runsAfter");
        QTest::newRow("nothing held") << false << "release" << 1 << 1;
        QTest::newRow("held, released") << true << "release" << 0 << 1;
        QTest::newRow("held, shown first") << true << "show" << 0 << 1;
        QTest::newRow("held, widget gone") << true << "delete" << 0 << 0;
    }
    void heldWorkRunsOnce() {
        QFETCH(bool, hold);
        QFETCH(QString, then);
        QFETCH(int, runsAtOnce);
        QFETCH(int, runsAfter);
        if (hold) PmStart::hold();
        auto w = std::make_unique<QWidget>();
        int runs = 0;
        PmStart::whenFree(w.get(), [&runs] { ++runs; });
        QCOMPARE(runs, runsAtOnce);
        QCOMPARE(PmStart::waits(w.get()), runsAtOnce == 0);
        if (then == QLatin1String("show")) {
            w->show();
            QCOMPARE(runs, 1);
            PmStart::release();  // and the release does not run it again
        } else if (then == QLatin1String("delete")) {
            w.reset();
            PmStart::release();
        } else {
            PmStart::release();
            if (w) w->show();  // a later show does not run it again
        }
        QCoreApplication::processEvents();
        QCOMPARE(runs, runsAfter);
        QVERIFY(!PmStart::held());
        if (w) QVERIFY(!PmStart::waits(w.get()));
    }

    // The frame's other tabs load after Today's reply has been painted, or at once when
    // their tab is shown first; the town's map picture waits with its tab.
    void otherTabsWaitForToday_data() {
        QTest::addColumn<QString>("openFirst");
        QTest::addColumn<QStringList>("early");
        QTest::newRow("Today only") << QString() << QStringList();
        QTest::newRow("Town shown first") << QStringLiteral("Town") << QStringList{QStringLiteral("/api/town"), QStringLiteral("/img/town_map.jpg")};
        QTest::newRow("Games shown first") << QStringLiteral("Games") << QStringList{QStringLiteral("/api/games")};
        QTest::newRow("Progress shown first") << QStringLiteral("Progress") << QStringList{QStringLiteral("/api/progress")};
    }
    void otherTabsWaitForToday() {
        QFETCH(QString, openFirst);
        QFETCH(QStringList, early);
        const QStringList later = {QStringLiteral("/api/town"), QStringLiteral("/api/games"), QStringLiteral("/api/progress"), QStringLiteral("/img/town_map.jpg")};
        // Held back well past the look below: the stand-in's log can reach this side late on a
        // busy machine, and the look must still fall before the reply.
        server_.fault(QStringLiteral("/api/home"), Json{{"delay_ms", 8000}});
        auto shell = std::make_unique<Shell>();
        shell->resize(1200, 800);
        shell->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
        if (!openFirst.isEmpty()) {
            auto* tab = shell->findChild<Pressable*>(QStringLiteral("sideTab") + openFirst);
            QVERIFY(tab);
            tab->tap();
        }
        QVERIFY(QTest::qWaitFor([&] { return paths().contains(QStringLiteral("/api/home")); }, 5000));
        QTest::qWait(700);  // Today's reply is still on its way
        QVERIFY(!App::I().home());
        const QStringList sofar = paths();
        for (const QString& path : later) QVERIFY2(sofar.contains(path) == early.contains(path), qPrintable(path));
        // Once Today has its reply and has painted it, every tab loads (a Today left hidden
        // paints nothing: the learner comes back to it).
        if (!openFirst.isEmpty()) shell->findChild<Pressable*>(QStringLiteral("sideTabToday"))->tap();
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QStringList now = paths();
                return std::all_of(later.begin(), later.end(), [&](const QString& p) { return now.contains(p); });
            },
            15000));
        QVERIFY(App::I().home());
    }
};

PM_TEST_MAIN(TestTodayFirst)
#include "tst_today_first.moc"
