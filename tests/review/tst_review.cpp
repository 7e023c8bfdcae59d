// Review cards: the prompt, the reveal, one saved score per card, the session and its
// summary, the empty state, and what happens when a save fails.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/base/origins.h"
#include "app/base/services.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/say_practice.h"
#include "app/screens/frame/nav.h"
#include "app/screens/lessons/lessons.h"
#include "app/screens/review/review.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/navigator.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace kit;

using screentest::find;
using screentest::shown;
using screentest::textOf;

namespace {

const QString kPath = QStringLiteral("/api/review");
const QString kDone = QStringLiteral("/api/review/done");

// `item` is put into the card as given, and a save echoes it back unchanged. The source defaults
// to "Au café"; passing `std::nullopt` leaves the key out, and the screen then shows no source.
Json card(Json item, const std::string& meaning, const std::string& fr, std::optional<std::string> source = "Au café") {
    Json c = Json::object();
    c["item"] = std::move(item);
    c["meaning"] = meaning;
    c["fr"] = fr;
    if (source) c["source"] = *source;
    return c;
}

// For example, `cards(2)` gives items `{"id":"c0"}` and `{"id":"c1"}`, with meanings "Meaning 0"
// and "Meaning 1", both with the same French.
Json cards(int n) {
    Json items = Json::array();
    for (int i = 0; i < n; ++i) items.push_back(card(Json{{"id", "c" + std::to_string(i)}}, "Meaning " + std::to_string(i), "Bonjour madame"));
    return items;
}

}  // namespace

// Each test opens a fresh navigator stack with the review screen on top of it, sets the server's
// replies, then drives the cards through taps and scripted speech checks.
class TestReview : public QObject {
    Q_OBJECT
    TestServer server_;
    // It is kept so tests can push audio into it and turn off its permission. `init` replaces it
    // before every test.
    FakeRecorder* recorder_ = nullptr;
    // It is reset in `cleanup`, so one test's screens are gone before the next test starts.
    std::unique_ptr<Navigator> nav_;

    // The cards to review, and their saves taken as the server would (these items are made up).
    void serve(const Json& reply) {
        // `serve` sets the GET reply and then accepts saves, so every `serve` call also makes card
        // POSTs succeed.
        server_.fault(kPath, Json{{"status", 200}, {"body", reply.dump()}, {"method", "GET"}});
        acceptSaves();
    }
    void acceptSaves() { server_.fault(kPath, Json{{"status", 200}, {"body", R"({"due":"tomorrow"})"}, {"method", "POST"}}); }
    // Returns the recorded POSTs to `path` in the order they came. The tests compare their counts
    // before and after an action.
    std::vector<Json> posts(const QString& path) { return server_.requests(path, QStringLiteral("POST")); }

    // Returns nullptr when the top screen is not a `ReviewScreen`, or when its frame has neither
    // data nor an error after 10 s. A load error still returns the screen, which `loadFailure`
    // relies on.
    ReviewScreen* open() {
        nav_ = screentest::stack();
        pmDetach(Nav::review(nav_->first()));
        auto* screen = qobject_cast<ReviewScreen*>(nav_->top());
        if (!screen || !QTest::qWaitFor([&] { return screen->frame()->data() || screen->frame()->error(); }, 10000)) return nullptr;
        return screen;
    }

    // Taps "Show French", then waits up to 2 s for the practice view that replaces the prompt.
    void reveal(QWidget* screen) {
        auto* show = find<PmButton>(screen, QStringLiteral("review.show"));
        QVERIFY(show && show->isVisible());
        show->tap();
        QVERIFY(QTest::qWaitFor([&] { return shown<SayPractice>(screen) != nullptr; }, 2000));
    }

    // Reveals the current card and says it; the check answers score. Leaves the verdict shown.
    void sayTo(QWidget* screen, int score) {
        reveal(screen);
        say(screen, score);
    }

    // Says the card revealed; the check answers score.
    void say(QWidget* screen, int score) {
        // The check's answer is scripted before recording starts, so the check that this recording
        // triggers returns exactly `score`.
        server_.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"), Json{{"check", Json{{"heard", "bonjour"}, {"score", score}, {"words", Json::array()}}}});
        QPointer<SayPractice> view = shown<SayPractice>(screen);
        // The first tap starts recording. The wait for the recording state ensures the bytes
        // pushed below arrive while the recorder is recording.
        find<MicButton>(view, QStringLiteral("sayPractice.mic"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return view->speechCheck()->state() == MicState::recording; }, 3000));
        // A fixed block of 12800 bytes is pushed as the voice before the second tap stops the
        // recording.
        recorder_->push(QByteArray(12800, char(0x10)));
        find<MicButton>(view, QStringLiteral("sayPractice.mic"))->tap();
        // The check may take up to 10 s. The comparison then proves the scripted score reached the
        // view.
        QVERIFY(QTest::qWaitFor([&] { return bool(view->check()); }, 10000));
        QCOMPARE(view->check()->score, score);
    }

    // Taps the practice's next button, which reads "Finish" on the last card.
    void next(QWidget* screen) {
        QPointer<SayPractice> view = shown<SayPractice>(screen);
        QVERIFY(view);
        auto* go = find<PmButton>(view, QStringLiteral("sayPractice.next"));
        QVERIFY(go);
        go->tap();
    }

    // Says every card with its score and waits for the summary.
    void sayAll(QWidget* screen, const QVector<int>& scores) {
        // For each card, the POST count is taken first. After the tap, exactly one more POST must
        // arrive and the practice must be gone. On the last card the summary may appear instead,
        // and finding it also passes.
        for (int i = 0; i < scores.size(); ++i) {
            const size_t before = posts(kPath).size();
            sayTo(screen, scores[i]);
            next(screen);
            QVERIFY(QTest::qWaitFor([&] { return posts(kPath).size() == before + 1 && !shown<SayPractice>(screen); }, 5000) ||
                    find(screen, QStringLiteral("review.summary")));
        }
        QVERIFY(QTest::qWaitFor([&] { return find(screen, QStringLiteral("review.summary")) != nullptr; }, 5000));
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    // Runs before every test: a guest session, a new fake recorder and fake players in the
    // registry, no live transcript, and a voice speed of 0.75.
    void init() {
        screentest::startGuest(server_, 10);
        auto* registry = services::registry();
        recorder_ = new FakeRecorder;
        registry->add(QString::fromLatin1(platform::kRecorder), recorder_);
        registry->add(QString::fromLatin1(platform::kPlayer), new FakePlayers);
        screentest::noLiveTranscript(server_);
        Voice::I().setSpeed(0.75);
    }
    // After the navigator is destroyed, pending events are processed once so the screens' queued
    // work runs before the next test.
    void cleanup() {
        nav_.reset();
        QTest::qWait(0);
    }

    // Worked rows: 30 and 85 average 57.5, shown as 58; 69 and 70 give 70; 0, 0, 100 give 33; 0,
    // 100, 100 give 67. Clear counts scores of 80 or more: 80 and 79 give 1. An empty list gives 0
    // and 0.
    void mean_data() {
        QTest::addColumn<QVector<int>>("scores");
        QTest::addColumn<int>("mean");
        QTest::addColumn<int>("clear");
        QTest::newRow("none") << QVector<int>{} << 0 << 0;
        QTest::newRow("30 and 85") << QVector<int>{30, 85} << 58 << 1;
        QTest::newRow("69 and 70") << QVector<int>{69, 70} << 70 << 0;
        QTest::newRow("69 and 69") << QVector<int>{69, 69} << 69 << 0;
        QTest::newRow("80 and 79") << QVector<int>{80, 79} << 80 << 1;
        QTest::newRow("thirds down") << QVector<int>{0, 0, 100} << 33 << 1;
        QTest::newRow("thirds up") << QVector<int>{0, 100, 100} << 67 << 2;
    }
    // Both are static, so no screen is needed to check them.
    void mean() {
        QFETCH(QVector<int>, scores);
        QFETCH(int, mean);
        QFETCH(int, clear);
        QCOMPARE(ReviewScreen::meanOf(scores), mean);
        QCOMPARE(ReviewScreen::clearOf(scores), clear);
    }

    // No cards: the empty state, with the resting line only when sentences rest.
    void emptyState_data() {
        // The resting line follows `total`, including when it arrives as the text "4". A total of
        // 1 takes the singular. With no total, or a reply that is not an object, the resting line
        // is absent.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("resting");
        QTest::newRow("no items, total 0") << R"({"items":[],"total":0})"
                                           << "(none)";
        QTest::newRow("missing items and total") << R"({})"
                                                 << "(none)";
        QTest::newRow("items not a list") << R"({"items":{"a":1},"total":1})"
                                          << "1 sentence is resting until the right day.";
        QTest::newRow("total 4") << R"({"items":[],"total":4})"
                                 << "4 sentences are resting until the right day.";
        QTest::newRow("total as text") << R"({"items":[3,"x",null],"total":"4"})"
                                       << "4 sentences are resting until the right day.";
        QTest::newRow("not an object") << R"([1,2])"
                                       << "(none)";
    }
    // Nothing is said here, so only the GET is faulted and saves are not accepted.
    void emptyState() {
        QFETCH(QString, reply);
        QFETCH(QString, resting);
        server_.fault(kPath, Json{{"status", 200}, {"body", reply.toStdString()}, {"method", "GET"}});
        ReviewScreen* screen = open();
        QVERIFY(screen);
        QVERIFY(find(screen, QStringLiteral("review.empty")));
        QCOMPARE(textOf(screen, QStringLiteral("review.emptyTitle")), QStringLiteral("Nothing to review right now"));
        QCOMPARE(textOf(screen, QStringLiteral("review.resting")), resting);
        QVERIFY(find(screen, QStringLiteral("review.toLessons")));
    }

    // The first tap opens the lessons screen in place of the review. The second tap must add
    // neither a screen nor a second lessons GET.
    void goToLessons() {
        serve(Json{{"items", Json::array()}, {"total", 2}});
        ReviewScreen* screen = open();
        QVERIFY(screen);
        const size_t lessonGets = server_.requests(QStringLiteral("/api/lessons"), QStringLiteral("GET")).size();
        auto* go = find<PmButton>(screen, QStringLiteral("review.toLessons"));
        go->tap();
        go->tap();  // a second tap opens nothing more
        QVERIFY(QTest::qWaitFor([&] { return qobject_cast<LessonsScreen*>(nav_->top()) != nullptr; }, 3000));
        QCOMPARE(nav_->depth(), 2);  // in the review's place
        QVERIFY(QTest::qWaitFor([&] { return server_.requests(QStringLiteral("/api/lessons"), QStringLiteral("GET")).size() == lessonGets + 1; }, 5000));
        // The opener's wait ended at the replacement: the session refresh runs then.
        QVERIFY(QTest::qWaitFor([&] { return !server_.requests(QStringLiteral("/api/home"), QStringLiteral("GET")).empty(); }, 5000));
    }

    // A 500 on load still gives back the screen, because `open` also stops waiting on an error.
    void loadFailure() {
        server_.fault(kPath, Json{{"status", 500}, {"body", R"({"message":"Down for a moment."})"}, {"method", "GET"}});
        ReviewScreen* screen = open();
        QVERIFY(screen);
        QVERIFY(screen->frame()->error());
    }

    // A single card: "1 of 1", an empty bar, "Finish", then the session of one.
    void singleCard() {
        // The item is an object; the save body below expects it back with its keys in the same
        // order.
        Json items = Json::array({card(Json{{"lesson", "a1-cafe"}, {"n", 2}}, "A coffee, please.", "Un café, s'il vous plaît.")});
        serve(Json{{"items", items}, {"total", 1}});
        ReviewScreen* screen = open();
        QVERIFY(screen);
        QCOMPARE(find<GmChip>(screen, QStringLiteral("review.chip"))->text(), QStringLiteral("1 of 1"));
        // The bar counts finished cards, so it is 0 while the only card is shown.
        QCOMPARE(find<PmBar>(screen, QStringLiteral("review.progress"))->value(), 0.0);
        QCOMPARE(textOf(screen, QStringLiteral("review.label")), QStringLiteral("HOW DO YOU SAY THIS IN FRENCH?"));
        QCOMPARE(textOf(screen, QStringLiteral("review.meaning")), QStringLiteral("A coffee, please."));
        QCOMPARE(textOf(screen, QStringLiteral("review.source")), QStringLiteral("From “Au café”"));
        QCOMPARE(textOf(screen, QStringLiteral("review.hintText")), QStringLiteral("Try to say it aloud from memory first. Then check."));
        sayTo(screen, 90);
        QCOMPARE(textOf(shown<SayPractice>(screen), QStringLiteral("review.label")), QStringLiteral("NOW SAY IT"));
        QCOMPARE(find<PmButton>(shown<SayPractice>(screen), QStringLiteral("sayPractice.next"))->label(), QStringLiteral("Finish"));
        next(screen);
        // Two quick taps must still give one card save and one session save.
        next(screen);  // a double click posts once
        QVERIFY(QTest::qWaitFor([&] { return find(screen, QStringLiteral("review.summary")) != nullptr; }, 5000));
        const auto cardPosts = posts(kPath);
        QCOMPARE(cardPosts.size(), size_t(1));
        QCOMPARE(cardPosts[0]["body"].dump(), std::string(R"({"item":{"lesson":"a1-cafe","n":2},"score":90})"));
        const auto done = posts(kDone);
        QCOMPARE(done.size(), size_t(1));
        // With one card scored 90, the session posts a count of 1 and an average of 90.
        QCOMPARE(done[0]["body"].dump(), std::string(R"({"count":1,"avg":90})"));
        QCOMPARE(find<CountUp>(screen, QStringLiteral("review.count"))->value(), 1);
        QCOMPARE(find<ResultRow>(screen, QStringLiteral("review.rowClear"))->valueText(), QStringLiteral("1 of 1"));
    }

    // Items of every JSON kind go back as they came; the bar ends at 3/4 on the last of four.
    void fourCardsEchoTheirItems() {
        // The four items are an object, a number, a string and null. The first card has no source.
        Json items = Json::array({card(Json{{"z", 1}, {"a", 2}}, "One", "Bonjour madame", std::nullopt), card(7, "Two", "Bonjour madame"),
                                  card("t-3", "Three", "Bonjour madame"), card(nullptr, "Four", "Bonjour madame")});
        serve(Json{{"items", items}, {"total", 9}});
        ReviewScreen* screen = open();
        QVERIFY(screen);
        QCOMPARE(textOf(screen, QStringLiteral("review.source")), QStringLiteral("(none)"));  // the first has none
        QCOMPARE(find<PmBar>(screen, QStringLiteral("review.progress"))->value(), 0.0);
        // The scores 80, 79, 100 and 0 sum to 259; 259 / 4 = 64.75 is sent as 65. Two of them, 80
        // and 100, count as clear. The bar reads 0, 0.25, 0.5 and 0.75 on cards one to four.
        const QVector<int> scores{80, 79, 100, 0};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(find<GmChip>(screen, QStringLiteral("review.chip"))->text(), QStringLiteral("%1 of 4").arg(i + 1));
            QCOMPARE(find<PmBar>(screen, QStringLiteral("review.progress"))->value(), i / 4.0);
            sayTo(screen, scores[i]);
            next(screen);
            // The last card is not held to this wait; the summary wait after the loop covers it.
            QVERIFY(QTest::qWaitFor([&] { return posts(kPath).size() == size_t(i + 1) && !shown<SayPractice>(screen); }, 5000) || i == 3);
        }
        QVERIFY(QTest::qWaitFor([&] { return find(screen, QStringLiteral("review.summary")) != nullptr; }, 5000));
        const auto p = posts(kPath);
        QCOMPARE(p[0]["body"].dump(), std::string(R"({"item":{"z":1,"a":2},"score":80})"));
        QCOMPARE(p[1]["body"].dump(), std::string(R"({"item":7,"score":79})"));
        QCOMPARE(p[2]["body"].dump(), std::string(R"({"item":"t-3","score":100})"));
        QCOMPARE(p[3]["body"].dump(), std::string(R"({"item":null,"score":0})"));
        QCOMPARE(posts(kDone)[0]["body"].dump(), std::string(R"({"count":4,"avg":65})"));
        // 80 counts as said clearly, 79 does not.
        QCOMPARE(find<ResultRow>(screen, QStringLiteral("review.rowClear"))->valueText(), QStringLiteral("2 of 4"));
        // An average of 65 gives no confetti.
        QVERIFY(!find(screen, QStringLiteral("review.confetti")));
    }

    void confetti_data() {
        QTest::addColumn<QVector<int>>("scores");
        QTest::addColumn<bool>("confetti");
        // These rows mirror the `mean` rows: an average rounding to 70 shows confetti, and 69 does
        // not.
        QTest::newRow("69 and 70") << QVector<int>{69, 70} << true;
        QTest::newRow("69 and 69") << QVector<int>{69, 69} << false;
    }
    void confetti() {
        QFETCH(QVector<int>, scores);
        QFETCH(bool, confetti);
        serve(Json{{"items", cards(2)}, {"total", 2}});
        ReviewScreen* screen = open();
        QVERIFY(screen);
        sayAll(screen, scores);
        QCOMPARE(find(screen, QStringLiteral("review.confetti")) != nullptr, confetti);
        QCOMPARE(posts(kDone)[0]["body"]["avg"], Json(ReviewScreen::meanOf(scores)));
        // "Done" closes the review.
        find<PmButton>(screen, QStringLiteral("review.done"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return nav_->depth() == 1; }, 3000));
    }

    // The last card's save fails: a toast, nothing sent for the session, the card stays; the next tap posts it again.
    void failedLastCardKeepsIt() {
        // The first card is saved normally before any fault is set.
        serve(Json{{"items", cards(2)}, {"total", 2}});
        ReviewScreen* screen = open();
        QVERIFY(screen);
        sayTo(screen, 70);
        next(screen);
        QVERIFY(QTest::qWaitFor([&] { return posts(kPath).size() == 1 && !shown<SayPractice>(screen); }, 5000));
        // Clearing the faults also drops the GET reply; the cards are loaded already. The one-time
        // 500 is registered before the accepting reply, so the next save fails and later saves
        // succeed.
        server_.clearFaults();
        server_.fault(kPath, Json{{"status", 500}, {"body", R"({"message":"The server is busy."})"}, {"method", "POST"}, {"times", 1}});
        acceptSaves();
        sayTo(screen, 75);
        // The failure keeps the page: the card, its verdict and the focused button stay.
        QApplication::setActiveWindow(screen->window());
        QVERIFY(keeps::focus(find(shown<SayPractice>(screen), QStringLiteral("sayPractice.next"))));
        // `watch` taps next, waits until a toast shows and the practice is no longer busy, and
        // reports whether the page, focus and scroll stayed as they were.
        const keeps::Report kept = keeps::watch(
            screen, [&] { next(screen); }, [&] { return Toast::current(screen) != nullptr && !shown<SayPractice>(screen)->isBusy(); });
        QVERIFY2(kept.kept(), qPrintable(kept.describe()));
        QCOMPARE(Toast::current(screen)->text(), QStringLiteral("The server is busy."));
        QVERIFY(Toast::current(screen)->isError());
        // Two saves have been made: the first card's, and the second card's failed one. No session
        // save is sent yet.
        QCOMPARE(posts(kPath).size(), size_t(2));
        QVERIFY(posts(kDone).empty());
        QVERIFY(shown<SayPractice>(screen));
        QCOMPARE(find<GmChip>(screen, QStringLiteral("review.chip"))->text(), QStringLiteral("2 of 2"));
        QVERIFY(QTest::qWaitFor([&] { return !shown<SayPractice>(screen)->isBusy(); }, 2000));
        next(screen);
        QVERIFY(QTest::qWaitFor([&] { return find(screen, QStringLiteral("review.summary")) != nullptr; }, 5000));
        QCOMPARE(posts(kPath).size(), size_t(3));
        QCOMPARE(posts(kDone).size(), size_t(1));
        // The retry succeeds, and 70 and 75 average 72.5, sent as 73.
        QCOMPARE(posts(kDone)[0]["body"].dump(), std::string(R"({"count":2,"avg":73})"));
    }

    // From the keyboard: the control tapped goes with its part of the page, and the focus
    // goes on to the part that replaces it (the practice, the next card's "Show French",
    // the summary's "Done"), never back to the top bar's back arrow.
    void theFocusFollowsTheCards() {
        serve(Json{{"items", cards(2)}, {"total", 2}});
        ReviewScreen* screen = open();
        QVERIFY(screen);
        QApplication::setActiveWindow(screen->window());
        // Returns an empty name when no widget has focus.
        auto focusedName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
        for (int i = 0; i < 2; ++i) {
            auto* show = find<PmButton>(screen, QStringLiteral("review.show"));
            QVERIFY(show);
            QVERIFY(keeps::focus(show));
            reveal(screen);
            QPointer<SayPractice> view = shown<SayPractice>(screen);
            QVERIFY(view && view->isAncestorOf(QApplication::focusWidget()));
            say(screen, 90);
            QVERIFY(keeps::focus(find(view, QStringLiteral("sayPractice.next"))));
            next(screen);
            // Only the first card leads on to another card; the second card's next goes to the
            // summary, which is checked after the loop.
            if (i == 0) {
                QVERIFY(QTest::qWaitFor([&] { return !view && find(screen, QStringLiteral("review.show")); }, 5000));
                QTRY_COMPARE(focusedName(), QStringLiteral("review.show"));
            }
        }
        QVERIFY(QTest::qWaitFor([&] { return find(screen, QStringLiteral("review.summary")) != nullptr; }, 5000));
        QTRY_COMPARE(focusedName(), QStringLiteral("review.done"));
    }

    // The session's save fails: a toast, the last card stays, and its next tap sends only the session.
    void failedSessionPostIsSentAgainAlone() {
        serve(Json{{"items", cards(1)}, {"total", 1}});
        // The session save fails once with a plain-text 503, while the card save itself succeeds.
        server_.fault(kDone, Json{{"status", 503}, {"body", "not json"}, {"content_type", "text/plain"}, {"method", "POST"}, {"times", 1}});
        ReviewScreen* screen = open();
        QVERIFY(screen);
        sayTo(screen, 60);
        next(screen);
        // The failed session save shows an error toast and keeps the practice on screen instead of
        // the summary.
        QVERIFY(QTest::qWaitFor([&] { return Toast::current(screen) != nullptr; }, 5000));
        QVERIFY(Toast::current(screen)->isError());
        QVERIFY(!find(screen, QStringLiteral("review.summary")));
        QVERIFY(shown<SayPractice>(screen));
        QCOMPARE(posts(kPath).size(), size_t(1));
        QCOMPARE(posts(kDone).size(), size_t(1));
        QVERIFY(QTest::qWaitFor([&] { return !shown<SayPractice>(screen)->isBusy(); }, 2000));
        next(screen);
        QVERIFY(QTest::qWaitFor([&] { return find(screen, QStringLiteral("review.summary")) != nullptr; }, 5000));
        // The retry resends only the session, with count 1 and average 60. Since 60 is below 80,
        // the summary shows 0 of 1 clear.
        QCOMPARE(posts(kPath).size(), size_t(1));  // the card was saved already
        QCOMPARE(posts(kDone).size(), size_t(2));
        QCOMPARE(posts(kDone)[1]["body"].dump(), std::string(R"({"count":1,"avg":60})"));
        QCOMPARE(find<ResultRow>(screen, QStringLiteral("review.rowClear"))->valueText(), QStringLiteral("0 of 1"));
    }

    // Self-grading with a blocked microphone; a double click posts the card once.
    void selfGradeDoubleClickPostsOnce() {
        serve(Json{{"items", cards(2)}, {"total", 2}});
        // With permission refused and both the stream and the file failing, the mic tap leads to
        // the self-grading choices instead of a recording.
        recorder_->permission = false;
        recorder_->streamOk = false;
        recorder_->fileOk = false;
        ReviewScreen* screen = open();
        QVERIFY(screen);
        reveal(screen);
        QPointer<SayPractice> view = shown<SayPractice>(screen);
        find<MicButton>(view, QStringLiteral("sayPractice.mic"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return find(view, QStringLiteral("sayPractice.knew")) != nullptr; }, 5000));
        find<Pressable>(view, QStringLiteral("sayPractice.knew"))->tap();
        // A second tap is made only if the button is still there, as a double click would.
        if (auto* again = find<Pressable>(view, QStringLiteral("sayPractice.knew"))) again->tap();
        // The `QPointer` becomes null once the practice view is destroyed after the save.
        QVERIFY(QTest::qWaitFor([&] { return posts(kPath).size() == 1 && !view; }, 5000));
        // A short wait lets a late second save arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(posts(kPath).size(), size_t(1));
        // "Knew it" self-grades the card at 85.
        QCOMPARE(posts(kPath)[0]["body"]["score"], Json(85));
        QCOMPARE(find<GmChip>(screen, QStringLiteral("review.chip"))->text(), QStringLiteral("2 of 2"));
    }
};

PM_TEST_MAIN(TestReview)
#include "tst_review.moc"
