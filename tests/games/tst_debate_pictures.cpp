// Pictures of the debate arena: the stand-in's list (phone and wide) and the empty list.
// Each picture must show something; with PM_SHOTS_DIR set they are written there:
//     PM_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=offscreen build/tests/tst_debate_pictures

#include "app/screens/games/debate/debate.h"
#include "app/screens/games/registry.h"
#include "tests/games/game_driver.h"
#include "tests/support/pictures.h"

using namespace gametest;

// Each row opens the debate game in a fresh navigator of the row's width and 860 pixels high,
// waits for its list, then takes one picture named after the row's data tag.
class TestDebatePictures : public QObject {
    Q_OBJECT
    TestServer server_;
    Fakes fakes_;
    // Replaced by every open() and reset in cleanup(), so each row starts from a new window.
    std::unique_ptr<Navigator> nav_;

    void shoot(QWidget* w, const QString& name) { pictures::shoot(w, QStringLiteral("debate-") + name, 900); }
    // Pushes the debate game screen and reports whether a DebateList named "debates" appears
    // within ten seconds; the push result is discarded.
    bool open(QSize size) {
        nav_ = show(new QWidget, size);
        [[maybe_unused]] auto t = nav_->push(gameScreen(QStringLiteral("debate")));
        return QTest::qWaitFor([&] { return nav_->findChild<DebateList*>(QStringLiteral("debates")) != nullptr; }, 10000);
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { fakes_ = startSession(server_); }
    void cleanup() { nav_.reset(); }

    void list_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("empty");
        QTest::newRow("list") << 420 << false;
        QTest::newRow("list-wide") << 1200 << false;
        QTest::newRow("empty") << 420 << true;
        QTest::newRow("empty-wide") << 1200 << true;
    }
    void list() {
        QFETCH(int, width);
        QFETCH(bool, empty);
        // The empty rows make GET on the debates endpoint answer 200 with an empty "debates"
        // array, so the list is shot with nothing in it.
        if (empty) server_.fault(QStringLiteral("/api/games/debates"), Json{{"status", 200}, {"body", Json{{"debates", Json::array()}}.dump()}, {"method", "GET"}});
        QVERIFY(open({width, 860}));
        shoot(nav_.get(), QString::fromLatin1(QTest::currentDataTag()));
    }
};

PM_TEST_MAIN(TestDebatePictures)
#include "tst_debate_pictures.moc"
