// Pictures of review and of the notebook, narrow and wide: a card before and after the
// French is shown, the summary, the empty state, the notebook filtered, its practice and its empty
// card. Each must show something; with PM_SHOTS_DIR set they are written there as PNG:
//     PM_SHOTS_DIR=/tmp/shots build/tests/tst_review_pictures

#include "app/base/async.h"
#include "app/base/origins.h"
#include "app/base/services.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/say_practice.h"
#include "app/screens/frame/nav.h"
#include "app/screens/notebook/notebook.h"
#include "app/screens/review/review.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/navigator.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"
#include "tests/support/screen_fixture.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>

using namespace kit;

using screentest::find;
using screentest::shown;

class TestReviewPictures : public QObject {
    Q_OBJECT
    TestServer server_;
    std::unique_ptr<Navigator> nav_;

    void shoot(const QString& name) { pictures::shoot(nav_.get(), name); }

    // Opens a screen through its Nav entry on a fresh stack; its loaded page, or null.
    QWidget* open(int width, const std::function<QCoro::Task<void>(QWidget*)>& entry) {
        // Each call replaces the Navigator, which destroys the previous one, so a page pointer
        // returned by an earlier call is not used after the next call. The window is 820 high and
        // as wide as the row's width.
        nav_ = std::make_unique<Navigator>(new QWidget);
        nav_->resize(width, 820);
        nav_->show();
        // The entry coroutine is started without being awaited. The new screen is read from top()
        // straight after, without any wait, and only its data load is waited for below.
        pmDetach(entry(nav_->first()));
        QWidget* screen = nav_->top();
        auto* frame = screen ? screen->findChild<GameFrame*>() : nullptr;
        // Yields null, which the callers' QVERIFY turns into a failure, when the top screen has no
        // GameFrame or its data is still absent after 10 s.
        if (!frame || !QTest::qWaitFor([&] { return frame->data().has_value(); }, 10000)) return nullptr;
        return screen;
    }

private slots:
    // The server is started once; each data row then opens a new guest session against it in
    // init().
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        server_.startGuestSession();
        auto* registry = services::registry();
        // Fakes are registered for every row. The recorder refuses permission and fails both
        // streaming and file capture, so the microphone taps below run with no recording, and the
        // test then expects sayPractice.knew to appear.
        registry->add(QString::fromLatin1(platform::kSpeech), new FakeSpeech);
        auto* recorder = new FakeRecorder;
        recorder->permission = false;
        recorder->streamOk = false;
        recorder->fileOk = false;
        registry->add(QString::fromLatin1(platform::kRecorder), recorder);
        registry->add(QString::fromLatin1(platform::kPlayer), new FakePlayers);
    }
    // Dropping the Navigator after each row leaves no screens from the narrow row behind when the
    // wide row starts.
    void cleanup() { nav_.reset(); }

    void pictures_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 420;
        QTest::newRow("wide") << 1280;
    }
    void pictures() {
        QFETCH(int, width);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // Two cards, one with a lesson item id and one with a mistake item id. Total 12 is larger
        // than the two items given, so the counts shown differ from the number of cards.
        Json items = Json::array();
        items.push_back(
            Json{{"item", Json{{"id", "lesson/a1-cafe/1"}}}, {"meaning", "I would like a croissant."}, {"fr", "Je voudrais un croissant."}, {"source", "Au café"}});
        items.push_back(Json{{"item", Json{{"id", "mistake/m2"}}}, {"meaning", "I have a headache."}, {"fr", "J'ai mal à la tête."}, {"source", "At the pharmacy"}});
        server_.fault(QStringLiteral("/api/review"), Json{{"status", 200}, {"body", Json{{"items", items}, {"total", 12}}.dump()}, {"method", "GET"}});
        // Every card result posted to /api/review gets a plain 200 with an empty object.
        server_.fault(QStringLiteral("/api/review"), Json{{"status", 200}, {"body", "{}"}, {"method", "POST"}});
        QWidget* review = open(width, &Nav::review);
        QVERIFY(review);
        shoot(tag + "-review-1-prompt");
        find<PmButton>(review, QStringLiteral("review.show"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return shown<SayPractice>(review) != nullptr; }, 3000));
        shoot(tag + "-review-2-revealed");
        // The first card was already revealed for the picture above. From the second card on, the
        // loop waits for the Show button to come back and taps it itself.
        for (int i = 0; i < 2; ++i) {
            if (i) {
                QVERIFY(QTest::qWaitFor([&] { return find<PmButton>(review, QStringLiteral("review.show")) != nullptr; }, 3000));
                find<PmButton>(review, QStringLiteral("review.show"))->tap();
            }
            // A QPointer lets the waits see null once the practice widget is deleted, instead of a
            // dangling pointer.
            QPointer<SayPractice> say;
            QVERIFY(QTest::qWaitFor([&] { return (say = shown<SayPractice>(review)) != nullptr; }, 3000));
            find<MicButton>(say, QStringLiteral("sayPractice.mic"))->tap();
            QVERIFY(QTest::qWaitFor([&] { return say && find(say, QStringLiteral("sayPractice.knew")) != nullptr; }, 5000));
            find<Pressable>(say, QStringLiteral("sayPractice.knew"))->tap();
            // The card counts as done when its practice widget is deleted or hidden, whichever
            // comes first.
            QVERIFY(QTest::qWaitFor([&] { return !say || !say->isVisible(); }, 5000));
        }
        QVERIFY(QTest::qWaitFor([&] { return find(review, QStringLiteral("review.summary")) != nullptr; }, 5000));
        QTest::qWait(1300);  // the counts have counted up
        shoot(tag + "-review-3-summary");

        // The stand-in answers with the first fault that matches: the full one goes first.
        server_.clearFaults();
        // No items due but a total of 4, so the empty state has resting sentences to mention.
        server_.fault(QStringLiteral("/api/review"), Json{{"status", 200}, {"body", R"({"items":[],"total":4})"}, {"method", "GET"}});
        QWidget* empty = open(width, &Nav::review);
        QVERIFY(empty);
        QVERIFY(QTest::qWaitFor([&] { return find(empty, QStringLiteral("review.emptyTitle")) != nullptr; }, 3000));
        // The empty state must not offer the Show button.
        QVERIFY(!find(empty, QStringLiteral("review.show")));
        shoot(tag + "-review-4-empty");

        // The notebook: the demo content's kinds, filtered to one.
        const QString demo = server_.logIn(QStringLiteral("demo@parlemontier.test"), QStringLiteral("bonjour-demo"));
        const Json book = server_.call(QStringLiteral("GET"), QStringLiteral("/api/notebook"), nullptr, demo).json;
        server_.fault(QStringLiteral("/api/notebook"), Json{{"status", 200}, {"body", book.dump()}, {"method", "GET"}});
        QWidget* notebook = open(width, &Nav::notebook);
        QVERIFY(notebook);
        shoot(tag + "-notebook-1-all");
        find<GmChip>(notebook, QStringLiteral("notebook.filter.pronunciation"))->tap();
        shoot(tag + "-notebook-2-filtered");
        find<PmButton>(notebook, QStringLiteral("notebook.practise"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return shown<SayPractice>(notebook) != nullptr; }, 3000));
        shoot(tag + "-notebook-3-practice");
        // Back from a practice begun half-way down the whole list: the list as it was left.
        QVERIFY(nav_->handleBack());
        QVERIFY(QTest::qWaitFor([&] { return find(notebook, QStringLiteral("notebook.practise")) != nullptr && !shown<SayPractice>(notebook); }, 3000));
        // Switching back to all kinds makes the list long enough to scroll.
        find<GmChip>(notebook, QStringLiteral("notebook.filter.all"))->tap();
        QScrollArea* list = nullptr;
        // Polls until the scroll area is visible and actually scrollable (maximum above 0).
        // Otherwise the half-way position below would be 0.
        QVERIFY(QTest::qWaitFor(
            [&] {
                list = find<QScrollArea>(notebook, QStringLiteral("notebook.scroll"));
                return list && list->isVisible() && list->verticalScrollBar()->maximum() > 0;
            },
            3000));
        // Half the range, e.g. a maximum of 1200 puts the list at 600.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        find<PmButton>(notebook, QStringLiteral("notebook.practise"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return shown<SayPractice>(notebook) != nullptr; }, 3000));
        QVERIFY(nav_->handleBack());
        // The kept scroll position is not asserted here; it is only recorded in the picture that
        // follows.
        QVERIFY(QTest::qWaitFor([&] { return list->isVisible() && !shown<SayPractice>(notebook); }, 3000));
        shoot(tag + "-notebook-5-back-from-practice-scrolled");
        server_.clearFaults();
        // An empty notebook: no items and no kind counts.
        server_.fault(QStringLiteral("/api/notebook"), Json{{"status", 200}, {"body", R"({"items":[],"kinds":{}})"}, {"method", "GET"}});
        QWidget* emptyBook = open(width, &Nav::notebook);
        QVERIFY(emptyBook);
        QVERIFY(QTest::qWaitFor([&] { return find(emptyBook, QStringLiteral("notebook.empty")) != nullptr; }, 3000));
        QVERIFY(!find(emptyBook, QStringLiteral("notebook.practise")));
        // Named "4" so it sorts before the scrolled picture, though it is taken last.
        shoot(tag + "-notebook-4-empty");
    }
};

PM_TEST_MAIN(TestReviewPictures)
#include "tst_review_pictures.moc"
