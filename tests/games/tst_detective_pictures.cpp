// Pictures of the detective against the stand-in's cases: the list, a case page (top and
// scrolled to its suspects), the accusation sheet (and while accusing), and both
// verdicts, and the interview a suspect's button opens. Each picture must show something; with PM_SHOTS_DIR set they are written
// there as PNG files:
//     PM_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=offscreen build/tests/tst_detective_pictures

#include "app/screens/games/detective/accuse_sheet.h"
#include "app/screens/games/detective/detective.h"
#include "app/ui/kit/card.h"
#include "tests/games/game_driver.h"
#include "tests/support/road.h"
#include "tests/support/pictures.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace gametest;

// No test here calls fault() for the cases list, so the pictures show the server's default cases,
// c1 and c2 among them.
class TestDetectivePictures : public QObject {
    Q_OBJECT
    TestServer server_;
    Fakes fakes_;
    std::unique_ptr<Navigator> nav_;

    // 900 ms by default; shorter waits catch a spinner or the sheet mid-state, longer ones let
    // verdict animations finish.
    void shoot(QWidget* w, const QString& name, int settleMs = 900) {  // entrances and glosses have arrived
        pictures::shoot(w, QStringLiteral("detective-") + name, settleMs);
    }
    Detective* open(QSize size = {420, 860}) {
        nav_ = show(new QWidget, size);
        return road::openGame<Detective>(*nav_, QStringLiteral("detective"), QStringLiteral("detective"));
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { fakes_ = startSession(server_); }
    void cleanup() { nav_.reset(); }

    void pages_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 420;
        QTest::newRow("wide") << 1200;
    }
    void pages() {
        QFETCH(int, width);
        // Widths above 1000 get a "-wide" suffix, so both layouts' pictures sit side by side.
        const QString suffix = width > 1000 ? QStringLiteral("-wide") : QString();
        auto* d = open({width, 860});
        QVERIFY(d);
        shoot(nav_.get(), QStringLiteral("list") + suffix);
        d->open(QStringLiteral("c2"));
        shoot(nav_.get(), QStringLiteral("case") + suffix);
        d->hearBriefing();
        // 300 ms catches the briefing spinner while the speech runs; finish() then ends it before
        // scrolling.
        shoot(nav_.get(), QStringLiteral("case-briefing") + suffix, 300);
        fakes_.speech->finish();
        // Scrolling to the bottom brings the suspects into view; without a visible scroll area the
        // picture is taken as it stands.
        if (auto* scroll = shown<QScrollArea>(d)) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        shoot(nav_.get(), QStringLiteral("case-suspects") + suffix, 300);
        d->showSheet(true);
        shoot(nav_.get(), QStringLiteral("sheet") + suffix);
        // "hang" leaves the accusation unanswered, so the sheet is shot while it is still
        // accusing.
        server_.fault(QStringLiteral("/api/games/detective/accuse"), Json{{"hang", true}});
        d->sheet()->card(1)->tap();
        shoot(nav_.get(), QStringLiteral("sheet-accusing") + suffix, 300);
    }

    void verdicts_data() {
        QTest::addColumn<int>("suspect");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        // Accusing 2 in case c2 gives the right verdict and 0 the wrong one, as the row names say.
        QTest::newRow("right") << 2 << "verdict-right" << 420;
        QTest::newRow("wrong") << 0 << "verdict-wrong" << 420;
        QTest::newRow("right-wide") << 2 << "verdict-right-wide" << 1200;
        QTest::newRow("wrong-wide") << 0 << "verdict-wrong-wide" << 1200;
    }
    void verdicts() {
        QFETCH(int, suspect);
        QFETCH(QString, name);
        QFETCH(int, width);
        auto* d = open({width, 860});
        QVERIFY(d);
        d->open(QStringLiteral("c2"));
        d->showSheet(true);
        d->accuse(suspect);
        QVERIFY(QTest::qWaitFor([&] { return d->page() == Detective::Page::verdict; }, 3000));
        // 1600 ms lets the verdict's entrance and the XP count-up settle before the shot.
        shoot(nav_.get(), name, 1600);
    }

    // The interview the case page opens, as the learner first sees it.
    void interview_data() { pages_data(); }
    void interview() {
        QFETCH(int, width);
        // Any speech the interview starts ends by itself after 30 ms.
        fakes_.speech->finishAfterMs = 30;
        auto* d = open({width, 860});
        QVERIFY(d);
        d->open(QStringLiteral("c1"));
        d->question(2);
        // Waits until the conversation is on top and the navigator has stopped animating, so the
        // picture is not caught mid-slide.
        QVERIFY(QTest::qWaitFor([&] { return nav_->depth() == 3 && !nav_->isAnimating(); }, 5000));
        shoot(nav_.get(), QStringLiteral("interview") + (width > 1000 ? QStringLiteral("-wide") : QString()), 1500);
    }
};

PM_TEST_MAIN(TestDetectivePictures)
#include "tst_detective_pictures.moc"
