// Renders the basics, narrow and wide: the hub, explore as tiles and as rows, say it, the
// quiz after a wrong pick, the three tools and the result page, and checks that each
// picture shows something. With PM_SHOTS_DIR set, they are written there as PNG files:
//     PM_SHOTS_DIR=/tmp/shots build/tests/tst_basics_pictures

#include "app/base/async.h"
#include "app/base/services.h"
#include "app/screens/basics/hub.h"
#include "app/screens/basics/logic.h"
#include "app/screens/basics/practice.h"
#include "app/screens/basics/topic.h"
#include "app/screens/frame/nav.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/draws.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/navigator.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_speech.h"
#include "tests/support/pictures.h"
#include "tests/support/screen_fixture.h"

#include <QTest>

#include <memory>

using namespace kit;

using screentest::find;

class TestBasicsPictures : public QObject {
    Q_OBJECT
    TestServer server_;
    // The stack under test is rebuilt for each width and released in cleanup before the seed and
    // clock are reset.
    std::unique_ptr<Navigator> nav_;

    void shoot(const QString& name) { pictures::shoot(nav_.get(), name); }
    // Opens the topic with this id from the stack's first screen and waits up to 10 s for its
    // "basics.topic" child. The screen on top is returned even if that wait runs out.
    QWidget* topic(const QString& id) {
        pmDetach(Nav::basic(nav_->first(), id));
        QWidget* s = nav_->top();
        (void)QTest::qWaitFor([&] { return find(s, QStringLiteral("basics.topic")) != nullptr; }, 10000);
        return s;
    }
    // Taps tab i when it exists (in the shots below, 1 is say, 2 the quiz and 3 a tool), then lets
    // 50 ms pass so it can appear.
    void tab(QWidget* s, int i) {
        if (auto* t = find<Pressable>(s, QStringLiteral("basics.tab.%1").arg(i))) t->tap();
        QTest::qWait(50);
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        screentest::startGuest(server_);
        services::registry()->add(QString::fromLatin1(platform::kPlayer), new FakePlayers);
        // A fixed seed and a fixed current moment keep the drawn quiz, the calendar and the clock
        // the same in every run.
        pmSetRandomSeedForTests(4);
        basics::setNowForTests(QDateTime(QDate(2026, 9, 8), QTime(14, 37)));
    }
    void cleanup() {
        nav_.reset();
        pmSetRandomSeedForTests(std::nullopt);
        basics::setNowForTests(std::nullopt);
    }

    void everyScreen_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 420;
        QTest::newRow("wide") << 1280;
    }
    void everyScreen() {
        QFETCH(int, width);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()) + QLatin1Char('-');
        nav_ = screentest::stack(width);
        pmDetach(Nav::basics(nav_->first()));
        (void)QTest::qWaitFor([&] { return find(nav_->top(), QStringLiteral("basics.hub")) != nullptr; }, 10000);
        shoot(tag + "hub");

        QWidget* s = topic(QStringLiteral("alphabet"));
        shoot(tag + "explore-tiles");
        nav_->pop();
        s = topic(QStringLiteral("greetings"));
        shoot(tag + "explore-rows");
        tab(s, 1);
        shoot(tag + "say");
        tab(s, 2);
        auto* quiz = find<basics::QuizRound>(s, QStringLiteral("basics.quiz"));
        QVERIFY(quiz);
        // The first option that is not the right item is chosen, so the shot shows a wrong pick.
        const auto& q = quiz->questions()[0];
        for (int c : q.opts)
            if (c != q.i) {
                quiz->choose(c);
                break;
            }
        shoot(tag + "quiz-wrong");
        for (int k = 0; k < quiz->questions().size(); ++k) {
            // The first question is already answered, so picked() skips it there; every later
            // question gets its right item before Next is tapped.
            if (!quiz->picked()) quiz->choose(quiz->questions()[k].i);
            find<PmButton>(quiz, QStringLiteral("basics.quizNext"))->tap();
        }
        (void)QTest::qWaitFor([&] { return find(s, QStringLiteral("basics.resultPage")) != nullptr; }, 5000);
        shoot(tag + "result");
        nav_->pop();
        s = topic(QStringLiteral("numbers_big"));
        tab(s, 3);
        shoot(tag + "tool-numbers");
        nav_->pop();
        s = topic(QStringLiteral("time"));
        tab(s, 3);
        shoot(tag + "tool-clock");
        nav_->pop();
        s = topic(QStringLiteral("months"));
        tab(s, 3);
        shoot(tag + "tool-calendar");
    }
};

PM_TEST_MAIN(TestBasicsPictures)
#include "tst_basics_pictures.moc"
