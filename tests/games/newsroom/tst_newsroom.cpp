// The newsroom through its pages against the stand-in server: the writing page's count
// and button, the correction request, the corrected page's scores and printed text, the
// drafts kept while the game is open, and a reply that comes after the game has gone.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/games/newsroom/newsroom.h"
#include "app/screens/games/registry.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace kit;

using screentest::find;
using screentest::textOf;

namespace {

// Builds n copies of "mot" joined by single spaces, so words(3) is "mot mot mot" and its word
// count is exactly n; words(0) is the empty string.
QString words(int n) {
    QStringList w;
    for (int i = 0; i < n; ++i) w << QStringLiteral("mot");
    return w.join(QLatin1Char(' '));
}

}  // namespace

// Each test opens the game in a fresh Navigator and shapes the task list and the correction reply
// with faults on the test server; init starts a guest session and clears earlier faults, so one
// test's replies never reach the next.
class TestNewsroom : public QObject {
    Q_OBJECT
    TestServer server_;
    // Owns the page stack and, through it, the game; cleanup resets it so each test starts with no
    // screen left.
    std::unique_ptr<Navigator> nav_;

    // Answers GET on the task route with status 200 and a body of {"tasks": tasks} as text, so the
    // game lists exactly these tasks in this order, and openTask(i) picks the i-th one.
    void serve(const Json& tasks) {
        server_.fault(QStringLiteral("/api/games/newsroom"), Json{{"status", 200}, {"body", Json{{"tasks", tasks}}.dump()}, {"method", "GET"}});
    }
    // Pushes the game screen and waits up to 10 s for a child named "newsroom", because the game
    // is built after its tasks load; returns nullptr on timeout, so every caller checks the result
    // with QVERIFY first.
    Newsroom* open() {
        nav_ = std::make_unique<Navigator>(new QWidget);
        nav_->resize(420, 820);
        nav_->show();
        [[maybe_unused]] auto t = nav_->push(gameScreen(QStringLiteral("newsroom")));
        Newsroom* room = nullptr;
        // The assignment inside the lambda keeps the last lookup, so on success room already holds
        // the game and no second search is needed.
        if (!QTest::qWaitFor([&] { return (room = nav_->findChild<Newsroom*>(QStringLiteral("newsroom"))) != nullptr; }, 10000)) return nullptr;
        return room;
    }
    // Every POST the server logged on the correction route, oldest first; each entry's "body" is
    // the request body, and the vector's size counts the sends that reached the server.
    std::vector<Json> corrections() { return server_.requests(QStringLiteral("/api/games/newsroom/correct"), QStringLiteral("POST")); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        server_.startGuestSession();
        server_.clearFaults();
    }
    // Destroying the navigator deletes the game; the zero wait lets deferred deletions and queued
    // events run before the next test begins.
    void cleanup() {
        nav_.reset();
        QTest::qWait(0);
    }

    // A target of -1 leaves "min_words" out of the task. The rows put sending between 7 and 8
    // words: 7 of 120 cannot send, 8 of 120 can but is told to write more, and 120 of 120 gets the
    // check mark. With no target, 1 word already reads "✓ 1 of 1 words" yet stays unsendable.
    void writingPageFollowsTheCount_data() {
        QTest::addColumn<int>("target");  // -1: no "min_words"
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("sendable");
        QTest::newRow("7 words") << 120 << 7 << "7 of 120 words"
                                 << "Keep going" << false;
        QTest::newRow("8 of 120") << 120 << 8 << "8 of 120 words"
                                  << "You can send it now, but longer is better." << true;
        QTest::newRow("120 of 120") << 120 << 120 << "✓ 120 of 120 words"
                                    << "Long enough. Send it when you are happy." << true;
        QTest::newRow("no target, 1 word") << -1 << 1 << "✓ 1 of 1 words"
                                           << "Long enough. Send it when you are happy." << false;
    }
    void writingPageFollowsTheCount() {
        QFETCH(int, target);
        QFETCH(int, count);
        QFETCH(QString, line);
        QFETCH(QString, hint);
        QFETCH(bool, sendable);
        Json task = Json{{"id", 7}, {"type", "reply"}, {"title", "Trop de touristes ?"}, {"statement_fr", "Il y a trop de touristes."}};
        // The key is set only for a non-negative target, so the -1 row really serves a task
        // without it.
        if (target >= 0) task["min_words"] = target;
        serve(Json::array({task}));
        auto* room = open();
        QVERIFY(room);
        // With the key missing, the target line reads as zero words.
        if (target < 0) QCOMPARE(textOf(room, "newsroom.target"), QStringLiteral("At least 0 words"));
        room->openTask(0);
        // setPlainText replaces the whole draft; the count, hint and button follow it with no
        // send.
        room->editor()->setPlainText(words(count));
        QCOMPARE(textOf(room, "newsroom.count"), line);
        QCOMPARE(textOf(room, "newsroom.hint"), hint);
        QCOMPARE(find<PmButton>(room, "newsroom.send")->enabledLook(), sendable);
    }

    // The text field is 8 lines high at least and grows with its text inside the scrolling
    // page, never scrolling inside itself.
    void textFieldGrowsWithItsText() {
        serve(Json::array({Json{{"id", 7}, {"type", "reply"}, {"title", "T"}, {"min_words", 10}}}));
        auto* room = open();
        QVERIFY(room);
        room->openTask(0);
        QPlainTextEdit* field = room->editor();
        QTRY_VERIFY(field->isVisible());
        // The least height is eight line spacings plus 24 pixels; with a 17 px line spacing that
        // is 8 × 17 + 24 = 160.
        const int least = QFontMetrics(field->font()).lineSpacing() * 8 + 24;
        QCOMPARE(field->height(), least);
        QStringList lines;
        for (int i = 0; i < 20; ++i) lines << QStringLiteral("Ligne %1 de ma réponse.").arg(i + 1);
        field->setPlainText(lines.join(QLatin1Char('\n')));
        // Twenty lines are twelve more than the least eight, so the height must pass the least
        // plus ten line spacings; QTRY waits because the height changes only after layout runs.
        QTRY_VERIFY(field->height() > least + 10 * QFontMetrics(field->font()).lineSpacing());
        // A scroll range of 0 means the field has grown to hold all of its text and has nothing to
        // scroll by itself.
        QTRY_COMPARE(field->verticalScrollBar()->maximum(), 0);
        // Emptied, it returns to its least height.
        field->setPlainText(QString());
        QTRY_COMPARE(field->height(), least);
    }

    // The reading page: the hand on top, then the title and the line, the dots under them.
    void readingPageDrawsTheDotsUnderItsTexts() {
        serve(Json::array({Json{{"id", 7}, {"type", "reply"}, {"title", "T"}, {"min_words", 10}}}));
        // The correction answers after 3000 ms, so the reading page stays up long enough to be
        // measured.
        server_.fault(QStringLiteral("/api/games/newsroom/correct"), Json{{"status", 200}, {"body", "{}"}, {"delay_ms", 3000}});
        auto* room = open();
        QVERIFY(room);
        room->openTask(0);
        room->editor()->setPlainText(words(12));
        find<PmButton>(room, "newsroom.send")->tap();
        QTRY_VERIFY(room->page() == Newsroom::Page::reading);
        QWidget* page = room->findChild<QWidget*>(QStringLiteral("newsroom.reading"));
        QVERIFY(page);
        // Lets pending layout run so the positions compared below are final.
        QApplication::processEvents();
        QWidget* dots = page->findChild<QWidget*>(QStringLiteral("newsroom.dots"));
        QVERIFY(dots);
        // For every visible text on the reading page, its bottom edge in page coordinates must be
        // at or above the dots' top edge; the failing text is printed as the message.
        for (PmText* t : page->findChildren<PmText*>())
            if (t->isVisible()) QVERIFY2(t->mapTo(page, QPoint(0, t->height())).y() <= dots->mapTo(page, QPoint(0, 0)).y(), qPrintable(t->text()));
    }

    void sendsTheIdAsReceivedAndTheTextAsTyped() {
        serve(Json::array({Json{{"id", 7}, {"type", "reply"}, {"title", "T"}, {"min_words", 10}}}));
        auto* room = open();
        QVERIFY(room);
        room->openTask(0);
        // The leading two spaces and the trailing space check that the text is sent untrimmed.
        const QString typed = QStringLiteral("  Je pense que les touristes aident les commerces du village. ");
        room->editor()->setPlainText(typed);
        find<PmButton>(room, "newsroom.send")->tap();
        // The stand-in's correction: a reply, slow on a busy machine.
        QVERIFY(QTest::qWaitFor([&] { return room->page() == Newsroom::Page::corrected; }, 15000));
        QCOMPARE(corrections().size(), size_t(1));
        // The expected body has exactly task_id, the number 7 as it was served, and the text;
        // comparing whole objects fails on any extra or missing key.
        Json expected = Json::object();
        expected["task_id"] = 7;
        expected["text"] = ss(typed);
        QCOMPARE(corrections()[0]["body"], expected);
    }

    // Each value is JSON text parsed before scoring. The rows show the scale running from 0 to 5:
    // a numeric string "4" reads as 4, 3.5 keeps its half, 7 is held at 5, -2 is raised to 0, and
    // null or the non-finite strings "NaN" and "Infinity" give 0.
    void scores_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text 4") << R"("4")"
                                << "4";
        QTest::newRow("3.5") << "3.5"
                             << "3.5";
        QTest::newRow("7") << "7"
                           << "5";
        QTest::newRow("-2") << "-2"
                            << "0";
        QTest::newRow("null") << "null"
                              << "0";
        QTest::newRow("NaN as text") << R"("NaN")"
                                     << "0";
        QTest::newRow("Infinity as text") << R"("Infinity")"
                                          << "0";
    }
    void scores() {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        // Runs the whole chain: parse, then scoreValue, then scoreText.
        QCOMPARE(Newsroom::scoreText(Newsroom::scoreValue(Json::parse(ss(value)))), shown);
    }

    // The first character as a reader sees it: a precomposed "É" is one code unit, "E" followed by
    // a combining acute is two, and the cook emoji is several code points joined by zero-width
    // joiners; each must be returned whole, and an empty string gives an empty result.
    void dropCapsAreWholeCharacters() {
        QCOMPARE(Newsroom::firstGrapheme(QStringLiteral("Élodie")), QStringLiteral("É"));
        QCOMPARE(Newsroom::firstGrapheme(QStringLiteral("E\u0301lodie")), QStringLiteral("E\u0301"));
        QCOMPARE(Newsroom::firstGrapheme(QStringLiteral("👩‍🍳 Bonjour")), QStringLiteral("👩‍🍳"));
        QCOMPARE(Newsroom::firstGrapheme(QString()), QString());
    }

    // Task 0 is a reply asking for 9 words; task 1 is an article with an opening line. The
    // correction fault has no "times", so both sends get the same reply.
    void correctedPageOfAReplyAndOfAnArticle() {
        serve(Json::array({Json{{"id", 1}, {"type", "reply"}, {"title", "Lettre"}, {"min_words", 9}},
                           Json{{"id", 2}, {"type", "article"}, {"title", "Article"}, {"start_fr", "Hier soir, il a neigé."}}}));
        server_.fault(
            QStringLiteral("/api/games/newsroom/correct"),
            Json{{"status", 200},
                 {"body", Json{{"corrected", "Élodie pense que c\u2019est bien."}, {"words", 0}, {"changes", Json::array()}, {"scores", Json{{"task", "4"}}}}.dump()}});
        auto* room = open();
        QVERIFY(room);
        room->openTask(0);
        room->editor()->setPlainText(words(8));
        room->send();
        QVERIFY(QTest::qWaitFor([&] { return room->page() == Newsroom::Page::corrected; }, 5000));
        // The drop cap holds the first character "É" and the printed text goes on from the second,
        // so together they spell the corrected sentence.
        QCOMPARE(textOf(room, "newsroom.dropCap"), QStringLiteral("É"));
        QCOMPARE(textOf(room, "newsroom.printedText"), QStringLiteral("lodie pense que c\u2019est bien."));
        // The count shown is the reply's "words" value of 0, not the 8 words typed.
        QCOMPARE(textOf(room, "newsroom.words"), QStringLiteral("You wrote 0 words. The task asks for at least 9."));
        QCOMPARE(textOf(room, "newsroom.nclc"), QStringLiteral("Estimated writing level: NCLC –"));
        // An empty "changes" list shows no change entry at all.
        QVERIFY(!find(room, "newsroom.change"));
        // This is the class's own tap: no waiting, and it fails the test if "Another" is not
        // found.
        tap(room, "newsroom.another");
        QCOMPARE(room->page(), Newsroom::Page::list);

        room->openTask(1);
        // The article's editor opens empty: the reply's draft belongs to task 0 only.
        QVERIFY(room->editor()->toPlainText().isEmpty());
        room->editor()->setPlainText(words(8));
        room->send();
        QVERIFY(QTest::qWaitFor([&] { return room->page() == Newsroom::Page::corrected; }, 5000));
        // An article's corrected page has no drop cap and shows the task's "start_fr" line
        // instead.
        QVERIFY(!find(room, "newsroom.dropCap"));
        QCOMPARE(textOf(room, "newsroom.start"), QStringLiteral("Hier soir, il a neigé."));
    }

    // The task has no "type", and the correction reply is a JSON array rather than an object.
    void replyThatIsNoMap() {
        serve(Json::array({Json{{"id", 1}, {"title", "Lettre"}, {"min_words", 30}}}));
        server_.fault(QStringLiteral("/api/games/newsroom/correct"), Json{{"status", 200}, {"body", "[]"}});
        auto* room = open();
        QVERIFY(room);
        room->openTask(0);
        room->editor()->setPlainText(words(9));
        room->send();
        QVERIFY(QTest::qWaitFor([&] { return room->page() == Newsroom::Page::corrected; }, 5000));
        // With no usable reply, the count shown is that of the 9 typed words, measured against the
        // task's 30.
        QCOMPARE(textOf(room, "newsroom.words"), QStringLiteral("You wrote 9 words. The task asks for at least 30."));
        // Missing scores show as 0 out of 5.
        QCOMPARE(find<ResultRow>(room, "newsroom.score.grammar")->valueText(), QStringLiteral("0 / 5"));
        QVERIFY(!find(room, "newsroom.printedText"));
    }

    // Drafts are kept per task while the game lives: leaving a task keeps its text, and another
    // task opens empty.
    void draftsStayWhileTheGameIsOpen() {
        serve(Json::array({Json{{"id", 1}, {"title", "Un"}}, Json{{"id", 2}, {"title", "Deux"}}}));
        auto* room = open();
        QVERIFY(room);
        room->openTask(0);
        room->editor()->setPlainText(QStringLiteral("Mon brouillon"));
        room->back();
        QCOMPARE(room->page(), Newsroom::Page::list);
        room->openTask(1);
        QVERIFY(room->editor()->toPlainText().isEmpty());
        room->back();
        room->openTask(0);
        QCOMPARE(room->editor()->toPlainText(), QStringLiteral("Mon brouillon"));
    }

    // In the phone's frame: a kept draft reopens with the cursor after it, so typing goes on
    // at its end; sending keeps the keyboard in the game (the reading page, then the
    // corrected page's first control), with the ring only when "Send" was pressed from the
    // keyboard.
    void sendingKeepsTheKeyboard_data() {
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("Return on Send") << true;
        QTest::newRow("Send tapped from the field") << false;
    }
    void sendingKeepsTheKeyboard() {
        QFETCH(bool, byKeys);
        serve(Json::array({Json{{"id", 1}, {"title", "Un"}}}));
        auto* room = open();
        QVERIFY(room);
        // Activates the window and waits for the push animation to end, so focus moving into the
        // editor is not undone by the page change.
        QApplication::setActiveWindow(nav_.get());
        QVERIFY(QTest::qWaitForWindowActive(nav_.get()));
        QVERIFY(QTest::qWaitFor([&] { return !nav_->isAnimating(); }, 5000));
        room->openTask(0);
        // Opening a task must put focus in the editor, without any click from the test.
        QVERIFY(QTest::qWaitFor([&] { return room->editor()->hasFocus(); }, 2000));
        QTest::keyClicks(room->editor(), words(9));
        room->back();
        room->openTask(0);
        QVERIFY(QTest::qWaitFor([&] { return room->editor()->hasFocus(); }, 2000));
        // The typed " fin" lands after the kept nine words only if the reopened editor put the
        // cursor at the end.
        QTest::keyClicks(room->editor(), QStringLiteral(" fin"));
        QCOMPARE(room->draft(), words(9) + QStringLiteral(" fin"));
        if (byKeys) {
            // Tabs at most six times until Send has focus; the bound stops the loop if Send never
            // takes focus, and the next check reports where focus stopped.
            for (int i = 0; i < 6 && QApplication::focusWidget() && QApplication::focusWidget()->objectName() != QLatin1String("newsroom.send"); ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("newsroom.send"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            tap(room, QStringLiteral("newsroom.send"));
        }
        // The send switches to the reading page at once, before the server answers, and focus
        // moves onto that page.
        QCOMPARE(room->page(), Newsroom::Page::reading);
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("newsroom.reading"));
        QVERIFY(QTest::qWaitFor([&] { return room->page() == Newsroom::Page::corrected; }, 5000));
        QWidget* f = QApplication::focusWidget();
        QVERIFY(f);
        QCOMPARE(f->objectName(), QStringLiteral("newsroom.another"));
        // The focus ring is drawn only when Send was pressed from the keyboard.
        QCOMPARE(pmFocusRing(f) != nullptr, byKeys);
    }

    void failedCorrectionKeepsTheTextAndSendsAgain() {
        serve(Json::array({Json{{"id", 1}, {"title", "Un"}}}));
        // "times": 1 limits the 503 to the first send; the second send gets the server's usual
        // correction.
        server_.fault(QStringLiteral("/api/games/newsroom/correct"),
                      Json{{"status", 503}, {"body", Json{{"message", "L\u2019éditeur est en réunion."}}.dump()}, {"times", 1}});
        auto* room = open();
        QVERIFY(room);
        room->openTask(0);
        room->editor()->setPlainText(words(10));
        room->send();
        // Waits for both the return to the writing page and the toast carrying the server's
        // message.
        QVERIFY(QTest::qWaitFor([&] { return room->page() == Newsroom::Page::writing && Toast::current(room); }, 5000));
        QCOMPARE(Toast::current(room)->text(), QStringLiteral("L\u2019éditeur est en réunion."));
        QCOMPARE(room->editor()->toPlainText(), words(10));
        room->send();
        QVERIFY(QTest::qWaitFor([&] { return room->page() == Newsroom::Page::corrected; }, 5000));
        // Two POSTs: the failed one and the retry.
        QCOMPARE(corrections().size(), size_t(2));
    }

    void backIsRoutedByPage() {
        serve(Json::array({Json{{"id", 1}, {"title", "Un"}}}));
        // A 600 ms delay keeps the editor reading while back is pressed.
        server_.fault(QStringLiteral("/api/games/newsroom/correct"), Json{{"delay_ms", 600}});
        auto* room = open();
        QVERIFY(room);
        room->openTask(0);
        room->editor()->setPlainText(words(10));
        room->send();
        QCOMPARE(room->page(), Newsroom::Page::reading);
        // handleBack reports the back press as handled, yet the reading page stays.
        QVERIFY(nav_->handleBack());  // refused while the editor reads
        QCOMPARE(room->page(), Newsroom::Page::reading);
        QVERIFY(QTest::qWaitFor([&] { return room->page() == Newsroom::Page::corrected; }, 5000));
        // On the corrected page back returns to the list; a further back leaves the game, and the
        // stack returns to its first page, a depth of 1.
        QVERIFY(nav_->handleBack());
        QCOMPARE(room->page(), Newsroom::Page::list);
        QPointer<Newsroom> alive(room);
        QVERIFY(nav_->handleBack());
        QVERIFY(QTest::qWaitFor([&] { return nav_->depth() == 1; }, 3000));
    }

    // Leaving while the 400 ms correction is pending: after waiting 800 ms, well past the reply,
    // the stack is still at its first page and no toast appeared.
    void leavingWhileTheEditorReadsShowsNothingLater() {
        serve(Json::array({Json{{"id", 1}, {"title", "Un"}}}));
        server_.fault(QStringLiteral("/api/games/newsroom/correct"), Json{{"delay_ms", 400}});
        auto* room = open();
        QVERIFY(room);
        room->openTask(0);
        room->editor()->setPlainText(words(10));
        room->send();
        nav_->popToFirst();
        QTest::qWait(800);
        QCOMPARE(nav_->depth(), 1);
        QVERIFY(!Toast::current(nav_.get()));
    }

    // No fault is set, so this reads the server's own task list: at least 3 articles and 3
    // letters, each asking for 60 to 150 words; any type other than "article" is counted as a
    // letter.
    void standInTasks() {
        // harness::run drives the request to completion and returns its reply.
        const auto reply = harness::run(Api::I().get(QStringLiteral("/api/games/newsroom")));
        int articles = 0, letters = 0;
        for (const Json& t : reply["tasks"]) {
            (t["type"] == "article" ? articles : letters)++;
            const int m = t["min_words"].get<int>();
            QVERIFY(m >= 60 && m <= 150);
        }
        QVERIFY(articles >= 3);
        QVERIFY(letters >= 3);
    }

private:
    // Taps at once with no waiting; QVERIFY2 names a missing control and returns from this helper
    // only, the test being marked failed.
    void tap(QWidget* root, const QString& name) {
        auto* p = find<Pressable>(root, name);
        QVERIFY2(p, qPrintable(name));
        p->tap();
    }
};

PM_TEST_MAIN(TestNewsroom)
#include "tst_newsroom.moc"
