// "My mistakes": the filter chips in the server's order, the cards, hearing a card, the
// practice of the latest items and its way back, and the tutor when the notebook is empty.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/base/origins.h"
#include "app/base/services.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/say_practice.h"
#include "app/screens/frame/nav.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/notebook/notebook.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/chip_row.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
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
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace kit;

using screentest::find;
using screentest::texts;

namespace {

// Both serve and gets key on this path, so the GET count tracks exactly the notebook loads.
const QString kPath = QStringLiteral("/api/notebook");

// What the shown cards said, top to bottom as laid out.
QStringList saidDownThePage(QWidget* screen) {
    // Pairs each visible card's top edge, mapped into the screen, with its text, so the result
    // follows the layout rather than findChildren's order; cards hidden for another filter are
    // left out.
    std::vector<std::pair<int, QString>> shown;
    for (auto* t : screen->findChildren<PmText*>(QStringLiteral("notebook.said")))
        if (t->isVisible()) shown.emplace_back(t->mapTo(screen, QPoint(0, 0)).y(), t->text());
    // Pairs compare by y first, so the list reads top to bottom.
    std::sort(shown.begin(), shown.end());
    QStringList out;
    for (const auto& [y, text] : shown) out << text;
    return out;
}

// said and better carry i so cards can be told apart; why is empty for odd i, so cards with and
// without a reason both occur, and audio is set only when asked for.
Json item(const std::string& kind, int i, bool audio = false) {
    Json it = Json::object();
    it["kind"] = kind;
    it["where"] = "At the café";
    it["date"] = "14 Dec";
    it["said"] = "Je veux un café " + std::to_string(i);
    it["better"] = "Je voudrais un café " + std::to_string(i);
    it["meaning"] = "I would like a coffee";
    it["why"] = i % 2 ? "" : "More polite.";
    if (audio) it["audio"] = "/audio/cafe.ogg";
    return it;
}

// n items of one kind, numbered from 0, so item i says "Je veux un café i".
Json many(int n, const std::string& kind = "grammar") {
    Json items = Json::array();
    for (int i = 0; i < n; ++i) items.push_back(item(kind, i));
    return items;
}

}  // namespace

class TestNotebook : public QObject {
    Q_OBJECT
    TestServer server_;
    // Made in init and added to the service registry; the test keeps these pointers to switch the
    // recorder's permissions and to look at the players it made.
    FakeRecorder* recorder_ = nullptr;
    FakePlayers* players_ = nullptr;
    // Replaced by every open() and reset in cleanup, which tears down the screens between tests.
    std::unique_ptr<Navigator> nav_;

    void serve(const Json& reply, int times = -1) { server_.fault(kPath, Json{{"status", 200}, {"body", reply.dump()}, {"method", "GET"}, {"times", times}}); }
    // Filtering, practising and going back are each checked to leave this count unchanged.
    size_t gets() { return server_.requests(kPath, QStringLiteral("GET")).size(); }
    size_t says() { return server_.requests(QStringLiteral("/api/say"), QStringLiteral("POST")).size(); }

    // Builds a fresh navigator stack, opens the notebook from its first screen and waits up to 10
    // s for the frame to hold data or an error; it returns null if the top is not a NotebookScreen
    // or nothing arrived.
    NotebookScreen* open() {
        nav_ = screentest::stack();
        pmDetach(Nav::notebook(nav_->first()));
        auto* screen = qobject_cast<NotebookScreen*>(nav_->top());
        if (!screen || !QTest::qWaitFor([&] { return screen->frame()->data() || screen->frame()->error(); }, 10000)) return nullptr;
        return screen;
    }

    // Only visible chips named "notebook.filter." count, in findChildren's order, which the tests
    // compare to the reply's kind order.
    QStringList chips(QWidget* screen) {
        QStringList out;
        for (auto* c : screen->findChildren<GmChip*>())
            if (c->objectName().startsWith(QLatin1String("notebook.filter.")) && c->isVisible()) out << c->text();
        return out;
    }

    // The chip is looked up again inside the wait, so the check does not hang on a pointer to a
    // chip that the filter's redraw may have replaced.
    void filterTo(QWidget* screen, const QString& key) {
        auto* chip = find<GmChip>(screen, QStringLiteral("notebook.filter.") + key);
        QVERIFY(chip);
        chip->tap();
        QVERIFY(QTest::qWaitFor(
            [&] {
                auto* c = find<GmChip>(screen, QStringLiteral("notebook.filter.") + key);
                return c && c->isVisible() && c->property("selected").toBool();
            },
            2000));
    }

    // The first visible practice view, or null while the list shows.
    SayPractice* practice(QWidget* screen) {
        for (auto* s : screen->findChildren<SayPractice*>())
            if (s->isVisible()) return s;
        return nullptr;
    }

    void startPractice(QWidget* screen) {
        auto* b = find<PmButton>(screen, QStringLiteral("notebook.practise"));
        QVERIFY(b);
        b->tap();
        QVERIFY(QTest::qWaitFor([&] { return practice(screen) != nullptr; }, 2000));
    }

    // With the microphone blocked the practice offers "Skip speaking", which moves on like "Next".
    void skip(QWidget* screen) {
        // QPointer turns null if the view is deleted as the practice moves on, so the final wait
        // ends either way.
        QPointer<SayPractice> view = practice(screen);
        // init denies the microphone, so this tap leads to the skip control instead of a
        // recording.
        find<MicButton>(view, QStringLiteral("sayPractice.mic"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return find(view, QStringLiteral("sayPractice.skip")) != nullptr; }, 5000));
        find<Pressable>(view, QStringLiteral("sayPractice.skip"))->tap();
        // Either the next item replaced the view or the practice ended and hid it.
        QVERIFY(QTest::qWaitFor([&] { return !view || !view->isVisible(); }, 3000));
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        screentest::startGuest(server_, 10);
        auto* registry = services::registry();
        // The recorder refuses permission, streaming and file capture by default, so a practice
        // offers "Skip speaking"; tests that need a real check switch these on after opening the
        // screen.
        recorder_ = new FakeRecorder;
        recorder_->permission = false;
        recorder_->streamOk = false;
        recorder_->fileOk = false;
        players_ = new FakePlayers;
        registry->add(QString::fromLatin1(platform::kRecorder), recorder_);
        registry->add(QString::fromLatin1(platform::kPlayer), players_);
        Origins::setCurrent(Origins::from(server_.origin(), QStringLiteral("ws://127.0.0.1:1")));
        Voice::I().setSpeed(0.75);
    }
    void cleanup() {
        nav_.reset();
        // qWait(0) runs pending events, deferred deletes included, so the old screens are gone
        // before the next test builds its own.
        QTest::qWait(0);
    }

    // Known keys map to labels (register and politeness both read "Politeness"); an unknown key is
    // shown as it is, matching is case-sensitive so "Grammar" passes through unchanged, and an
    // empty key gives an empty label.
    void kinds_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("grammar") << "grammar"
                                 << "Grammar";
        QTest::newRow("vocabulary") << "vocabulary"
                                    << "Words";
        QTest::newRow("pronunciation") << "pronunciation"
                                       << "Sounds";
        QTest::newRow("register") << "register"
                                  << "Politeness";
        QTest::newRow("politeness") << "politeness"
                                    << "Politeness";
        QTest::newRow("naturalness") << "naturalness"
                                     << "Sounding natural";
        QTest::newRow("unknown") << "spelling"
                                 << "spelling";
        QTest::newRow("case matters") << "Grammar"
                                      << "Grammar";
        QTest::newRow("empty") << ""
                               << "";
    }
    void kinds() {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(NotebookScreen::kindLabel(key), label);
    }

    // Chips in the reply's order of "kinds" with its counts as given; the top chip counts every item.
    void chipsFollowTheReply() {
        // Four items, one of them of the unknown kind "spelling".
        Json items = Json::array({item("register", 0), item("grammar", 1), item("spelling", 2), item("politeness", 3)});
        Json kinds = Json::object();
        kinds["vocabulary"] = 0;
        kinds["register"] = 1;
        kinds["spelling"] = 1;
        kinds["grammar"] = 5;  // not the number of items: shown unchanged
        kinds["politeness"] = 1;
        serve(Json{{"items", items}, {"kinds", kinds}});
        NotebookScreen* screen = open();
        QVERIFY(screen);
        // Chips follow the order in which kinds was filled, vocabulary first, and a zero count is
        // still shown; register and politeness both read "Politeness", so two chips carry that
        // label.
        QCOMPARE(chips(screen), (QStringList{"All", "Words · 0", "Politeness · 1", "spelling · 1", "Grammar · 5", "Politeness · 1"}));
        // The count chip shows the four items, not the sum of the kinds' counts (0 + 1 + 1 + 5 + 1
        // = 8).
        QCOMPARE(find<GmChip>(screen, QStringLiteral("notebook.count"))->text(), QStringLiteral("4"));
        QCOMPARE(find<PmButton>(screen, QStringLiteral("notebook.practise"))->label(), QStringLiteral("🎤 Practise the latest 4"));
        QStringList labels;
        for (auto* l : screen->findChildren<PmLabel*>(QStringLiteral("notebook.kind"))) labels << l->text();
        QCOMPARE(labels.size(), 4);
        // Card 0 is of the register kind and card 2 of spelling; toLower keeps the check
        // independent of the label's case.
        QCOMPARE(labels[2].toLower(), QStringLiteral("spelling"));
        QCOMPARE(labels[0].toLower(), QStringLiteral("politeness"));
        QCOMPARE(texts(screen, QStringLiteral("notebook.said")).first(), QStringLiteral("Je veux un café 0"));
        // The better sentence is prefixed with a speaker icon, since tapping the card plays it.
        QCOMPARE(texts(screen, QStringLiteral("notebook.better")).first(), QStringLiteral("🔊 Je voudrais un café 0"));
        QCOMPARE(texts(screen, QStringLiteral("notebook.where")).first(), QStringLiteral("At the café · 14 Dec"));

        filterTo(screen, QStringLiteral("spelling"));
        QCOMPARE(texts(screen, QStringLiteral("notebook.said")), QStringList{QStringLiteral("Je veux un café 2")});
        // Under a filter the count chip still counts every item, while the practise button counts
        // only the filtered ones.
        QCOMPARE(find<GmChip>(screen, QStringLiteral("notebook.count"))->text(), QStringLiteral("4"));
        QCOMPARE(find<PmButton>(screen, QStringLiteral("notebook.practise"))->label(), QStringLiteral("🎤 Practise the latest 1"));
        // A kind without items left shows the empty card.
        filterTo(screen, QStringLiteral("vocabulary"));
        // vocabulary was listed with a count of 0, so its filter shows the empty card and no
        // practise button; none of this reloads.
        QVERIFY(find(screen, QStringLiteral("notebook.empty")));
        QVERIFY(!find(screen, QStringLiteral("notebook.practise")));
        QCOMPARE(gets(), size_t(1));
    }

    void badReplies_data() {
        QTest::addColumn<QString>("reply");
        // Each reply lacks a usable item list; the "kinds" array is ignored too, so only the All
        // chip remains and the count reads 0.
        QTest::newRow("nothing") << R"({})";
        QTest::newRow("items not a list") << R"({"items":"x","kinds":[1]})";
        QTest::newRow("not an object") << R"("hello")";
    }
    void badReplies() {
        QFETCH(QString, reply);
        // Scripted without a times value, unlike serve's callers.
        server_.fault(kPath, Json{{"status", 200}, {"body", reply.toStdString()}, {"method", "GET"}});
        NotebookScreen* screen = open();
        QVERIFY(screen);
        QVERIFY(find(screen, QStringLiteral("notebook.empty")));
        QCOMPARE(chips(screen), QStringList{QStringLiteral("All")});
        QCOMPARE(find<GmChip>(screen, QStringLiteral("notebook.count"))->text(), QStringLiteral("0"));
    }

    // Twelve items: the practice takes the first eight; "Next" moves one item, "Done" on the last.
    void practiseTheLatestEight() {
        // Twelve items, but the practise button offers only the latest eight.
        serve(Json{{"items", many(12)}, {"kinds", Json{{"grammar", 12}}}});
        NotebookScreen* screen = open();
        QVERIFY(screen);
        QCOMPARE(find<PmButton>(screen, QStringLiteral("notebook.practise"))->label(), QStringLiteral("🎤 Practise the latest 8"));
        startPractice(screen);
        for (int i = 0; i < 8; ++i) {
            SayPractice* view = practice(screen);
            QVERIFY(view);
            // The chip counts "i+1 of 8" and the view shows item i, so the practice walks the list
            // from the top.
            QCOMPARE(find<GmChip>(view, QStringLiteral("notebook.practiceChip"))->text(), QStringLiteral("%1 of 8").arg(i + 1));
            QCOMPARE(texts(view, QStringLiteral("notebook.practiceSaid")), QStringList{QStringLiteral("Je veux un café %1").arg(i)});
            if (i < 7) skip(screen);
        }
        // The last one ends on "Done" and goes back to the list.
        skip(screen);
        QVERIFY(QTest::qWaitFor([&] { return find(screen, QStringLiteral("notebook.practise")) != nullptr; }, 2000));
        QVERIFY(!practice(screen));
        // The practice neither reloads the notebook nor posts to /api/say or /api/review.
        QCOMPARE(gets(), size_t(1));
        QCOMPARE(says(), size_t(0));  // the practice asks no /api/say
        QVERIFY(server_.requests(QStringLiteral("/api/review"), QStringLiteral("POST")).empty());
    }

    // A single item: the practice's button reads "Done".
    void singleItemPracticeReadsDone() {
        serve(Json{{"items", many(1)}, {"kinds", Json{{"grammar", 1}}}});
        NotebookScreen* screen = open();
        QVERIFY(screen);
        // The recorder is allowed only after the screen opened, so this practice records instead
        // of offering a skip.
        recorder_->permission = true;
        recorder_->streamOk = true;
        recorder_->fileOk = true;
        server_.fault(QStringLiteral("/api/live-token"), Json{{"status", 503}, {"body", R"({"message":"no live"})"}});
        server_.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"),
                     Json{{"check", Json{{"heard", "je voudrais un café zéro"}, {"score", 90}, {"words", Json::array()}}}});
        startPractice(screen);
        QPointer<SayPractice> view = practice(screen);
        find<MicButton>(view, QStringLiteral("sayPractice.mic"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return view->speechCheck()->state() == MicState::recording; }, 3000));
        // 12800 bytes of audio pushed between the two taps, which start and stop the recording.
        recorder_->push(QByteArray(12800, char(0x10)));
        find<MicButton>(view, QStringLiteral("sayPractice.mic"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return bool(view->check()); }, 10000));
        // With a single item the practice's button reads "Done" rather than "Next".
        QCOMPARE(find<PmButton>(view, QStringLiteral("sayPractice.next"))->label(), QStringLiteral("Done"));
        find<PmButton>(view, QStringLiteral("sayPractice.next"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return find(screen, QStringLiteral("notebook.practise")) != nullptr && !practice(screen); }, 3000));
    }

    // Leaving the practice in the middle, by the top bar or the system back: same filter, no reload.
    void leavingKeepsTheFilter_data() {
        QTest::addColumn<bool>("systemBack");
        QTest::newRow("top bar") << false;
        QTest::newRow("system back") << true;
    }
    void leavingKeepsTheFilter() {
        QFETCH(bool, systemBack);
        // Two vocabulary items, so the practice under that filter counts "1 of 2".
        Json items = Json::array({item("grammar", 0), item("vocabulary", 1), item("grammar", 2), item("vocabulary", 3)});
        serve(Json{{"items", items}, {"kinds", Json{{"grammar", 2}, {"vocabulary", 2}}}});
        NotebookScreen* screen = open();
        QVERIFY(screen);
        filterTo(screen, QStringLiteral("vocabulary"));
        startPractice(screen);
        QCOMPARE(find<GmChip>(practice(screen), QStringLiteral("notebook.practiceChip"))->text(), QStringLiteral("1 of 2"));
        if (systemBack) {
            // The system back is taken by the practice and returns true, so the notebook stays on
            // the stack.
            QVERIFY(nav_->handleBack());
        } else {
            // The top bar belongs to the practice page, so its back button leaves only the
            // practice.
            auto* page = find(screen, QStringLiteral("notebook.practice"));
            page->findChild<GmTopBar*>()->backButton()->tap();
        }
        QVERIFY(QTest::qWaitFor([&] { return find(screen, QStringLiteral("notebook.practise")) != nullptr && !practice(screen); }, 2000));
        // Depth 2 is the first screen plus the notebook.
        QCOMPARE(nav_->depth(), 2);  // still on the notebook
        QVERIFY(find<GmChip>(screen, QStringLiteral("notebook.filter.vocabulary"))->property("selected").toBool());
        // The vocabulary filter is still chosen and still shows items 1 and 3 without a reload.
        QCOMPARE(texts(screen, QStringLiteral("notebook.said")), (QStringList{"Je veux un café 1", "Je veux un café 3"}));
        QCOMPARE(gets(), size_t(1));
        // Back on the list, the system back leaves the notebook.
        QVERIFY(nav_->handleBack());
        QVERIFY(QTest::qWaitFor([&] { return nav_->depth() == 1; }, 3000));
    }

    // Back from a practice, by its last "Done" or by the system back, the list sits where
    // the learner left it, and the card that had the focus has it again.
    void practiceKeepsTheListsPlace_data() {
        QTest::addColumn<bool>("systemBack");
        QTest::newRow("done") << false;
        QTest::newRow("system back") << true;
    }
    void practiceKeepsTheListsPlace() {
        QFETCH(bool, systemBack);
        serve(Json{{"items", many(14)}, {"kinds", Json{{"grammar", 14}}}});
        NotebookScreen* screen = open();
        QVERIFY(screen);
        // At 420 by 640 the fourteen cards overflow, so the list has a scroll range and a place to
        // keep.
        screen->window()->resize(420, 640);
        QApplication::setActiveWindow(screen->window());
        QTRY_VERIFY(keeps::pageOf(screen, QStringLiteral("notebook.scroll")) &&
                    keeps::pageOf(screen, QStringLiteral("notebook.scroll"))->verticalScrollBar()->maximum() > 0);
        // Runs the practice between the list being left and coming back, and compares the list's
        // scroll and the focus on card 6; an empty result means both returned as they were.
        const QString moved = keeps::place(
            screen,
            [&] {
                startPractice(screen);
                QVERIFY(!find(screen, QStringLiteral("notebook.list"))->isVisible());
                // While practising, the navigator sees the notebook as refusing back, so the
                // system back goes to the practice; afterwards it no longer refuses.
                QVERIFY(Navigator::refusesBack(nav_->top()));
                if (systemBack) {
                    QVERIFY(nav_->handleBack());
                } else {
                    // kPracticeSize skips reach the last item, whose button is "Done", ending the
                    // practice.
                    for (int i = 0; i < NotebookScreen::kPracticeSize; ++i) skip(screen);
                }
            },
            [&] { return !practice(screen) && find(screen, QStringLiteral("notebook.list"))->isVisible(); },
            {.scroll = QStringLiteral("notebook.scroll"), .focus = QStringLiteral("notebook.card.6")});
        QCOMPARE(moved, QString());
        QCOMPARE(nav_->depth(), 2);
        QVERIFY(!Navigator::refusesBack(nav_->top()));
        QCOMPARE(gets(), size_t(1));
    }

    // A check the server refuses says why on the practice's page, and the microphone is
    // ready again: nothing spins, and the next try is checked.
    void aRefusedCheckIsShown() {
        serve(Json{{"items", many(2)}, {"kinds", Json{{"grammar", 2}}}});
        NotebookScreen* screen = open();
        QVERIFY(screen);
        recorder_->permission = true;
        recorder_->streamOk = true;
        recorder_->fileOk = true;
        server_.fault(QStringLiteral("/api/live-token"), Json{{"status", 503}, {"body", R"({"message":"no live"})"}});
        // The speech check is refused with 422 just once, so the second try below reaches the
        // scripted result.
        server_.fault(QStringLiteral("/api/speech/check"), Json{{"status", 422}, {"body", R"({"message":"The recording is too short to check."})"}, {"times", 1}});
        server_.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"),
                     Json{{"check", Json{{"heard", "je voudrais un café zéro"}, {"score", 90}, {"words", Json::array()}}}});
        startPractice(screen);
        QPointer<SayPractice> view = practice(screen);
        // Each try taps the mic to record, waits until it records, pushes audio and taps again to
        // stop.
        auto say = [&] {
            find<MicButton>(view, QStringLiteral("sayPractice.mic"))->tap();
            QVERIFY(QTest::qWaitFor([&] { return view->speechCheck()->state() == MicState::recording; }, 3000));
            recorder_->push(QByteArray(12800, char(0x10)));
            find<MicButton>(view, QStringLiteral("sayPractice.mic"))->tap();
        };
        say();
        // The server's message appears as an error toast on the screen's own window.
        QVERIFY(QTest::qWaitFor([&] { return Toast::current(view) != nullptr; }, 10000));
        QCOMPARE(Toast::current(view)->text(), QStringLiteral("The recording is too short to check."));
        QVERIFY(Toast::current(view)->isError());
        QVERIFY(Toast::current(view)->isVisible());
        QCOMPARE(Toast::current(view)->window(), screen->window());
        // After the refusal the mic is ready again, no check is held and nothing is busy.
        QCOMPARE(view->speechCheck()->state(), MicState::ready);
        QVERIFY(!view->check());
        QVERIFY(!view->isBusy());
        // The refusal does not advance the practice.
        QVERIFY(practice(screen) == view);  // still on the same sentence
        say();
        QVERIFY(QTest::qWaitFor([&] { return bool(view->check()); }, 10000));
        // The second try is checked and carries the scripted score of 90.
        QCOMPARE(view->check()->score, 90);
    }

    // A card with audio plays it without asking the server; one without asks /api/say for it.
    void hearingACard() {
        // Item 0 carries an audio path, item 1 none.
        Json items = Json::array({item("grammar", 0, true), item("grammar", 1, false)});
        serve(Json{{"items", items}, {"kinds", Json{{"grammar", 2}}}});
        NotebookScreen* screen = open();
        QVERIFY(screen);
        find<PmCard>(screen, QStringLiteral("notebook.card.0"))->tap();
        // Looks through every player the fake made for one whose sources end with the card's audio
        // path; a player already gone is skipped.
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const auto& p : players_->made)
                    for (const QUrl& u : p ? p->sources : QVector<QUrl>{})
                        if (u.toString().endsWith(QLatin1String("/audio/cafe.ogg"))) return true;
                return false;
            },
            3000));
        QCOMPARE(says(), size_t(0));
        // Without audio the card posts its better sentence to /api/say with clear set.
        find<PmCard>(screen, QStringLiteral("notebook.card.1"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return says() == 1; }, 3000));
        const Json body = server_.requests(QStringLiteral("/api/say"), QStringLiteral("POST"))[0]["body"];
        QCOMPARE(body["text"], Json("Je voudrais un café 1"));
        QCOMPARE(body["clear"], Json(true));
    }

    // Empty, or filtered to a kind without items: "Talk to your tutor" opens one
    // conversation, and the notebook loads again after it, showing every kind.
    void tutorThenReload_data() {
        QTest::addColumn<bool>("filtered");
        QTest::newRow("empty notebook") << false;
        QTest::newRow("a kind without items") << true;
    }
    void tutorThenReload() {
        QFETCH(bool, filtered);
        Json kinds = Json::object();
        // Filtered: grammar has one item and vocabulary none, so choosing vocabulary shows the
        // empty notebook too.
        if (filtered) {
            kinds["grammar"] = 1;
            kinds["vocabulary"] = 0;
        }
        // times 1 limits this reply to the first load; the serve below answers the reload after
        // the conversation.
        serve(Json{{"items", filtered ? many(1) : Json::array()}, {"kinds", kinds}}, 1);
        NotebookScreen* screen = open();
        QVERIFY(screen);
        if (filtered) filterTo(screen, QStringLiteral("vocabulary"));
        QTRY_COMPARE(texts(screen, QStringLiteral("notebook.emptyTitle")), QStringList{QStringLiteral("Your notebook is empty")});
        serve(Json{{"items", many(2, "naturalness")}, {"kinds", Json{{"naturalness", 2}}}});
        auto* talk = find<PmButton>(screen, QStringLiteral("notebook.talk"));
        // Tapped twice, yet depth 3 below shows only one conversation was pushed.
        talk->tap();
        talk->tap();
        QVERIFY(QTest::qWaitFor([&] { return dynamic_cast<ConversationScreen*>(nav_->top()) != nullptr; }, 3000));
        QCOMPARE(nav_->depth(), 3);
        QCOMPARE(dynamic_cast<ConversationScreen*>(nav_->top())->kind, QStringLiteral("tutor"));
        // Opening the conversation does not reload the notebook; popping back does.
        QCOMPARE(gets(), size_t(1));
        nav_->pop();
        // The reload after the pop's transition, and the stand-in's reply: slow on a busy machine.
        QVERIFY(QTest::qWaitFor([&] { return gets() == 2; }, 15000));
        QVERIFY(QTest::qWaitFor([&] { return find(screen, QStringLiteral("notebook.practise")) != nullptr; }, 15000));
        // The reload rebuilds the chips from the new reply and returns the filter to All, even
        // when vocabulary had been chosen.
        QCOMPARE(chips(screen), (QStringList{"All", "Sounding natural · 2"}));
        QVERIFY(find<GmChip>(screen, QStringLiteral("notebook.filter.all"))->property("selected").toBool());
        QCOMPARE(texts(screen, QStringLiteral("notebook.said")), (QStringList{"Je veux un café 0", "Je veux un café 1"}));
        QVERIFY(!find(screen, QStringLiteral("notebook.empty")));
    }

    // A reload from the server (after a talk with the tutor) is a state change like any
    // other: the cards are kept by the mistake's id, so the same mistakes leave the page as
    // it was, scroll and focused card included; a mistake gone takes only its card, a new
    // one adds only its own, and one that changed is shown on its own card.
    void aReloadKeepsTheCards() {
        // Ids are "m" plus the number, so the first reply has m0 to m13.
        auto withId = [](Json it, int id) {
            it["id"] = "m" + std::to_string(id);
            return it;
        };
        Json first = Json::array();
        for (int i = 0; i < 14; ++i) first.push_back(withId(item("grammar", i), i));
        serve(Json{{"items", first}, {"kinds", Json{{"grammar", 14}}}}, 1);
        NotebookScreen* screen = open();
        QVERIFY(screen);
        screen->window()->resize(420, 640);
        QApplication::setActiveWindow(screen->window());
        auto* scroll = keeps::pageOf(screen, QStringLiteral("notebook.scroll"));
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // Card 6 takes the focus and the list scrolls to half its range, so a reload that rebuilt
        // the page would lose both.
        QVERIFY(keeps::focus(find(screen, QStringLiteral("notebook.card.6"))));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        QVERIFY(scroll->verticalScrollBar()->value() > 0);

        // Each reply builds on the last: item 4's said and why change, m2 is removed, m20 is put
        // first, and an extra item reuses the id m5.
        Json changed = first;
        changed[4]["said"] = "Je veux un thé";
        changed[4]["why"] = "Tea, this time.";
        Json gone = changed;
        gone.erase(gone.begin() + 2);
        Json added = gone;
        added.insert(added.begin(), withId(item("grammar", 20), 20));
        Json repeated = added;  // a reply that names one id twice still shows both items
        repeated.push_back(withId(item("grammar", 30), 5));
        auto saids = [](const Json& items) {
            QStringList out;
            for (const Json& it : items) out << qs(it["said"].get<std::string>());
            return out;
        };
        struct Step {
            const char* name;
            Json items;
            QStringList mayGo;
        };
        // mayGo names what may disappear on a step: when m2 is removed, its card, named
        // notebook.card.2, and a card shadow.
        const std::vector<Step> steps{
            {"same mistakes", first, {}}, {"one changed", changed, {}},    {"one gone", gone, {QStringLiteral("notebook.card.2"), QStringLiteral("notebook.cardShadow")}},
            {"one new", added, {}},       {"a repeated id", repeated, {}}, {"the same again", repeated, {}},
        };
        // GETs so far, starting with open's load; each wait looks for exactly one more.
        size_t loads = 1;
        for (const Step& step : steps) {
            // The kind count equals the item count, so the chips read "Grammar · n".
            serve(Json{{"items", step.items}, {"kinds", Json{{"grammar", step.items.size()}}}}, 1);
            // The focus ring lives while its control has the focus, which the frame drops while it loads.
            const QStringList mayGo = step.mayGo + QStringList{QStringLiteral("pmFocusRing")};
            const keeps::Report r = keeps::watch(
                screen, [&] { screen->frame()->reload(); },
                [&] { return gets() == loads + 1 && screen->frame()->data() && screen->frame()->body() && screen->frame()->body()->isVisible(); }, {.mayGo = mayGo});
            ++loads;
            QVERIFY2(r.kept(), qPrintable(QString::fromLatin1(step.name) + QStringLiteral(": ") + r.describe()));
            // The cards read top to bottom as the reply lists them, repeated id included, and the
            // count chip follows: 14, 14, 13, 14, 15, 15.
            QCOMPARE(saidDownThePage(screen), saids(step.items));
            QCOMPARE(find<GmChip>(screen, QStringLiteral("notebook.count"))->text(), QString::number(step.items.size()));
            QCOMPARE(chips(screen), (QStringList{"All", QStringLiteral("Grammar · %1").arg(step.items.size())}));
        }
        // The changed mistake's card says what the server says now, its reason included.
        QVERIFY(texts(screen, QStringLiteral("notebook.why")).contains(QStringLiteral("Tea, this time.")));
        // Cards keep their places' names in the new order: the new one is first.
        QCOMPARE(find<PmText>(find(screen, QStringLiteral("notebook.card.0")), QStringLiteral("notebook.said"))->text(), QStringLiteral("Je veux un café 20"));
    }

    // A kind tapped far along the chip row leaves the row where it was, and the row can be
    // moved with a plain wheel.
    void theKindRowKeepsItsPlace() {
        // Six kinds make the chip row wider than the screen, so it has a horizontal scroll range.
        Json items = Json::array();
        Json kinds = Json::object();
        int i = 0;
        for (const char* k : {"grammar", "vocabulary", "pronunciation", "register", "naturalness", "politeness"}) {
            items.push_back(item(k, i++));
            kinds[k] = 1;
        }
        serve(Json{{"items", items}, {"kinds", kinds}});
        NotebookScreen* screen = open();
        QVERIFY(screen);
        auto rowOf = [&] { return qobject_cast<PmChipRow*>(keeps::pageOf(screen, QStringLiteral("notebook.filters"))); };
        QTRY_VERIFY(rowOf() && rowOf()->horizontalScrollBar()->maximum() > 0);
        QString chosen;
        const QString moved = keeps::place(
            screen,
            [&] {
                // The loop keeps the last chip lying wholly inside the viewport that is not
                // selected, the farthest along that can be tapped without scrolling.
                PmChipRow* row = rowOf();
                GmChip* pick = nullptr;
                for (auto* c : row->findChildren<GmChip*>()) {
                    const QRect r(c->mapTo(row->viewport(), QPoint(0, 0)), c->size());
                    if (row->viewport()->rect().contains(r) && !c->property("selected").toBool()) pick = c;
                }
                QVERIFY(pick);
                chosen = pick->objectName();
                pick->tap();
            },
            [&] {
                // The row is looked up again, since the filter's redraw may replace it.
                auto* c = keeps::pageOf(screen, QStringLiteral("notebook.filters")) ? rowOf()->findChild<GmChip*>(chosen) : nullptr;
                return c && c->property("selected").toBool();
            },
            {.scroll = QStringLiteral("notebook.filters"), .sideways = true});
        QCOMPARE(moved, QString());
        QVERIFY(rowOf()->moreBefore());
    }

    // Each filter shows its cards on the page that stays: the cards of other kinds wait
    // hidden, only the button or the empty card come and go, and the focused chip keeps
    // the focus.
    void aFilterKeepsThePage() {
        Json items = Json::array({item("grammar", 0), item("register", 1), item("grammar", 2), item("naturalness", 3)});
        Json kinds = Json::object();
        kinds["grammar"] = 2;
        kinds["register"] = 1;
        kinds["naturalness"] = 1;
        kinds["vocabulary"] = 0;
        serve(Json{{"items", items}, {"kinds", kinds}});
        NotebookScreen* screen = open();
        QVERIFY(screen);
        // The window is made active so the All chip can take the focus.
        QApplication::setActiveWindow(nav_.get());
        QVERIFY(keeps::focus(find<GmChip>(screen, QStringLiteral("notebook.filter.all"))));
        struct Step {
            QString filter;
            QStringList said;  // the cards shown, top to bottom, by what was said
            QStringList mayGo;
        };
        // Emptying the list removes the practise button and its glow; showing cards again removes
        // the empty card and its shadow.
        const std::vector<Step> steps{
            {"grammar", {"Je veux un café 0", "Je veux un café 2"}, {}},
            {"register", {"Je veux un café 1"}, {}},
            {"vocabulary", {}, {"notebook.practise", "notebook.practiseGlow"}},
            {"all", {"Je veux un café 0", "Je veux un café 1", "Je veux un café 2", "Je veux un café 3"}, {"notebook.empty", "notebook.emptyShadow"}},
        };
        for (const Step& step : steps) {
            const keeps::Report r = keeps::watch(
                screen, [&] { find<GmChip>(screen, QStringLiteral("notebook.filter.") + step.filter)->tap(); },
                [&] { return find<GmChip>(screen, QStringLiteral("notebook.filter.") + step.filter)->property("selected").toBool(); }, {.mayGo = step.mayGo});
            QVERIFY2(r.kept(), qPrintable(step.filter + QStringLiteral(": ") + r.describe()));
            QCOMPARE(texts(screen, QStringLiteral("notebook.said")), step.said);
            // Cards are named by their place in the filtered list: under register the one shown
            // card is notebook.card.0 and no card.1 is found.
            for (int i = 0; i < step.said.size(); ++i) {
                auto* card = find<PmCard>(screen, QStringLiteral("notebook.card.%1").arg(i));
                QVERIFY(card && card->isVisible());
                QCOMPARE(find<PmText>(card, QStringLiteral("notebook.said"))->text(), step.said[i]);
            }
            QVERIFY(!find(screen, QStringLiteral("notebook.card.%1").arg(step.said.size())));
            // The practise button is there exactly when cards show, and the empty card exactly
            // when none do.
            QCOMPARE(find(screen, QStringLiteral("notebook.practise")) != nullptr, !step.said.isEmpty());
            QCOMPARE(find(screen, QStringLiteral("notebook.empty")) != nullptr, step.said.isEmpty());
        }
    }
};

PM_TEST_MAIN(TestNotebook)
#include "tst_notebook.moc"
