// First verbs: the quiz made from a verb's forms (seeded), the card's sample, play-all
// and its cut, the saved score (again after a failure, dropped after going back), the
// reloaded list, and the stand-in's verbs.

#include "app/base/async.h"
#include "app/base/services.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/activity/result.h"
#include "app/screens/frame/nav.h"
#include "app/screens/verbs/verbs.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/draws.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_keeps.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QApplication>
#include <QTest>

#include <memory>

using namespace kit;

using screentest::find;
using screentest::tap;

namespace {

// Builds a verb object as the screen reads it: fixed id 7, infinitive être, and one {who, form}
// entry per given form, paired in order with the six persons. It takes at most six forms. firstWho
// replaces je, as for "j'". An empty list gives an empty forms array.
Json verb(const QStringList& forms, const QString& firstWho = QStringLiteral("je")) {
    Json v = Json::object();
    v["id"] = 7;
    v["inf"] = "être";
    v["en"] = "to be";
    Json fs = Json::array();
    const QStringList who{firstWho, "tu", "il/elle", "nous", "vous", "ils/elles"};
    for (int i = 0; i < forms.size(); ++i) fs.push_back(Json{{"who", ss(who[i])}, {"form", ss(forms[i])}});
    v["forms"] = fs;
    return v;
}

}  // namespace

class TestVerbs : public QObject {
    Q_OBJECT
    TestServer server_;
    // Set again in each init by startGuest. playAll reads what it spoke and sets how long a form
    // takes to finish.
    FakeSpeech* speech_ = nullptr;
    // Reset in cleanup, so each test's screen is gone before the next test builds its own.
    std::unique_ptr<Navigator> nav_;

    // The logged POST requests to path; each holds the sent JSON under "body".
    std::vector<Json> posts(const QString& path) { return server_.requests(path, QStringLiteral("POST")); }
    QWidget* openScreen() {
        nav_ = screentest::stack();
        // The verbs screen is started detached on the stack's first page, and it is then taken as
        // the stack's top.
        pmDetach(Nav::verbs(nav_->first()));
        QWidget* s = nav_->top();
        (void)QTest::qWaitFor([&] { return find(s, QStringLiteral("verbs.list")) != nullptr; }, 10000);
        return s;
    }
    // Taps the card named after the infinitive and waits until the verb's page exists.
    void openVerb(QWidget* s, const QString& inf) {
        QVERIFY(tap(s, QStringLiteral("verbs.card.") + inf));
        QTRY_VERIFY(find(s, QStringLiteral("verbs.page")));
    }
    // Answers every question right, then the result shows.
    void takeQuiz(QWidget* s, int wrong = -1) {
        // With wrong set to a question index, that question alone gets an option other than the
        // right one; the default -1 answers all six right.
        QVERIFY(tap(s, QStringLiteral("verbs.test")));
        for (int k = 0; k < 6; ++k) {
            Quiz* q = nullptr;
            // The predicate also stores the quiz item in q; it succeeds only once question k's
            // page is visible and holds one.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    auto* page = find(s, QStringLiteral("verbs.question.%1").arg(k));
                    return page && page->isVisible() && (q = find<Quiz>(page, QStringLiteral("verbs.quizItem")));
                },
                3000));
            int pick = 0;
            // Scans up to four options and picks the first whose rightness matches what question k
            // needs. If none matches, option 0 is tapped.
            for (int o = 0; o < 4; ++o) {
                auto* opt = find<Pressable>(q, QStringLiteral("quiz.option.%1").arg(o));
                if (!opt) break;
                // The first three characters of the option's accessible name are dropped before it
                // is compared with the expected form.
                const bool isRight = opt->accessibleName().mid(3) == rightOf(s, k);
                // For k equal to wrong this picks the first wrong option; for every other k it
                // picks the right one.
                if (isRight == (k != wrong)) {
                    pick = o;
                    break;
                }
            }
            QVERIFY(tap(q, QStringLiteral("quiz.option.%1").arg(pick)));
            auto* next = find<PmButton>(q, QStringLiteral("quiz.next"));
            // Next is tapped twice on purpose, and six rounds must still reach exactly the result.
            next->tap();
            next->tap();  // a double click moves one question
        }
    }
    // The right form of question k, read from the question text "who ___   (inf)".
    QString rightOf(QWidget* s, int k) {
        // Splits the question text at " ___" to get the person, so "nous ___   (aller)" gives
        // "nous" and then "allons".
        auto* page = find(s, QStringLiteral("verbs.question.%1").arg(k));
        const QString q = find<PmText>(page, QStringLiteral("quiz.question"))->text();
        const QString who = q.section(QStringLiteral(" ___"), 0, 0);
        static const QHash<QString, QString> aller{{"je", "vais"}, {"tu", "vas"}, {"il/elle", "va"}, {"nous", "allons"}, {"vous", "allez"}, {"ils/elles", "vont"}};
        static const QHash<QString, QString> habiter{{"j'", "habite"},     {"tu", "habites"},   {"il/elle", "habite"},
                                                     {"nous", "habitons"}, {"vous", "habitez"}, {"ils/elles", "habitent"}};
        // Only aller and habiter are known here. An unknown person gives an empty string, which
        // matches no option.
        return (q.contains(QStringLiteral("(habiter)")) ? habiter : aller).value(who);
    }

private slots:
    // One server serves every test in the case.
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        // Each test starts as a guest with fresh fake speech. Seed 5 makes the screen's random
        // choices repeat from run to run.
        speech_ = screentest::startGuest(server_);
        pmSetRandomSeedForTests(5);
    }
    // The stack goes first so its screen cannot act on a server or speech of the next test.
    void cleanup() {
        nav_.reset();
        pmSetRandomSeedForTests(std::nullopt);
        // Lets pending events run, so deferred deletions from the torn-down stack finish here.
        QTest::qWait(0);
    }

    void quizMaking_data() {
        QTest::addColumn<QStringList>("forms");
        QTest::addColumn<int>("options");
        // Options follow the distinct forms, capped at four: five distinct forms give 4, two give
        // 2, and one gives 1.
        QTest::newRow("six, two alike") << QStringList{"parle", "parles", "parle", "parlons", "parlez", "parlent"} << 4;
        QTest::newRow("two distinct") << QStringList{"a", "b", "a", "b", "a", "b"} << 2;
        QTest::newRow("one form") << QStringList{"suis"} << 1;
    }
    void quizMaking() {
        QFETCH(QStringList, forms);
        QFETCH(int, options);
        // The test's own generator, seeded 1, is handed to makeQuiz, so the case does not depend
        // on the app's seed.
        QRandomGenerator rng(1);
        const auto qs = VerbsScreen::makeQuiz(verb(forms), rng);
        QCOMPARE(qs.size(), forms.size());
        QStringList asked;
        for (const auto& q : qs) {
            // No option appears twice in a question.
            QCOMPARE(QSet<QString>(q.options.begin(), q.options.end()).size(), q.options.size());
            QCOMPARE(q.options.size(), options);
            QVERIFY(q.a >= 0 && q.a < q.options.size());
            QVERIFY(q.q.endsWith(QStringLiteral(" ___   (être)")));
            // The spoken answer is the option at the right index.
            QCOMPARE(q.say, q.options[q.a]);
            asked << q.q;
        }
        asked.removeDuplicates();
        // The question text carries the person, so six questions stay distinct even when forms
        // repeat, as in a, b, a, b.
        QCOMPARE(asked.size(), forms.size());  // each form once
        // A verb with no forms makes no questions.
        QCOMPARE(VerbsScreen::makeQuiz(verb({}), rng).size(), 0);
    }

    void sample() {
        // The sample is the first person and first form: "j'" joins with no space, "je" takes a
        // space, and no forms give a null string.
        QCOMPARE(VerbsScreen::sample(verb({"ai", "as"}, QStringLiteral("j'"))), QStringLiteral("j'ai"));
        QCOMPARE(VerbsScreen::sample(verb({"suis"})), QStringLiteral("je suis"));
        QCOMPARE(VerbsScreen::sample(verb({})), QString());
    }

    void standInVerbs() {
        // A token for an account made from an empty object, used for every call below.
        const QString token = server_.accountToken(Json::object());
        const Json verbs = server_.call(QStringLiteral("GET"), QStringLiteral("/api/verbs"), nullptr, token).json["verbs"];
        QCOMPARE(verbs.size(), size_t(18));
        QStringList infs;
        for (const Json& v : verbs) {
            infs << qs(v["inf"].get<std::string>());
            QCOMPARE(v["forms"].size(), size_t(6));
            QVERIFY(!v["example"].get<std::string>().empty());
            // Each verb's example must get a non-empty meaning back from /api/meaning; a failure
            // prints the example.
            const auto g = server_.call(QStringLiteral("POST"), QStringLiteral("/api/meaning"), Json{{"texts", Json::array({v["example"]})}}, token);
            QVERIFY2(!g.json["meanings"][0].get<std::string>().empty(), v["example"].dump().c_str());
            // The spoken text of each form ends with the form itself.
            for (const Json& f : v["forms"]) QVERIFY(qs(f["say"].get<std::string>()).endsWith(qs(f["form"].get<std::string>())));
        }
        for (const char* v : {"être", "avoir", "aller", "faire", "pouvoir", "vouloir"}) QVERIFY(infs.contains(QString::fromUtf8(v)));
        // The second verb elides its first person ("j'ai") but not its fourth ("nous avons").
        QCOMPARE(verbs[1]["forms"][0]["say"], Json("j'ai"));
        QCOMPARE(verbs[1]["forms"][3]["say"], Json("nous avons"));
        // A score above 100 is refused as unprocessable, and an unknown verb id as not found.
        QCOMPARE(server_.call(QStringLiteral("POST"), QStringLiteral("/api/verbs/3/complete"), Json{{"score", 101}}, token).status, 422);
        QCOMPARE(server_.call(QStringLiteral("POST"), QStringLiteral("/api/verbs/99/complete"), Json{{"score", 10}}, token).status, 404);
    }

    // Play all says every form in order; a row tap cuts it and says its own form.
    void playAll() {
        auto* s = openScreen();
        openVerb(s, QStringLiteral("aller"));
        server_.clearLog();
        QVERIFY(tap(s, QStringLiteral("verbs.playAll")));
        // One /api/say request per form, six in all, before the fake speech reports them spoken.
        QTRY_COMPARE_WITH_TIMEOUT(posts(QStringLiteral("/api/say")).size(), size_t(6), 5000);
        QTRY_COMPARE(speech_->spoken.size(), 6);
        QStringList bodies;
        for (const Json& p : posts(QStringLiteral("/api/say"))) bodies << qs(p["body"]["text"].get<std::string>());
        // The spoken text uses one pronoun ("il va"), not the "il/elle" label of the forms.
        QCOMPARE(bodies, (QStringList{"je vais", "tu vas", "il va", "nous allons", "vous allez", "ils vont"}));
        speech_->spoken.clear();
        // Each form now takes 100 ms to finish, so the second play-all is still on its first form
        // when the row is tapped.
        speech_->finishAfterMs = 100;
        QVERIFY(tap(s, QStringLiteral("verbs.playAll")));
        QTRY_COMPARE(speech_->spoken.size(), 1);
        QVERIFY(tap(s, QStringLiteral("verbs.form.4")));
        QTest::qWait(500);
        // Only the first form of the cut run and the tapped row's form were spoken.
        QCOMPARE(speech_->spoken, (QStringList{"je vais", "vous allez"}));
    }

    // 5 of 6 posts 83 to the numeric id; back from the result reloads the list with the star.
    void quizSavesAndReloads() {
        auto* s = openScreen();
        openVerb(s, QStringLiteral("aller"));
        // Question 2 is answered wrong: 5 of 6 is 83.3, sent as 83.
        takeQuiz(s, 2);
        QTRY_VERIFY(find(s, QStringLiteral("verbs.result")));
        const auto sent = posts(QStringLiteral("/api/verbs/3/complete"));
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(qs(sent[0]["body"].dump()), QStringLiteral(R"({"score":83})"));
        QCOMPARE(find<GameResult>(s, QStringLiteral("gameResult"))->score(), 83);
        QCOMPARE(find<GameResult>(s, QStringLiteral("gameResult"))->xp(), std::optional<qint64>(13));
        {
            // The verb's line and "Experience" stand together: 8 px apart, no band between.
            QApplication::processEvents();
            QWidget* line = find(s, QStringLiteral("verbs.resultRow"));
            QWidget* xp = find(s, QStringLiteral("resultXp"));
            QVERIFY(line && xp);
            auto* text = qobject_cast<PmText*>(line);
            // For a text widget the foot is taken from its height for its width, not from its
            // whole widget height.
            const int lineFoot = line->mapTo(s, QPoint(0, 0)).y() + (text ? text->heightForWidth(line->width()) : line->height());
            const int gap = xp->mapTo(s, QPoint(0, 0)).y() - lineFoot;
            // Allows the 8 px gap plus one for rounding; a negative gap means overlap.
            QVERIFY2(gap >= 0 && gap <= 9, qPrintable(QString::number(gap)));
        }
        // The count of list requests before going back, so the reload can be seen as exactly one
        // more.
        const size_t lists = server_.requests(QStringLiteral("/api/verbs"), QStringLiteral("GET")).size();
        QVERIFY(nav_->handleBack());
        QTRY_COMPARE(server_.requests(QStringLiteral("/api/verbs"), QStringLiteral("GET")).size(), lists + 1);
        QTRY_VERIFY(find(s, QStringLiteral("verbs.list")));
        QTRY_COMPARE(find<GmChip>(find(s, QStringLiteral("verbs.card.aller")), QStringLiteral("verbs.best"))->text(), QStringLiteral("★ 83"));
        QCOMPARE(find<GmChip>(s, QStringLiteral("verbs.count"))->text(), QStringLiteral("1 of 18"));
        // The verbs screen is still on the stack above the first page.
        QCOMPARE(nav_->depth(), 2);
    }

    // The list reloaded after a result takes back requests again: the back arrow and the
    // system back close the screen, as they do on the list first shown.
    void backWorksOnTheReloadedList_data() {
        QTest::addColumn<bool>("arrow");
        QTest::newRow("back arrow") << true;
        QTest::newRow("system back") << false;
    }
    void backWorksOnTheReloadedList() {
        QFETCH(bool, arrow);
        auto* s = openScreen();
        QPointer<QWidget> screen(s);
        openVerb(s, QStringLiteral("aller"));
        takeQuiz(s);
        QTRY_VERIFY(find(s, QStringLiteral("verbs.result")));
        QVERIFY(nav_->handleBack());
        QTRY_VERIFY(find(s, QStringLiteral("verbs.list")) && find(s, QStringLiteral("verbs.list"))->isVisible());
        // The reloaded list must not hold back a back request, or the screen could not close.
        QVERIFY(!Navigator::refusesBack(s));
        if (arrow) {
            QWidget* list = find(s, QStringLiteral("verbs.list"));
            auto* back = find<Pressable>(find(list, QStringLiteral("topBar")), QStringLiteral("back"));
            QVERIFY(back);
            back->tap();
        } else {
            QVERIFY(nav_->handleBack());
        }
        // Closing leaves only the first page, and the screen object is deleted.
        QTRY_COMPARE(nav_->depth(), 1);
        QTRY_VERIFY(!screen);
    }

    // Back from a verb near the end of the list shows the list as it was: the same widgets,
    // scrolled as they were, the verb's card focused; after a quiz the reloaded list shows
    // the new score on those same cards.
    void backShowsTheListAsItWas_data() {
        QTest::addColumn<bool>("quiz");
        QTest::newRow("from the verb") << false;
        QTest::newRow("from the result, reloaded") << true;
    }
    void backShowsTheListAsItWas() {
        QFETCH(bool, quiz);
        auto* s = openScreen();
        // The habiter card lies far enough down that the list must scroll to show it.
        auto* scroll = find<QScrollArea>(s, QStringLiteral("verbs.scroll"));
        auto* card = find<Pressable>(s, QStringLiteral("verbs.card.habiter"));
        QVERIFY(scroll && card);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->ensureWidgetVisible(card);
        const int y = scroll->verticalScrollBar()->value();
        // A non-zero offset makes the later check a real test of restored scroll.
        QVERIFY(y > 0);
        QTRY_VERIFY(!nav_->arriving(s));  // keys press nothing on a page still coming in
        QVERIFY(keeps::focus(card));
        const size_t lists = server_.requests(QStringLiteral("/api/verbs"), QStringLiteral("GET")).size();
        // The action opens the card and comes back. The predicate says when the list has settled,
        // and after a quiz it waits for exactly one list reload.
        const auto r = keeps::watch(
            s,
            [&] {
                // Space on the focused card opens it, as a tap would.
                QTest::keyClick(card, Qt::Key_Space);
                QVERIFY(QTest::qWaitFor([&] { return find(s, QStringLiteral("verbs.page")) != nullptr; }, 3000));
                if (quiz) {
                    takeQuiz(s);
                    QVERIFY(QTest::qWaitFor([&] { return find(s, QStringLiteral("verbs.result")) != nullptr; }, 5000));
                }
                QVERIFY(nav_->handleBack());
            },
            [&] {
                auto* list = find(s, QStringLiteral("verbs.list"));
                return list && list->isVisible() && !find(s, QStringLiteral("verbs.page")) && !find(s, QStringLiteral("verbs.result")) &&
                       server_.requests(QStringLiteral("/api/verbs"), QStringLiteral("GET")).size() == lists + (quiz ? 1 : 0);
            },
            {.mayGo = {"pmFocusRing"}, .checkFocus = !quiz});  // a ring lives while its control has the focus
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        // The list comes back at the offset it had before the card was opened.
        QCOMPARE(scroll->verticalScrollBar()->value(), y);
        // Read on the window: after a result the window may no longer be the active one.
        QCOMPARE(s->window()->focusWidget(), card);
        auto* best = find<GmChip>(card, QStringLiteral("verbs.best"));
        // The best chip shows only after the quiz, and a full round gives ★ 100.
        QCOMPARE(best && best->isVisible(), quiz);
        if (quiz) QCOMPARE(best->text(), QStringLiteral("★ 100"));
    }

    // A verb's page keeps its top bar and forms through the quiz, the result and a round
    // taken again: only the round that ended (its quiz, then its result) goes, and the
    // keyboard goes on into the part that shows.
    void theVerbPageStaysThroughItsParts() {
        auto* s = openScreen();
        auto* card = find<Pressable>(s, QStringLiteral("verbs.card.aller"));
        QVERIFY(card);
        // Waits for the page's entrance to finish before keys are sent.
        QTRY_VERIFY(!nav_->arriving(s));
        QVERIFY(keeps::focus(card));
        QTest::keyClick(card, Qt::Key_Space);
        QTRY_VERIFY(find(s, QStringLiteral("verbs.page")) && find(s, QStringLiteral("verbs.page"))->isVisible());
        // Opening by keyboard puts the focus on the first form.
        QTRY_COMPARE(s->window()->focusWidget(), find(s, QStringLiteral("verbs.form.0")));
        // Guarded pointers, so the later checks show whether the bar and forms were deleted rather
        // than hidden.
        QPointer<QWidget> bar = find(find(s, QStringLiteral("verbs.page")), QStringLiteral("topBar"));
        QPointer<QWidget> forms = find(s, QStringLiteral("verbs.forms"));
        QVERIFY(bar && forms);
        auto* test = find(s, QStringLiteral("verbs.test"));
        QVERIFY(keeps::focus(test));
        // Starting the test may remove only focus rings; the forms are hidden, not destroyed.
        auto r = keeps::watch(
            s, [&] { QTest::keyClick(test, Qt::Key_Space); }, [&] { return find(s, QStringLiteral("verbs.quizPage")) != nullptr; },
            {.mayGo = {"pmFocusRing"}, .checkFocus = false});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QVERIFY(!forms->isVisible());
        QWidget* f = s->window()->focusWidget();
        // Keyboard focus moves into the first question.
        QVERIFY(f && find(s, QStringLiteral("verbs.question.0"))->isAncestorOf(f));

        // Finishing the quiz may remove only the quiz itself and focus rings.
        r = keeps::watch(
            s, [&] { takeQuiz(s); }, [&] { return find(s, QStringLiteral("verbs.result")) != nullptr; }, {.mayGo = {"verbs.quiz", "pmFocusRing"}, .checkFocus = false});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        // During the result the bar shows the infinitive alone.
        QCOMPARE(qobject_cast<GmTopBar*>(bar.data())->title(), QStringLiteral("aller"));
        QVERIFY(!find(s, QStringLiteral("verbs.quiz")));

        // Playing again may remove only the result and focus rings.
        r = keeps::watch(
            s, [&] { QVERIFY(tap(s, QStringLiteral("playAgain"))); }, [&] { return find(s, QStringLiteral("verbs.quizPage")) != nullptr; },
            {.mayGo = {"gameResult", "pmFocusRing"}, .checkFocus = false});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QVERIFY(bar && forms);
        // On a new round the title carries the meaning as well.
        QCOMPARE(qobject_cast<GmTopBar*>(bar.data())->title(), QStringLiteral("aller · to go"));
        QTRY_VERIFY(find(s, QStringLiteral("verbs.question.0")) && find(s, QStringLiteral("verbs.question.0"))->isVisible());
        QVERIFY(!find(s, QStringLiteral("gameResult")));
    }

    void failedSaveIsSentAgain() {
        auto* s = openScreen();
        openVerb(s, QStringLiteral("aller"));
        // Only the first save fails, with a 500 and a message; later ones pass.
        server_.fault(QStringLiteral("/api/verbs/3/complete"), Json{{"status", 500}, {"body", R"({"message":"Not now."})"}, {"times", 1}});
        takeQuiz(s);
        // The toast shows the server's message.
        QTRY_VERIFY(Toast::current(s) && Toast::current(s)->text() == QStringLiteral("Not now."));
        auto* last = find(s, QStringLiteral("verbs.question.5"));
        QTRY_VERIFY(last && last->isVisible());
        // The last question stays shown, and tapping next on it again sends the save again.
        find<PmButton>(last, QStringLiteral("quiz.next"))->tap();
        QTRY_VERIFY(find(s, QStringLiteral("verbs.result")));
        const auto sent = posts(QStringLiteral("/api/verbs/3/complete"));
        // Two saves: the failed one and the repeat, both with the full score of 100.
        QCOMPARE(sent.size(), size_t(2));
        QCOMPARE(qs(sent[1]["body"].dump()), QStringLiteral(R"({"score":100})"));
    }

    // The screen closed while the score is on its way, saved or refused: the answer finds
    // nothing to show on and raises nothing.
    void closedWhileSaving_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("saved") << 200;
        QTest::newRow("refused") << 500;
    }
    void closedWhileSaving() {
        QFETCH(int, status);
        auto* s = openScreen();
        QPointer<QWidget> screen(s);
        openVerb(s, QStringLiteral("aller"));
        // Every answer waits 400 ms; the refused case also gets a status and a message.
        Json fault{{"delay_ms", 400}};
        if (status != 200) fault = Json{{"delay_ms", 400}, {"status", status}, {"body", R"({"message":"Not now."})"}};
        server_.fault(QStringLiteral("/api/verbs/3/complete"), fault);
        // The escape count before the quiz, so any new escape shows as a difference.
        const int escaped = harness::escapes();
        takeQuiz(s);
        QTRY_VERIFY(find(s, QStringLiteral("verbs.saving")));
        // The screen is popped while its save is still waiting.
        nav_->pop();
        QTRY_VERIFY(!screen);
        // 700 ms outlasts the 400 ms delay, so the answer arrives after the screen is gone.
        QTest::qWait(700);
        QCOMPARE(posts(QStringLiteral("/api/verbs/3/complete")).size(), size_t(1));
        QVERIFY(!Toast::current(nav_.get()));
        // No toast on the stack and no new escape.
        QCOMPARE(harness::escapes(), escaped);
    }

    // A completion answered after the learner went back leaves the list shown.
    void lateCompletionKeepsList() {
        auto* s = openScreen();
        openVerb(s, QStringLiteral("aller"));
        server_.fault(QStringLiteral("/api/verbs/3/complete"), Json{{"delay_ms", 400}});
        takeQuiz(s);
        QTRY_VERIFY(find(s, QStringLiteral("verbs.saving")));
        // Back while the save is waiting shows the list.
        QVERIFY(nav_->handleBack());
        QTRY_VERIFY(find(s, QStringLiteral("verbs.list")));
        QTest::qWait(700);
        // The late answer, after 700 ms, neither brings back a result nor leaves the list.
        QVERIFY(find(s, QStringLiteral("verbs.list")));
        QVERIFY(!find(s, QStringLiteral("verbs.result")));
        QCOMPARE(nav_->depth(), 2);
    }
};

PM_TEST_MAIN(TestVerbs)
#include "tst_verbs.moc"
