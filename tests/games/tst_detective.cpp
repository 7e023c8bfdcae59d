// The detective against the stand-in server: the pages' rules, the interview it opens,
// the briefing voice (once at a time, silent once its case is left), the accusation and
// its verdicts, the sheet while an accusation runs, the back request, and the stand-in's
// own cases and interviews.

#include "app/base/api.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/games/detective/accuse_sheet.h"
#include "app/ui/kit/phone_frame.h"
#include "app/screens/games/detective/detective.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/toast.h"
#include "tests/games/game_driver.h"
#include "tests/support/road.h"

#include <QApplication>
#include <QPointer>

using namespace kit;

using namespace gametest;

namespace {

// The index "i" is kept as given, number or text, so the rules and accusation tests can check how
// each form is read; every suspect shares one alibi.
Json suspect(Json i, const char* name, const char* role = "A neighbour") {
    Json s = Json::object();
    s["i"] = std::move(i);
    s["name"] = name;
    s["role"] = role;
    s["alibi_fr"] = "J'étais chez moi.";
    return s;
}

// The id may be text or a number; interviewRef and the accusation body are checked with both
// kinds.
Json aCase(Json id, Json suspects, const char* title = "Le vol") {
    Json c = Json::object();
    c["id"] = std::move(id);
    c["title"] = title;
    c["crime"] = "Something was stolen.";
    c["intro_fr"] = "Un vol a eu lieu hier soir.";
    c["suspects"] = std::move(suspects);
    return c;
}

// Indices run 0, 1, 2, so Marie Dubois sits at 1 (the "Question Marie" button) and accusing 2
// names Marc Roux.
Json threeSuspects() { return Json::array({suspect(0, "Julie Martin"), suspect(1, "Marie Dubois", "A nurse"), suspect(2, "Marc Roux")}); }

}  // namespace

// init starts a session on the shared server, open() builds a new navigator and opens the
// detective in it, and each test drives the game's pages directly or by taps; fault() sets what an
// endpoint replies, and the server's request log is what the "only once" checks count.
class TestDetective : public QObject {
    Q_OBJECT
    TestServer server_;
    Fakes fakes_;
    std::unique_ptr<Navigator> nav_;

    // The whole cases array becomes the body of a 200 reply to GET, so each test picks its own
    // cases.
    void serve(const Json& cases) {
        server_.fault(QStringLiteral("/api/games/detective"), Json{{"status", 200}, {"body", Json{{"cases", cases}}.dump()}, {"method", "GET"}});
    }
    // The reply is serialised as the body of a 200 answer; verdicts() passes deliberately odd
    // replies through here.
    void answerAccusation(const Json& reply) { server_.fault(QStringLiteral("/api/games/detective/accuse"), Json{{"status", 200}, {"body", reply.dump()}}); }
    Detective* open(QSize size = {420, 820}) {
        nav_ = show(new QWidget, size);
        // Presses reach a page only once it has come in.
        return road::openGame<Detective>(*nav_, QStringLiteral("detective"), QStringLiteral("detective"));
    }
    // The size of this list is what the single-request checks compare.
    std::vector<Json> says() { return server_.requests(QStringLiteral("/api/say"), QStringLiteral("POST")); }
    std::vector<Json> sessions() { return server_.requests(QStringLiteral("/api/sessions"), QStringLiteral("POST")); }
    // shown() yields null for a widget that is not visible, so these read the briefing button's
    // current state.
    bool spinnerShown(Detective* d) { return shown(d, QStringLiteral("detective.hearSpinner")) != nullptr; }
    bool speakerShown(Detective* d) { return shown(d, QStringLiteral("detective.hearIcon")) != nullptr; }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { fakes_ = startSession(server_); }
    // Destroying the navigator takes the game with it; the zero wait lets queued events run before
    // the next init.
    void cleanup() {
        nav_.reset();
        QTest::qWait(0);
    }

    // Static helpers, checked without a server: the heading names a count only for exactly three
    // suspects; 5 and −5 share index 1's avatar and −2 shares 2's; firstWord keeps a single word
    // whole; interviewRef joins id and index with a colon whether either is text or a number.
    void rules() {
        QCOMPARE(Detective::suspectsHeading(2), QStringLiteral("The suspects · question each one"));
        QCOMPARE(Detective::suspectsHeading(3), QStringLiteral("Three suspects · question each one"));
        QCOMPARE(Detective::suspectsHeading(4), QStringLiteral("The suspects · question each one"));
        QCOMPARE(Detective::caseEmoji(6), QStringLiteral("🍰"));
        QCOMPARE(Detective::avatarFor(5), Detective::avatarFor(1));  // the cook
        QCOMPARE(Detective::avatarFor(-2), Detective::avatarFor(2));
        QCOMPARE(Detective::avatarFor(-5), Detective::avatarFor(1));
        QVERIFY(Detective::avatarFor(1).contains(QStringLiteral("🍳")));
        QCOMPARE(Detective::firstWord(QStringLiteral("Marie Dubois")), QStringLiteral("Marie"));
        QCOMPARE(Detective::firstWord(QStringLiteral("Marie")), QStringLiteral("Marie"));
        QCOMPARE(Detective::interviewRef(aCase("c2", Json::array()), suspect(1, "Marie")), QStringLiteral("c2:1"));
        QCOMPARE(Detective::interviewRef(aCase(7, Json::array()), suspect("3", "Paul")), QStringLiteral("7:3"));
    }

    // Traced rows: text "1" matches 1; 1.4 rounds to 1 but 1.5 rounds to 2 and misses; of two
    // suspects with i 1 the last wins; a missing i counts as −1, so it matches only an accused of
    // −1.
    void accusedName_data() {
        QTest::addColumn<QString>("suspects");  // JSON list of {"i", "name"}
        QTest::addColumn<int>("accused");
        QTest::addColumn<QString>("name");  // "(none)" when no one matches
        QTest::newRow("i as text") << R"([{"i":"1","name":"Julie"}])" << 1 << "Julie";
        QTest::newRow("i 1.4 rounds") << R"([{"i":1.4,"name":"Julie"}])" << 1 << "Julie";
        QTest::newRow("i 1.5 rounds up") << R"([{"i":1.5,"name":"Julie"}])" << 1 << "(none)";
        QTest::newRow("two with one i: the last") << R"([{"i":1,"name":"Julie"},{"i":1,"name":"Marc"}])" << 1 << "Marc";
        QTest::newRow("missing i is -1") << R"([{"name":"Julie"}])" << 0 << "(none)";
        QTest::newRow("missing i matches -1") << R"([{"name":"Julie"}])" << -1 << "Julie";
        QTest::newRow("no one") << R"([{"i":0,"name":"Julie"}])" << 2 << "(none)";
    }
    void accusedName() {
        QFETCH(QString, suspects);
        QFETCH(int, accused);
        QFETCH(QString, name);
        const auto got = Detective::accusedName(asMaps(Json::parse(ss(suspects))), accused);
        QCOMPARE(got.value_or(QStringLiteral("(none)")), name);
    }

    // Seven cases make the seventh card, index 6, show caseEmoji(6) and the label "CASE 7",
    // counted from one; tapping it opens the case file with id c6.
    void listPage() {
        Json cases = Json::array();
        for (int i = 0; i < 7; ++i) cases.push_back(aCase("c" + std::to_string(i), threeSuspects(), "Un cas"));
        serve(cases);
        auto* d = open();
        QVERIFY(d);
        auto* seventh = d->findChild<Pressable*>(QStringLiteral("detective.case.6"));
        QVERIFY(seventh);
        QCOMPARE(seventh->findChild<PmText*>(QStringLiteral("detective.caseEmoji"))->text(), QStringLiteral("🍰"));
        QCOMPARE(seventh->findChild<PmLabel*>()->text(), QStringLiteral("CASE 7"));
        seventh->tap();
        QCOMPARE(d->page(), Detective::Page::caseFile);
        QCOMPARE(*d->openId(), QStringLiteral("c6"));
    }

    // An empty cases array shows the "detective.none" text in place of cards.
    void noCases() {
        serve(Json::array());
        auto* d = open();
        QVERIFY(d);
        QCOMPARE(textOf(d, QStringLiteral("detective.none")), QStringLiteral("No cases are open today. Please come back soon."));
    }

    // Case a has three suspects and gets the "three" heading, case b has five and falls back to
    // "the suspects"; the heading is displayed in capitals.
    void casePageHeadingAndAvatars() {
        Json four = threeSuspects();
        four.push_back(suspect(5, "Paul Girard"));
        four.push_back(suspect(-2, "Claire"));
        serve(Json::array({aCase("a", threeSuspects()), aCase("b", four)}));
        auto* d = open();
        QVERIFY(d);
        d->open(QStringLiteral("a"));
        QCOMPARE(textOf(d, QStringLiteral("detective.suspectsHeading")), QStringLiteral("THREE SUSPECTS · QUESTION EACH ONE"));
        d->open(QStringLiteral("b"));
        QCOMPARE(textOf(d, QStringLiteral("detective.suspectsHeading")), QStringLiteral("THE SUSPECTS · QUESTION EACH ONE"));
        // Cards are numbered by position, so position 3 holds i 5 and position 4 holds i −2; their
        // avatars must follow the same wrapping as rules() checks.
        auto avatarOf = [&](int pos) {
            auto* card = shown<PmCard>(d, QStringLiteral("detective.suspect.%1").arg(pos));
            return card ? card->findChild<QWidget*>(QStringLiteral("detective.avatar"))->property("emoji").toString() : QString();
        };
        QCOMPARE(avatarOf(3), Detective::avatarFor(1));
        QCOMPARE(avatarOf(4), Detective::avatarFor(2));
    }

    // One conversation of kind "detective" at the learner's level, reference "<case id>:<i>";
    // a second tap while it runs opens nothing; no session refresh and the same page afterwards.
    void questionOpensOneInterview() {
        serve(Json::array({aCase("c2", threeSuspects())}));
        auto* d = open();
        QVERIFY(d);
        d->open(QStringLiteral("c2"));
        auto* ask = shown<GmButton>(d, QStringLiteral("detective.question.1"));
        QVERIFY(ask);
        QCOMPARE(ask->label(), QStringLiteral("🎙 Question Marie"));
        // Only requests caused by the taps below are counted.
        server_.clearLog();
        ask->tap();
        // The second tap lands while the first interview is still opening and must be ignored.
        ask->tap();
        QVERIFY(QTest::qWaitFor([&] { return qobject_cast<ConversationScreen*>(nav_->top()) != nullptr; }, 3000));
        // Calls made while the interview is on top must open nothing either.
        d->question(1);
        d->question(0);
        auto* talk = qobject_cast<ConversationScreen*>(nav_->top());
        QCOMPARE(talk->kind, QStringLiteral("detective"));
        QCOMPARE(talk->level, 1);
        QCOMPARE(talk->ref.value_or(QString()), QStringLiteral("c2:1"));
        QVERIFY(QTest::qWaitFor([&] { return !sessions().empty(); }, 3000));
        // The short wait gives a duplicate session POST time to arrive before counting.
        QTest::qWait(200);
        QCOMPARE(sessions().size(), size_t(1));
        // Root widget, game and conversation: three screens, so no second conversation was pushed.
        QCOMPARE(nav_->depth(), 3);
        QVERIFY(nav_->pop());
        QVERIFY(QTest::qWaitFor([&] { return !d->interviewing(); }, 3000));
        QTest::qWait(200);
        // Returning from the interview must not refresh the home data.
        QVERIFY(server_.requests(QStringLiteral("/api/home")).empty());
        QCOMPARE(d->page(), Detective::Page::caseFile);
        QCOMPARE(*d->openId(), QStringLiteral("c2"));
        d->question(0);  // free again
        QVERIFY(QTest::qWaitFor([&] { return sessions().size() == 2; }, 3000));
    }

    // The dim layer and the accusation sheet lie over the phone frame's page only: in the
    // wide layout they neither spill past it nor square off its rounded corners.
    void sheetStaysInsideTheFrame_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 420;
        QTest::newRow("wide") << 1280;
    }
    void sheetStaysInsideTheFrame() {
        QFETCH(int, width);
        serve(Json::array({aCase("c1", threeSuspects())}));
        auto* d = open({width, 820});
        QVERIFY(d);
        d->open(QStringLiteral("c1"));
        d->showSheet(true);
        QApplication::processEvents();
        AccuseSheet* sheet = d->sheet();
        QVERIFY(sheet->isVisible());
        // More than one PhoneFrame may exist; the last visible one is taken as the frame in use.
        PhoneFrame* frame = nullptr;
        for (PhoneFrame* f : d->findChildren<PhoneFrame*>())
            if (f->isVisible()) frame = f;
        QVERIFY(frame && frame->page());
        QWidget* window = d->window();
        // The page's rectangle in window coordinates; the sheet must cover exactly this area.
        const QRect page(frame->page()->mapTo(window, QPoint(0, 0)), frame->page()->size());
        QCOMPARE(QRect(sheet->mapTo(window, QPoint(0, 0)), sheet->size()), page);
        // The panel rises in from the foot: once in, it lies wholly on the page.
        QTRY_VERIFY_WITH_TIMEOUT(page.contains(QRect(sheet->panel()->mapTo(window, QPoint(0, 0)), sheet->panel()->size())), 3000);
        // 420 pixels gives the phone layout and 1280 the wide one, on either side of the 1000
        // pixel threshold.
        QCOMPARE(frame->isWideLayout(), width >= 1000);
        // The sheet is masked only in the wide layout, and the mask leaves out the top-left corner
        // so the frame's rounded corner shows through.
        QCOMPARE(!sheet->mask().isEmpty(), frame->isWideLayout());
        if (frame->isWideLayout()) QVERIFY(!sheet->mask().contains(QPoint(0, 0)));
    }

    // Two quick taps: one POST /api/say {"text", "voice": "nicolas"}, one speech; the spinner
    // lasts until that speech has ended.
    void briefingOnceUntilTheSpeechEnds() {
        serve(Json::array({aCase("c1", threeSuspects())}));
        auto* d = open();
        QVERIFY(d);
        d->open(QStringLiteral("c1"));
        QVERIFY(speakerShown(d));
        // The second tap arrives while the first briefing is busy and must start nothing.
        QVERIFY(tapNow(d, QStringLiteral("detective.hear")));
        QVERIFY(tapNow(d, QStringLiteral("detective.hear")));
        QVERIFY(spinnerShown(d));
        QVERIFY(QTest::qWaitFor([&] { return !fakes_.speech->spoken.isEmpty(); }, 3000));
        // Gives a duplicate /api/say request time to land before counting.
        QTest::qWait(100);
        QCOMPARE(says().size(), size_t(1));
        Json body = Json::object();
        body["text"] = "Un vol a eu lieu hier soir.";
        body["voice"] = "nicolas";
        QCOMPARE(says()[0]["body"], body);
        QCOMPARE(fakes_.speech->spoken, QStringList{QStringLiteral("Un vol a eu lieu hier soir.")});
        QVERIFY(d->briefingBusy());
        QVERIFY(spinnerShown(d));
        // The fake speech is ended by hand here, so the spinner must stay until this point.
        fakes_.speech->finish();
        QVERIFY(QTest::qWaitFor([&] { return !d->briefingBusy(); }, 3000));
        QVERIFY(speakerShown(d));
        QVERIFY(!spinnerShown(d));
    }

    // A 503 with a message shows that message as a toast, and the intro is still spoken by the
    // device's speech fake.
    void failedBriefingToastsThenTheDeviceVoice() {
        serve(Json::array({aCase("c1", threeSuspects())}));
        server_.fault(QStringLiteral("/api/say"), Json{{"status", 503}, {"body", Json{{"message", "La voix se repose."}}.dump()}});
        // The fake speech ends by itself after 30 ms, so the busy state can clear without
        // finish().
        fakes_.speech->finishAfterMs = 30;
        auto* d = open();
        QVERIFY(d);
        d->open(QStringLiteral("c1"));
        d->hearBriefing();
        QVERIFY(QTest::qWaitFor([&] { return Toast::current(d) != nullptr; }, 3000));
        QCOMPARE(Toast::current(d)->text(), QStringLiteral("La voix se repose."));
        QVERIFY(QTest::qWaitFor([&] { return !d->briefingBusy(); }, 3000));
        QCOMPARE(fakes_.speech->spoken, QStringList{QStringLiteral("Un vol a eu lieu hier soir.")});
    }

    // A briefing that answers after its case was left (for the list, another case, or the
    // same case opened again) says nothing, shows no toast and leaves no spinner behind.
    void staleBriefing_data() {
        // Each row leaves case a while its briefing is still pending; a nullopt "then" returns to
        // the list.
        QTest::addColumn<QString>("then");  // "" = the list
        QTest::addColumn<bool>("fails");
        QTest::newRow("list") << "" << false;
        QTest::newRow("another case") << "b" << false;
        QTest::newRow("same case again") << "a" << false;
        QTest::newRow("failure, another case") << "b" << true;
    }
    void staleBriefing() {
        QFETCH(QString, then);
        QFETCH(bool, fails);
        serve(Json::array({aCase("a", threeSuspects()), aCase("b", threeSuspects())}));
        // The 400 ms delay holds the /api/say reply until after the case has been left; a failing
        // row also answers 500 with a message.
        Json fault = Json{{"delay_ms", 400}};
        if (fails) fault = Json{{"delay_ms", 400}, {"status", 500}, {"body", Json{{"message", "Non."}}.dump()}};
        server_.fault(QStringLiteral("/api/say"), fault);
        auto* d = open();
        QVERIFY(d);
        d->open(QStringLiteral("a"));
        d->hearBriefing();
        QVERIFY(spinnerShown(d));
        d->open(then.isEmpty() ? std::nullopt : std::optional<QString>(then));
        if (!then.isEmpty()) {
            // Opening another case resets the briefing at once, before the old reply arrives.
            QVERIFY(speakerShown(d));
            QVERIFY(!d->briefingBusy());
        }
        QVERIFY(QTest::qWaitFor([&] { return !says().empty(); }, 3000));
        // 700 ms outlasts the 400 ms delay, so the late reply has been handled by the checks
        // below.
        QTest::qWait(700);
        QVERIFY(fakes_.speech->spoken.isEmpty());
        QVERIFY(!Toast::current(d));
        QVERIFY(!d->briefingBusy());
        if (!then.isEmpty()) {
            QVERIFY(speakerShown(d));
            // The case now open has its own briefing.
            server_.clearFaults();
            serve(Json::array());
            d->hearBriefing();
            QVERIFY(QTest::qWaitFor([&] { return fakes_.speech->spoken.size() == 1; }, 3000));
        }
    }

    void leavingACaseStopsTheVoice() {
        serve(Json::array({aCase("a", threeSuspects())}));
        auto* d = open();
        QVERIFY(d);
        d->open(QStringLiteral("a"));
        d->hearBriefing();
        QVERIFY(QTest::qWaitFor([&] { return fakes_.speech->isSpeaking(); }, 3000));
        // The stop count taken before going back shows that leaving called stop on the fake
        // speech.
        const int stops = fakes_.speech->stops;
        QVERIFY(nav_->handleBack());
        QCOMPARE(d->page(), Detective::Page::list);
        QVERIFY(QTest::qWaitFor([&] { return fakes_.speech->stops > stops && !fakes_.speech->isSpeaking(); }, 3000));
    }

    // Only a boolean true counts as right; "true" as text gives the wrong verdict. The named
    // suspect comes from the local list (0 is Julie Martin, 2 is Marc Roux) and the culprit from
    // guilty_name; with neither known both read "someone else", and the reply's own "accused" is
    // not used. XP is 80 when right and 20 when wrong.
    void verdicts_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("accuse");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("xp");
        QTest::addColumn<bool>("confetti");
        QTest::newRow("right") << R"({"right":true,"guilty_name":"Marc","solution":"Marc a pris le gâteau."})" << 2 << "Affaire résolue !"
                               << "You named Marc, and you were right." << 80 << true;
        QTest::newRow("wrong") << R"({"right":false,"guilty_name":"Marc"})" << 0 << "Not quite, detective"
                               << "You named Julie Martin, but it was Marc." << 20 << false;
        QTest::newRow("right as text") << R"({"right":"true","guilty_name":"Marc"})" << 2 << "Not quite, detective"
                                       << "You named Marc Roux, but it was Marc." << 20 << false;
        QTest::newRow("no guilty name, accused unknown, server accused replaced") << R"({"right":false,"accused":"Zoé"})" << 9 << "Not quite, detective"
                                                                                  << "You named someone else, but it was someone else." << 20 << false;
    }
    void verdicts() {
        QFETCH(QString, reply);
        QFETCH(int, accuse);
        QFETCH(QString, title);
        QFETCH(QString, line);
        QFETCH(int, xp);
        QFETCH(bool, confetti);
        // The case id is the number 7 while open() takes the text "7"; the accusation body must
        // still carry case_id as the number 7.
        serve(Json::array({aCase(7, threeSuspects())}));
        answerAccusation(Json::parse(ss(reply)));
        auto* d = open();
        QVERIFY(d);
        d->open(QStringLiteral("7"));
        QVERIFY(tapNow(d, QStringLiteral("detective.know")));
        QVERIFY(d->sheetShown());
        d->accuse(accuse);
        QVERIFY(QTest::qWaitFor([&] { return d->page() == Detective::Page::verdict; }, 3000));
        QVERIFY(!d->sheetShown());
        QVERIFY(!d->sheet()->isVisible());
        const auto posts = server_.requests(QStringLiteral("/api/games/detective/accuse"), QStringLiteral("POST"));
        QCOMPARE(posts.size(), size_t(1));
        Json body = Json::object();
        body["case_id"] = 7;
        body["suspect"] = accuse;
        // The body is compared as a dump, so key set, order and value types must all match.
        QCOMPARE(posts[0]["body"].dump(), body.dump());
        QCOMPARE(textOf(d, QStringLiteral("detective.verdictTitle")), title);
        QCOMPARE(textOf(d, QStringLiteral("detective.verdictLine")), line);
        auto* count = shown<CountUp>(d, QStringLiteral("detective.xp"));
        QVERIFY(count);
        QCOMPARE(count->value(), qint64(xp));
        QVERIFY(QTest::qWaitFor([&] { return count->text() == QStringLiteral("+%1 XP").arg(xp); }, 3000));
        QCOMPARE(shown<Confetti>(d) != nullptr, confetti);
        // A verdict must not post a game result.
        QVERIFY(server_.requests(QStringLiteral("/api/games/result")).empty());
        // "Another case" shows the list; the case opened again has no verdict.
        QVERIFY(tapNow(d, QStringLiteral("detective.another")));
        QCOMPARE(d->page(), Detective::Page::list);
        d->open(QStringLiteral("7"));
        QCOMPARE(d->page(), Detective::Page::caseFile);
    }

    // While an accusation runs the cards take no taps, the others are dimmed, and neither
    // the dim layer nor the back request closes the sheet.
    void sheetWhileAccusing() {
        // The 500 ms delay keeps the accusation running while the sheet is probed.
        serve(Json::array({aCase("c", threeSuspects())}));
        server_.fault(QStringLiteral("/api/games/detective/accuse"),
                      Json{{"delay_ms", 500}, {"status", 200}, {"body", Json{{"right", true}, {"guilty_name", "Marie"}}.dump()}});
        auto* d = open();
        QVERIFY(d);
        d->open(QStringLiteral("c"));
        d->showSheet(true);
        AccuseSheet* sheet = d->sheet();
        // Waits until the sheet has fully risen in before tapping its cards.
        QTRY_COMPARE(sheet->shownShare(), 1.0);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->cardCount(), 3);
        sheet->card(1)->tap();
        QCOMPARE(d->accusing(), std::optional<int>(1));
        for (int pos = 0; pos < 3; ++pos) {
            QVERIFY(!sheet->card(pos)->tapEnabled());
            // The accused card keeps full opacity while the others drop to half.
            QCOMPARE(PmEffect::of(sheet->card(pos))->opacity(), pos == 1 ? 1.0 : 0.5);
        }
        QVERIFY(shown(sheet->card(1), QStringLiteral("detective.accuseSpinner")));
        // A click near the sheet's top edge lands on the dim layer, which must not close it now.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, 5));
        // The back request is taken, returning true, but the sheet stays open.
        QVERIFY(nav_->handleBack());
        QVERIFY(d->sheetShown());
        // This tap on another card is ignored, so one POST is sent and the verdict names Marie,
        // from guilty_name.
        sheet->card(0)->tap();
        QVERIFY(QTest::qWaitFor([&] { return d->page() == Detective::Page::verdict; }, 3000));
        QCOMPARE(server_.requests(QStringLiteral("/api/games/detective/accuse")).size(), size_t(1));
        QCOMPARE(textOf(d, QStringLiteral("detective.verdictLine")), QStringLiteral("You named Marie, and you were right."));
    }

    // An error status, and a reply that holds no verdict (not a map): no verdict is made up.
    void failedAccusationCanBeMadeAgain_data() {
        // Rows: an error status with a message toasts that message; a 200 reply that is a list, a
        // text, empty or not JSON toasts kServerErrorText.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("toast");
        QTest::newRow("500 with a message") << 500 << QString::fromUtf8(Json{{"message", "Le commissariat est fermé."}}.dump())
                                            << QStringLiteral("Le commissariat est fermé.");
        QTest::newRow("a list") << 200 << QStringLiteral("[true]") << kServerErrorText;
        QTest::newRow("a text") << 200 << QStringLiteral("\"coupable\"") << kServerErrorText;
        QTest::newRow("empty body") << 200 << QString() << kServerErrorText;
        QTest::newRow("not JSON") << 200 << QStringLiteral("<html>oups</html>") << kServerErrorText;
    }
    void failedAccusationCanBeMadeAgain() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, toast);
        serve(Json::array({aCase("c", threeSuspects())}));
        // "times" 1 limits the fault to the first accusation, so the retry below gets the answer
        // set by answerAccusation.
        server_.fault(QStringLiteral("/api/games/detective/accuse"), Json{{"status", status}, {"body", ss(body)}, {"times", 1}});
        auto* d = open();
        QVERIFY(d);
        d->open(QStringLiteral("c"));
        d->showSheet(true);
        d->accuse(2);
        QVERIFY(QTest::qWaitFor([&] { return Toast::current(d) != nullptr; }, 3000));
        QCOMPARE(Toast::current(d)->text(), toast);
        // After the failure nothing is kept: no verdict, the sheet still open, no accusation
        // running, the cards tappable again.
        QVERIFY(!d->verdict());
        QVERIFY(d->sheetShown());
        QVERIFY(!d->accusing());
        QVERIFY(d->sheet()->card(0)->tapEnabled());
        QCOMPARE(d->page(), Detective::Page::caseFile);
        answerAccusation(Json{{"right", false}, {"guilty_name", "Julie"}});
        d->sheet()->card(2)->tap();
        QVERIFY(QTest::qWaitFor([&] { return d->page() == Detective::Page::verdict; }, 3000));
        QCOMPARE(server_.requests(QStringLiteral("/api/games/detective/accuse")).size(), size_t(2));
    }

    // The back request: sheet → case page → list → game closed; the verdict goes to the list.
    void backRequest() {
        serve(Json::array({aCase("c", threeSuspects())}));
        answerAccusation(Json{{"right", false}});
        auto* d = open();
        QVERIFY(d);
        d->open(QStringLiteral("c"));
        d->showSheet(true);
        // With no accusation running, a click on the dim layer at the top closes the sheet.
        QTest::mouseClick(d->sheet(), Qt::LeftButton, {}, QPoint(d->sheet()->width() / 2, 5));
        QVERIFY(!d->sheetShown());
        d->showSheet(true);
        QVERIFY(nav_->handleBack());
        QVERIFY(!d->sheetShown());
        QCOMPARE(d->page(), Detective::Page::caseFile);
        d->accuse(0);
        QVERIFY(QTest::qWaitFor([&] { return d->page() == Detective::Page::verdict; }, 3000));
        QVERIFY(nav_->handleBack());
        QCOMPARE(d->page(), Detective::Page::list);
        QVERIFY(nav_->handleBack());
        // Depth 1 leaves only the root widget, so the game screen has been popped.
        QVERIFY(QTest::qWaitFor([&] { return nav_->depth() == 1; }, 3000));
    }

    // The stand-in's cases: at least three, three or four suspects each, no answer given
    // away; every suspect can be questioned; the culprit's accusation is right.
    void standInCases() {
        // Asks the server's own cases through Api, with no fault set, and checks them as the game
        // would use them.
        const Json reply = harness::run(Api::I().get(QStringLiteral("/api/games/detective")));
        const auto cases = asMaps(field(reply, "cases"));
        QVERIFY(cases.size() >= 3);
        for (const Json& c : cases) {
            // The list reply must not reveal the culprit or the solution.
            QVERIFY(!c.contains("culprit") && !c.contains("solution"));
            QVERIFY(!str(field(c, "intro_fr")).isEmpty());
            const auto suspects = asMaps(field(c, "suspects"));
            QVERIFY(suspects.size() >= 3 && suspects.size() <= 4);
            int right = 0;
            for (const Json& s : suspects) {
                Json start = Json::object();
                start["kind"] = "detective";
                // The reference is built by the same helper the question buttons use, so each
                // suspect must open a session named after them.
                start["ref"] = ss(Detective::interviewRef(c, s));
                start["level"] = 1;
                const Json session = harness::run(Api::I().post(QStringLiteral("/api/sessions"), start));
                QCOMPARE(session["meta"]["character"], s["name"]);
                QCOMPARE(session["goals"].size(), size_t(4));
                Json accuse = Json::object();
                accuse["case_id"] = c["id"];
                accuse["suspect"] = s["i"];
                const Json verdict = harness::run(Api::I().post(QStringLiteral("/api/games/detective/accuse"), accuse));
                QVERIFY(!str(field(verdict, "solution")).isEmpty());
                // Only a boolean true counts; the right verdict must name that suspect, and
                // exactly one per case is right.
                if (verdict["right"] == true) {
                    ++right;
                    QCOMPARE(verdict["guilty_name"], s["name"]);
                }
            }
            QCOMPARE(right, 1);
        }
        Json unknown = Json::object();
        unknown["case_id"] = "nowhere";
        unknown["suspect"] = 0;
        // An unknown case id must be answered with 404.
        QCOMPARE(server_.call(QStringLiteral("POST"), QStringLiteral("/api/games/detective/accuse"), unknown, *Api::I().token()).status, 404);
    }
};

PM_TEST_MAIN(TestDetective)
#include "tst_detective.moc"
