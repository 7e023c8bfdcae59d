// Review end to end against the stand-in: a new guest finishes a lesson, a day passes, the
// guest opens Review from Today's link grid and says each card aloud through the virtual
// microphone, one of them badly; the summary, the resting cards, their return a day later,
// and the badly said sentence first in "My mistakes", practised aloud.

#include "app/base/api.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/say_practice.h"
#include "app/screens/frame/shell.h"
#include "app/screens/notebook/notebook.h"
#include "app/screens/review/review.h"
#include "app/session/state.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/road.h"

#include <QPointer>
#include <QTest>

using namespace kit;

using road::find;
using road::shown;

// A single slot drives the whole app through Road against its server. Later steps depend on the
// server's day moved by earlier steps, so the order inside the slot matters.
class TestReviewRoad : public QObject {
    Q_OBJECT
    Road road_;
    // Members initialise in declaration order, so road_ exists before this reference is bound to
    // its server.
    TestServer& server_ = road_.server();

    // Moves the server's day forward by one; anything other than 200 fails the test.
    void moveDay() { QCOMPARE(server_.call(QStringLiteral("POST"), QStringLiteral("/_dev/day"), Json{{"days", 1}}).status, 200); }

    // Says the sentence through the microphone and waits for the verdict.
    void speak(SayPractice* say, const QString& fr) {
        // A QPointer lets the wait below see null if the practice widget is deleted while the
        // check is pending.
        QPointer<SayPractice> view(say);
        QVERIFY2(road_.sayInto(view, fr), qPrintable(road_.error()));
        QVERIFY2(road_.heardSpeech(), qPrintable(road_.error()));
        // Up to 20 s for check() to become set. The failure message is the sentence that was
        // spoken.
        QVERIFY2(QTest::qWaitFor([&] { return view && view->check(); }, 20000), qPrintable(fr));
    }

    template <class Screen>
    Screen* openLink(Shell& shell, Navigator* nav, const char* link) {
        auto* l = find<Pressable>(&shell, QString::fromLatin1(link));
        if (!l) return nullptr;
        l->tap();
        Screen* screen = nullptr;
        // qobject_cast yields null for any other screen type, so polling continues until the
        // expected screen is on top.
        if (!QTest::qWaitFor([&] { return (screen = qobject_cast<Screen*>(nav->top())) && screen->frame()->data(); }, 10000)) return nullptr;
        return screen;
    }

private slots:
    void initTestCase() { QVERIFY2(road_.start(), qPrintable(road_.error())); }
    void cleanupTestCase() { road_.stop(); }

    void reviewAloudThenMistakes() {
        // Dereferenced without a check: road_.start() must have left a session with a token.
        const QString token = *Api::I().token();
        // The guest finishes the first lesson; its sentences rest until tomorrow.
        QCOMPARE(server_.call(QStringLiteral("POST"), QStringLiteral("/api/lessons/a0-bonjour/complete"), Json{{"quiz_correct", 3}}, token).status, 200);
        // One day on, the lesson's sentences are due.
        moveDay();
        // Cleared so the request counts below include only the posts made by this review.
        server_.clearLog();

        const auto owned = road_.openShell();
        QVERIFY(owned);
        Shell& shell = *owned;
        Navigator* nav = shell.navigator();
        QVERIFY(QTest::qWaitFor([&] { return road::shown(&shell, QStringLiteral("link_review")) != nullptr; }, 10000));
        QPointer<ReviewScreen> review = openLink<ReviewScreen>(shell, nav, "link_review");
        QVERIFY(review);
        const Json due = field(*review->frame()->data(), "items");
        const size_t n = due.size();
        QCOMPARE(n, size_t(5));

        const size_t badly = 2;  // this card goes without a live transcript, and the check scores 60
        QString badSentence;
        std::vector<int> scores;
        for (size_t i = 0; i < n; ++i) {
            const QString fr = str(field(due[i], "fr"));
            QVERIFY(QTest::qWaitFor([&] { return find<PmButton>(review, QStringLiteral("review.show")) != nullptr; }, 5000));
            // The chip shows the card's position, e.g. "3 of 5" for i == 2.
            QCOMPARE(find<GmChip>(review, QStringLiteral("review.chip"))->text(), QStringLiteral("%1 of %2").arg(i + 1).arg(n));
            find<PmButton>(review, QStringLiteral("review.show"))->tap();
            QVERIFY(QTest::qWaitFor([&] { return shown<SayPractice>(review) != nullptr; }, 3000));
            if (i == badly) {
                badSentence = fr;
                // The bad card gets an empty transcript and a fixed check result: heard "bonjour
                // madame", score 60.
                road_.script(QString(), Json{{"heard", "bonjour madame"}, {"score", 60}, {"words", Json::array()}});
            } else {
                // Every other card is scripted with its own French, which the next lines expect to
                // score 100.
                road_.script(fr);
            }
            SayPractice* say = shown<SayPractice>(review);
            speak(say, fr);
            scores.push_back(say->check()->score);
            QCOMPARE(say->check()->score, i == badly ? 60 : 100);
            // Counts the posts before Next, then waits for exactly one more, so each card posts
            // its result once, on Next.
            const size_t posted = server_.requests(QStringLiteral("/api/review"), QStringLiteral("POST")).size();
            find<PmButton>(say, QStringLiteral("sayPractice.next"))->tap();
            QVERIFY(QTest::qWaitFor([&] { return server_.requests(QStringLiteral("/api/review"), QStringLiteral("POST")).size() == posted + 1; }, 5000));
        }
        QVERIFY(QTest::qWaitFor([&] { return find(review, QStringLiteral("review.summary")) != nullptr; }, 10000));
        const auto cardPosts = server_.requests(QStringLiteral("/api/review"), QStringLiteral("POST"));
        QCOMPARE(cardPosts.size(), n);
        for (size_t i = 0; i < n; ++i) {
            // Posts arrive in the order the cards were due, each carrying its card's item and the
            // score it got.
            QCOMPARE(cardPosts[i]["body"]["item"], due[i]["item"]);
            QCOMPARE(cardPosts[i]["body"]["score"], Json(scores[i]));
        }
        const auto done = server_.requests(QStringLiteral("/api/review/done"), QStringLiteral("POST"));
        QCOMPARE(done.size(), size_t(1));
        // Average of 100, 100, 60, 100, 100 is 460 / 5 = 92, over a count of 5.
        QCOMPARE(done[0]["body"].dump(), std::string(R"({"count":5,"avg":92})"));
        // The four cards scored 100 are counted as clear; the one scored 60 is not.
        QCOMPARE(find<ResultRow>(review, QStringLiteral("review.rowClear"))->valueText(), QStringLiteral("4 of 5"));
        find<PmButton>(review, QStringLiteral("review.done"))->tap();
        // Done removes the screen, which the QPointer sees as null.
        QVERIFY(QTest::qWaitFor([&] { return !review; }, 5000));

        // Nothing is due now: the empty state tells how many rest (the five and the mistake's sentence).
        review = openLink<ReviewScreen>(shell, nav, "link_review");
        QVERIFY(review);
        QVERIFY(find(review, QStringLiteral("review.empty")));
        QCOMPARE(find<PmText>(review, QStringLiteral("review.resting"))->text(), QStringLiteral("6 sentences are resting until the right day."));
        nav->pop();
        QVERIFY(QTest::qWaitFor([&] { return !review; }, 5000));

        // A day later they come back.
        moveDay();
        review = openLink<ReviewScreen>(shell, nav, "link_review");
        QVERIFY(review);
        // The five lesson sentences and the bad sentence's card are all due again.
        QCOMPARE(field(*review->frame()->data(), "items").size(), size_t(6));
        nav->pop();
        QVERIFY(QTest::qWaitFor([&] { return !review; }, 5000));

        // "My mistakes": the badly said sentence first; practised aloud, it ends on "Done" back on the list.
        QPointer<NotebookScreen> book = openLink<NotebookScreen>(shell, nav, "link_notebook");
        QVERIFY(book);
        const Json first = field(*book->frame()->data(), "items")[0];
        // The first mistake pairs the bad sentence, as the better form, with the scripted heard
        // text.
        QCOMPARE(qs(first["better"].get<std::string>()), badSentence);
        QCOMPARE(first["said"], Json("bonjour madame"));
        QCOMPARE(first["kind"], Json("pronunciation"));
        find<PmButton>(book, QStringLiteral("notebook.practise"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return shown<SayPractice>(book) != nullptr; }, 3000));
        // Scripted with the exact sentence, so this practice scores 100.
        road_.script(badSentence);
        SayPractice* say = shown<SayPractice>(book);
        speak(say, badSentence);
        QCOMPARE(say->check()->score, 100);
        // On this practice the Next button reads Done; tapping it must return to the notebook
        // list, which stays on top.
        QCOMPARE(find<PmButton>(say, QStringLiteral("sayPractice.next"))->label(), QStringLiteral("Done"));
        find<PmButton>(say, QStringLiteral("sayPractice.next"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return find(book, QStringLiteral("notebook.practise")) != nullptr && !shown<SayPractice>(book); }, 5000));
        QCOMPARE(nav->top(), book.data());
    }
};

PM_TEST_MAIN(TestReviewRoad)
#include "tst_review_road.moc"
