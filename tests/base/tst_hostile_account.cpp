// Hostile replies on the loads of the account areas and the town: the town map, progress,
// the class page and the reminder schedule. Each screen is opened as the learner opens it,
// against every shape of its route's real reply.

#include "app/screens/classes/classes.h"
#include "app/screens/progress/progress.h"
#include "app/screens/settings/schedule.h"
#include "app/screens/town/town.h"
#include "tests/games/game_driver.h"
#include "tests/support/hostile.h"

#include <QTest>

#include <limits>

using hostile::Left;
using hostile::LoadRoute;

namespace {

// Town and progress hold their own loaders.
template <class Screen>
Left ownLeft(QWidget* root) {
    auto* screen = root->findChild<Screen*>();
    if (!screen) return Left::Loading;
    if (screen->data()) return screen->data()->empty() ? Left::Empty : Left::Done;
    return screen->error() ? Left::Error : Left::Loading;
}

const std::vector<LoadRoute>& routes() {
    static const std::vector<LoadRoute> all = {
        {"town", "/api/town", [] { return new TownScreen; }, ownLeft<TownScreen>},
        // A reply that is not a map is a failed load here.
        {"progress", "/api/progress", [] { return new ProgressScreen; }, ownLeft<ProgressScreen>, Left::Error},
        {"class", "/api/class", [] { return new ClassScreen; }, hostile::frameLeft},
        {"schedule", "/api/schedule", [] { return new ScheduleScreen; }, hostile::frameLeft},
    };
    return all;
}

}  // namespace

class TestHostileAccount : public QObject {
    Q_OBJECT
    TestServer server_;

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { gametest::startSession(server_); }

    void loads_data() { hostile::loadRows(routes()); }
    // Progress reads its figures through the readers: past the 64-bit range they are 0.
    void progressNumbers_data() {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<qint64>("whole");
        QTest::addColumn<qint64>("percent");
        QTest::newRow("1e308") << QByteArray("1e308") << qint64(0) << qint64(0);
        QTest::newRow("-1e308") << QByteArray("-1e308") << qint64(0) << qint64(0);
        QTest::newRow("2^64") << QByteArray("18446744073709551616") << qint64(0) << qint64(0);
        QTest::newRow("-2^63") << QByteArray("-9223372036854775808") << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::min();
        QTest::newRow("2^63-1") << QByteArray("9223372036854775807") << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max();
        QTest::newRow("-2.5") << QByteArray("-2.5") << qint64(-2) << qint64(-3);
        QTest::newRow("text") << QByteArray("\"7\"") << qint64(0) << qint64(0);
    }
    void progressNumbers() {
        QFETCH(QByteArray, number);
        QFETCH(qint64, whole);
        QFETCH(qint64, percent);
        const Json v = Json::parse(number.toStdString());
        QCOMPARE(ProgressScreen::whole(v), whole);
        QCOMPARE(ProgressScreen::percentOf(v), percent);
    }

    void loads() {
        QFETCH(int, route);
        QFETCH(QString, shape);
        hostile::checkLoad(server_, routes()[size_t(route)], shape);
    }
};

PM_TEST_MAIN(TestHostileAccount)
#include "tst_hostile_account.moc"
