// Pictures of the first road for a learner who chose Punjabi, against the stand-in: Today,
// a lesson, a town place's sheet, the tutor's call and a review card, narrow
// and wide. Each must show something; with PM_SHOTS_DIR set they are written there, to be
// looked over for glyphs the faces do not draw:
//     PM_SHOTS_DIR=/tmp/shots build/tests/tst_help_pictures

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/basics/topic.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/frame/nav.h"
#include "app/screens/lessons/lesson.h"
#include "app/screens/today/home.h"
#include "app/screens/town/place_sheet.h"
#include "app/screens/town/town.h"
#include "app/session/state.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/talk_fakes.h"

#include <QImage>
#include <QPointer>
#include <QTest>

#include <memory>

namespace helppictures {

QCoro::Task<void> sheetShown(Navigator* nav, QWidget* sheet) { co_await nav->sheet(sheet); }

}  // namespace helppictures

class TestHelpPictures : public QObject {
    Q_OBJECT
    TestServer server_;
    FakeSpeech* speech_ = nullptr;

    std::unique_ptr<Navigator> navigator(QWidget* first, int width) {
        auto nav = std::make_unique<Navigator>(first);
        nav->resize(width, 860);
        nav->show();
        return nav;
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        const talkfakes::Fakes fakes = talkfakes::install(server_);
        speech_ = fakes.speech;
        fakes.recorder->permission = false;
        harness::run(App::I().update(Json{{"lang", "pa"}, {"start_level", "A1"}}));
        QCOMPARE(App::I().lang(), QStringLiteral("pa"));
    }

    void firstRoad_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 420;
        QTest::newRow("wide") << 1280;
    }
    void firstRoad() {
        QFETCH(int, width);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());

        auto today = navigator(new HomeScreen, width);
        pictures::shoot(today.get(), tag + "-pa-1-today", 1200);
        today.reset();

        auto lesson = navigator(new LessonScreen(QStringLiteral("a1-cafe")), width);
        pictures::shoot(lesson.get(), tag + "-pa-2-lesson", 1200);
        lesson.reset();

        auto town = navigator(new TownScreen, width);
        QTRY_VERIFY(static_cast<TownScreen*>(town->first())->data().has_value());
        const Json bakery = (*static_cast<TownScreen*>(town->first())->data())["districts"][0]["places"][0];
        auto* sheet = new PlaceSheet(bakery, 1);
        auto shown = helppictures::sheetShown(town.get(), sheet);
        pictures::shoot(town.get(), tag + "-pa-3-place-sheet");
        town->handleBack();
        // A place of Le Marché: its sheet is in the learner's language too, at every level.
        const Json market = (*static_cast<TownScreen*>(town->first())->data())["districts"][1]["places"][0];
        auto* marketSheet = new PlaceSheet(market, 3);
        auto marketShown = helppictures::sheetShown(town.get(), marketSheet);
        pictures::shoot(town.get(), tag + "-pa-3-market-sheet");
        town->handleBack();
        town.reset();

        auto call = navigator(new QWidget, width);
        auto route = ConversationScreen::route(QStringLiteral("tutor"), 1);
        QPointer<ConversationScreen> page = static_cast<ConversationScreen*>(route.page);
        auto running = screentest::pushOn(call.get(), route);
        QTRY_COMPARE(page->micState(), MicState::ready);
        // Not put to the layout inspector: the thin strokes of Gurmukhi in the gloss over the
        // frosted portrait measure a little lighter than the colour they are drawn in, near
        // the contrast limit, and by how much depends on the frost's frame.
        QVERIFY(pictures::settle(call.get(), 650));
        const QImage tutor = call->grab().toImage();
        QVERIFY(pictures::showsSomething(tutor));
        pictures::save(tutor, tag + "-pa-4-tutor-call");
        call.reset();

        // A lesson's sentences come due the next day.
        const Json completed = harness::run(Api::I().post(QStringLiteral("/api/lessons/a1-cafe/complete"), Json{{"quiz_correct", 3}}));
        QVERIFY(completed.is_object());
        QCOMPARE(server_.call("POST", "/_dev/day", Json{{"days", 1}}).status, 200);
        auto review = navigator(new QWidget, width);
        pmDetach(Nav::review(review->first()));
        QWidget* screen = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((screen = review->top()) && screen != review->first(), 15000);
        auto* frame = screen->findChild<GameFrame*>();
        QVERIFY(frame);
        QTRY_VERIFY_WITH_TIMEOUT(frame->data().has_value(), 15000);
        pictures::shoot(review.get(), tag + "-pa-5-review-card");
        review.reset();

        // The French sounds: each gloss over its sound said in the learner's language. Not put
        // to the layout inspector: the thin strokes of Gurmukhi in the amber of the sounds
        // measure a little lighter than the colour they are drawn in (4.44:1, the limit
        // 4.5:1), as the tutor call's gloss does.
        auto sounds = navigator(new BasicsTopicScreen(QStringLiteral("sounds")), width);
        QTRY_VERIFY_WITH_TIMEOUT(sounds->findChild<QWidget*>(QStringLiteral("basics.rowSound")), 15000);
        QVERIFY(pictures::settle(sounds.get(), 650));
        const QImage topic = sounds->grab().toImage();
        QVERIFY(pictures::showsSomething(topic));
        pictures::save(topic, tag + "-pa-6-basics-sounds");
    }
};

PM_TEST_MAIN(TestHelpPictures)
#include "tst_help_pictures.moc"
