// The rehearsal end to end against the stand-in, in the wide frame: "Dress rehearsal" from
// the sidebar, the intro, both plays of every recording and their questions, the documents,
// a reply of about 130 words sent to the editor and its corrections, one debate turn spoken
// through the virtual microphone (espeak-ng, heard by the stand-in speech-to-text service;
// a recorder fed from a PCM fixture without PulseAudio), finishing and closing the replay,
// and the levels per skill with the experience they brought.

#include "app/base/api.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/conversation/replay.h"
#include "app/screens/exam/exam.h"
#include "app/screens/exam/exam_body.h"
#include "app/screens/exam/papers.h"
#include "app/screens/exam/rules.h"
#include "app/screens/exam/speaking.h"
#include "app/screens/exam/writing.h"
#include "app/screens/frame/shell.h"
#include "app/session/state.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "tests/support/fake_player.h"
#include "tests/support/road.h"
#include "tests/support/screen_fixture.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

using namespace kit;

using namespace exam;
using screentest::shown;
using screentest::shownText;
using screentest::tapWhenShown;

namespace {

// Types text key by key, as a keyboard with French letters would (QTest::keyClicks takes
// only ASCII).
void typeInto(QWidget* w, const QString& text) {
    // Each character goes in as its own key event, and the event's text carries the letter, so
    // accented letters arrive as typed.
    for (const QChar c : text) {
        // Return makes the editor insert a line break, as the newline in the text asks.
        if (c == QLatin1Char('\n')) QTest::keyClick(w, Qt::Key_Return);
        else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A reader answering the letter about phones at school, with three slips the editor knows
// ("je ai", "tres", "à le") and linking words ("à mon avis", "parce que", "cependant",
// "par exemple", "donc").
const QString kReply = QStringLiteral(
    "Madame,\n\n"
    "J'ai lu votre lettre avec beaucoup d'attention. À mon avis, l'école a raison d'interdire les téléphones, "
    "même pendant la récréation. Je comprends votre inquiétude, parce que la technologie est importante "
    "aujourd'hui. Cependant, les enfants passent déjà beaucoup de temps devant un écran à la maison. À l'école, "
    "ils doivent apprendre à se concentrer et à parler ensemble. Par exemple, mon fils est tres content depuis "
    "que son école a changé le règlement : il joue au ballon avec ses amis et il lit davantage. Les élèves "
    "peuvent apprendre la technologie en classe, avec les ordinateurs de l'école et l'aide des professeurs. "
    "Moi aussi, je ai hésité au début. Donc je vous conseille de parler à le directeur et aux autres parents "
    "avant de décider. Je pense que vous serez rassurée.\n\n"
    "Cordialement,\nKarim");

}  // namespace

// Walks one full rehearsal through the real shell against the running server, with speech and
// committed recordings ending by themselves.
class TestExamRoad : public QObject {
    Q_OBJECT
    Road road_;
    // Refers to the server the road started, used for request logs and direct calls.
    TestServer& server_ = road_.server();

    // Answers the shown question with option a and moves on.
    void answer(QWidget* papers, int a) {
        // Fails unless the tapped option is marked right, which checks that the paper's answer
        // index matches what the quiz counts as right.
        QPointer<Quiz> quiz;
        QVERIFY(QTest::qWaitFor([&] { return (quiz = shown<Quiz>(papers, QStringLiteral("exam.quiz"))) != nullptr; }, 5000));
        QVERIFY(tapWhenShown(quiz, QStringLiteral("quiz.option.%1").arg(a)));
        QVERIFY(quiz->right());
        QVERIFY(tapWhenShown(quiz, QStringLiteral("quiz.next")));
        QVERIFY(QTest::qWaitFor([&] { return !quiz || !quiz->isVisible(); }, 3000));
    }

private slots:
    // Device-voice utterances end after 20 ms. The account is onboarded with target 7, so the
    // intro text and the writing level can be checked against it.
    void initTestCase() {
        Road::Options options;
        options.speechFinishMs = 20;
        options.user = Json{{"onboarded", true}, {"target_nclc", 7}};
        QVERIFY2(road_.start(options), qPrintable(road_.error()));
        road_.players()->completeAfterMs = 40;  // the committed recordings end by themselves
    }
    void cleanupTestCase() { road_.stop(); }

    void rehearsalFromTheSidebarToTheLevels() {
        const QString token = *Api::I().token();
        // The test fetches the paper itself to learn its titles, texts and answers. Clearing the
        // log afterwards leaves only the rehearsal's own requests for the checks below.
        const Json paper = server_.call(QStringLiteral("GET"), QStringLiteral("/api/exam"), nullptr, token).json;
        QCOMPARE(paper["target_nclc"], Json(7));
        const Json& listening = paper["listening"];
        const Json& reading = paper["reading"];
        QCOMPARE(listening.size(), size_t(4));
        QCOMPARE(reading.size(), size_t(3));
        server_.clearLog();

        const auto owned = road_.openShell(1280, 880);
        QVERIFY(owned);
        Shell& shell = *owned;
        QVERIFY(shell.isWide());
        // The exam opens from the sidebar link, and the shell records "exam" as the open page.
        QVERIFY(tapWhenShown(&shell, QStringLiteral("sideLink_exam"), 10000));
        QPointer<ExamBody> body;
        QVERIFY(QTest::qWaitFor([&] { return (body = shell.findChild<ExamBody*>(QStringLiteral("exam.body"))) && body->isVisible(); }, 10000));
        QCOMPARE(shell.openId().value_or(QString()), QStringLiteral("exam"));
        QCOMPARE(body->step(), Step::intro);
        QVERIFY(shownText(body, QStringLiteral("exam.introText")).contains(QStringLiteral("NCLC 7")));
        QVERIFY(tapWhenShown(body, QStringLiteral("exam.start")));

        // Listening: each recording played twice, then its questions answered.
        QPointer<Papers> papers;
        QVERIFY(QTest::qWaitFor([&] { return (papers = shown<Papers>(body, QStringLiteral("exam.listening"))) != nullptr; }, 5000));
        // Each recording starts with no plays. Two taps play it twice, each play ending on its
        // own, and a third tap neither plays nor counts.
        for (size_t item = 0; item < listening.size(); ++item) {
            QVERIFY(QTest::qWaitFor([&] { return papers->itemIndex() == int(item) && papers->plays() == 0; }, 5000));
            QTRY_COMPARE_WITH_TIMEOUT(shownText(papers, QStringLiteral("exam.itemTitle")), qs(listening[item]["title"].get<std::string>()), 3000);
            for (int play = 1; play <= 2; ++play) {
                QVERIFY(tapWhenShown(papers, QStringLiteral("exam.play")));
                QVERIFY(papers->playing());
                QCOMPARE(papers->plays(), play);
                QVERIFY2(QTest::qWaitFor([&] { return !papers->playing(); }, 10000), qPrintable(QStringLiteral("recording %1, play %2").arg(item).arg(play)));
            }
            QCOMPARE(papers->status(), Papers::kNoPlaysLeft);
            QVERIFY(tapWhenShown(papers, QStringLiteral("exam.play")));
            QVERIFY(!papers->playing());
            QCOMPARE(papers->plays(), 2);
            for (const Json& q : listening[item]["questions"]) answer(papers, q["a"].get<int>());
        }
        // A committed recording goes through the player, the scripts without one through the device voice.
        bool hasRecording = false;
        // The paper has a recording file when any listening item carries a string "audio".
        for (const Json& item : listening) hasRecording |= item.contains("audio") && item["audio"].is_string();
        bool playedFile = false;
        // Null entries are players already deleted; the others are searched for an .ogg source.
        for (const auto& player : road_.players()->made)
            if (player)
                for (const QUrl& source : player->sources) playedFile |= source.path().endsWith(QStringLiteral(".ogg"));
        // Files go through the player exactly when the paper has recordings, so a paper without
        // them plays no .ogg.
        QCOMPARE(playedFile, hasRecording);

        // Reading: every document's questions.
        QVERIFY(QTest::qWaitFor([&] { return body->step() == Step::reading && (papers = shown<Papers>(body, QStringLiteral("exam.reading"))); }, 5000));
        // Each document's text is shown before its questions are answered.
        for (size_t item = 0; item < reading.size(); ++item) {
            QVERIFY(QTest::qWaitFor([&] { return papers->itemIndex() == int(item); }, 5000));
            QTRY_COMPARE_WITH_TIMEOUT(shownText(papers, QStringLiteral("exam.document")), qs(reading[item]["text"].get<std::string>()), 3000);
            for (const Json& q : reading[item]["questions"]) answer(papers, q["a"].get<int>());
        }

        // Writing: the reply, the editor's corrections, on to speaking.
        QPointer<Writing> writing;
        QVERIFY(QTest::qWaitFor([&] { return body->step() == Step::writing && (writing = shown<Writing>(body, QStringLiteral("exam.writing"))); }, 5000));
        QCOMPARE(writing->target(), 150);
        // The field takes focus first so the key events reach it.
        writing->field()->setFocus();
        typeInto(writing->field(), kReply);
        QCOMPARE(writing->field()->toPlainText(), kReply);
        // kReply holds 133 words by the editor's count, under the 150 target, yet the send is
        // still accepted.
        QCOMPARE(writing->words(), 133);
        QCOMPARE(shownText(writing, QStringLiteral("exam.count")), QStringLiteral("133 words"));
        QVERIFY(tapWhenShown(writing, QStringLiteral("exam.send")));
        QVERIFY(QTest::qWaitFor([&] { return writing->reply().has_value() && shown(writing, QStringLiteral("exam.continueToSpeaking")); }, 10000));
        // Exactly one correction request is made, carrying the paper's task id, the text as typed
        // and the 150-word minimum.
        const auto sent = server_.requests(QStringLiteral("/api/games/newsroom/correct"), QStringLiteral("POST"));
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0]["body"]["task_id"], paper["writing"]["id"]);
        QCOMPARE(qs(sent[0]["body"]["text"].get<std::string>()), kReply);
        QCOMPARE(sent[0]["body"]["min_words"], Json(150));
        const Json& reply = *writing->reply();
        QCOMPARE(reply["words"], Json(133));
        const QString corrected = shownText(writing, QStringLiteral("exam.correctedText"));
        // Each of the three slips appears corrected in the shown text, and the unaccented "tres"
        // is gone.
        for (const char* right : {"mon fils est très content", "Moi aussi, j'ai hésité", "de parler au directeur"})
            QVERIFY2(corrected.contains(QString::fromUtf8(right)), right);
        QVERIFY(!corrected.contains(QStringLiteral(" tres ")));
        QStringList changes;
        // The changes come in the reply's order, not the letter's: "tres" comes first in the
        // letter but last here.
        for (const Json& c : reply["changes"]) changes << qs(c["from"].get<std::string>()) + QStringLiteral(" → ") + qs(c["to"].get<std::string>());
        QCOMPARE(changes, QStringList({QStringLiteral("je ai → j'ai"), QStringLiteral("à le → au"), QStringLiteral("tres → très")}));
        QCOMPARE(int(writing->findChildren<QWidget*>(QStringLiteral("exam.change")).size()), 3);
        // This reply yields writing level 7, which the save below sends.
        const std::optional<int> writingNclc = writingLevel(reply);
        QCOMPARE(writingNclc, std::optional<int>(7));
        QVERIFY(tapWhenShown(writing, QStringLiteral("exam.continueToSpeaking")));

        // Speaking: the debate over the exam, one turn said aloud.
        QPointer<SpeakingPage> speaking;
        // The speaking page holds its own navigator; the debate on top of it must be ready to
        // listen before anything is said.
        QVERIFY(QTest::qWaitFor([&] { return (speaking = shell.findChild<SpeakingPage*>(QStringLiteral("exam.speaking"))) && speaking->isVisible(); }, 5000));
        QCOMPARE(body->step(), Step::speaking);
        Navigator* inner = speaking->stack();
        QPointer<ConversationScreen> debate;
        QVERIFY(QTest::qWaitFor([&] { return (debate = qobject_cast<ConversationScreen*>(inner->top())) && debate->micState() == MicState::ready; }, 10000));
        QCOMPARE(debate->kind, QStringLiteral("debate"));
        // The debate opens on the paper's speaking id.
        QCOMPARE(debate->ref.value_or(QString()), qs(paper["speaking"]["id"].get<std::string>()));
        const QString fr = QStringLiteral("À mon avis, les téléphones n'ont pas leur place en classe.");
        // The road is given the sentence before that same sentence is spoken into the debate's
        // microphone.
        road_.script(fr);
        const QString turnPath = QStringLiteral("/api/sessions/%1/turn").arg(*debate->sessionId());
        QVERIFY2(road_.sayInto(debate, fr), qPrintable(road_.error()));
        QVERIFY2(road_.heardSpeech(), qPrintable(road_.error()));
        // The turn reaches the server as text equal to the spoken sentence.
        QVERIFY(QTest::qWaitFor([&] { return !server_.requests(turnPath, QStringLiteral("POST")).empty(); }, 15000));
        QCOMPARE(qs(server_.requests(turnPath, QStringLiteral("POST")).back()["body"].value("text", std::string())), fr);
        // The turn is over once the microphone is ready again and the first entry of done() is
        // set.
        QVERIFY(QTest::qWaitFor([&] { return debate->micState() == MicState::ready && debate->done().value(0); }, 10000));

        // Finish by the leave sheet, then the replay and its "Done".
        QVERIFY(tapWhenShown(debate, QStringLiteral("talk.close")));
        QPointer<QWidget> leave;
        QVERIFY(QTest::qWaitFor([&] { return (leave = shown(&shell, QStringLiteral("talk.leaveSheet"))) != nullptr; }, 5000));
        QVERIFY(tapWhenShown(leave, QStringLiteral("talk.leaveFinish")));
        QPointer<ReplayScreen> replay;
        QVERIFY(QTest::qWaitFor([&] { return (replay = qobject_cast<ReplayScreen*>(inner->top())) != nullptr; }, 15000));
        // One goal of four was met in this one-turn debate.
        QCOMPARE(shownText(replay, QStringLiteral("replay.goals")), QStringLiteral("1 of 4"));
        // The speaking score saved below is derived from the replay's data.
        const std::optional<int> speakingPoints = speakingScore(replay->data);
        QVERIFY(speakingPoints.has_value());
        QVERIFY(tapWhenShown(replay, QStringLiteral("replay.see")));
        QVERIFY(tapWhenShown(replay, QStringLiteral("replay.done")));

        // The levels: the four scores posted in order, a level per skill, the experience.
        QVERIFY(QTest::qWaitFor([&] { return body && body->step() == Step::result && body->result().has_value(); }, 15000));
        QVERIFY(QTest::qWaitFor([&] { return !speaking || !speaking->isVisible(); }, 5000));
        QVERIFY(!body->saveFailed());
        const auto posts = server_.requests(QStringLiteral("/api/exam/result"), QStringLiteral("POST"));
        QCOMPARE(posts.size(), size_t(1));
        // Every answer was right, so both percentages are 100, and the writing level and speaking
        // score are the ones found above, in the save's fixed key order.
        const QString expected = QStringLiteral(R"({"listening_pct":100,"reading_pct":100,"writing_nclc":7,"speaking_score":%1})").arg(*speakingPoints);
        QCOMPARE(qs(posts[0]["body"].dump()), expected);
        const Json& result = *body->result();
        // Each part's result row shows the level returned for its skill as "about NCLC n".
        for (const PartInfo& p : parts()) {
            auto* row = shown<ResultRow>(body, QStringLiteral("exam.skill.") + QLatin1String(p.skill));
            QVERIFY2(row, p.skill);
            const Json& level = result["nclc"][p.skill];
            QVERIFY2(level.is_number_integer(), p.skill);
            QCOMPARE(row->valueText(), QStringLiteral("about NCLC %1").arg(level.get<int>()));
        }
        QCOMPARE(result["nclc"]["writing"], Json(7));
        QCOMPARE(result["parts"], Json(4));
        // The count-up must settle on exactly the experience the save returned.
        const qint64 xp = asInt(field(result, "xp"));
        QVERIFY(xp > 0);
        auto* count = shown<CountUp>(body, QStringLiteral("exam.xp"));
        QVERIFY(count);
        QTRY_COMPARE(count->text(), QStringLiteral("+%1 XP").arg(xp));
        // The session is loaded again after the save.
        QVERIFY(QTest::qWaitFor(
            [&] {
                bool saved = false;
                for (const Json& r : server_.log()) {
                    const std::string method = r.value("method", std::string()), path = r.value("path", std::string());
                    if (method == "POST" && path == "/api/exam/result") saved = true;
                    else if (saved && method == "GET" && path == "/api/home") return true;
                }
                return false;
            },
            5000));

        // "Done" closes the rehearsal.
        QVERIFY(tapWhenShown(body, QStringLiteral("exam.done")));
        QVERIFY(QTest::qWaitFor([&] { return !body || !body->isVisible(); }, 5000));
    }
};

PM_TEST_MAIN(TestExamRoad)
#include "tst_exam_road.moc"
