// Saying a sentence aloud: model playback, the microphone cycle, verdicts and moving on.

#include "app/base/api.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/kit/voice_display.h"
#include "app/base/oneshot.h"
#include "app/speech/voice.h"
#include "app/screens/activity/say_practice.h"
#include "platform/registry.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace kit;

// What the view shows: its parts not shown in a state are hidden, not gone.
using screentest::shown;

namespace {
// Drives the SayPractice view through fake speech, recorder and player objects and a small local
// HTTP server that scripts speech-check scores. Each test builds the view from config(), which
// records in nexts_ every score handed to onNext. The tests then step the view through automatic
// model playback, the slow and along chips, the microphone's record-and-stop cycle via say(),
// verdicts and Try again, a blocked microphone, and moving on. init installs fresh fakes and a
// fresh server before every test and points Api at it, so scripted scores and check counts never
// carry over. kText is the sentence practised.
const QString kText = QStringLiteral("Je voudrais un café");

// Answers the speech check with the next scripted score; everything else with 404.
class CheckServer : public QObject {
public:
    // Listens on loopback with no port given, so the system picks a free one, which origin() reads
    // back. Each new connection's reads go to read(), and each socket deletes itself once
    // disconnected.
    CheckServer() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // Loops so that every connection pending when the signal fires is taken, not only the
            // first.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    // Scores queued by a test and handed out one per speech check, in order; once the list is
    // empty, checks get the 404 reply.
    QList<int> scores;
    // Counts answered speech checks only; say() waits for it to rise by exactly one.
    int checks = 0;

private:
    // Builds up a request in pending_ across readyRead calls until the headers and the whole body
    // have arrived, then answers once and closes. For example, with headers ending at offset 120
    // and a length of 200, it waits for 120 + 4 + 200 = 324 bytes.
    void read(QTcpSocket* s) {
        QByteArray& buf = pending_[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0) return;
        qsizetype length = 0;
        // Header names are compared in lower case; mid(15) skips the 15 characters of
        // "content-length:", so " 200\r" trims to 200. With no such header the length stays 0, so
        // only the headers are awaited.
        for (const QByteArray& line : buf.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        if (buf.size() < end + 4 + length) return;
        // The path is the second space-separated token of the request line, e.g.
        // "/api/speech/check" from "POST /api/speech/check HTTP/1.1".
        const QByteArray path = buf.left(buf.indexOf('\r')).split(' ').value(1);
        // Dropped before answering because each connection carries just one request.
        pending_.remove(s);
        QByteArray body = "{\"error\":\"not here\"}";
        QByteArray status = "404 Not Found";
        // Only this path with a score left counts as a check. Its reply always marks the first two
        // words ok and the last two not.
        if (path == "/api/speech/check" && !scores.isEmpty()) {
            ++checks;
            body = QByteArray("{\"heard\":\"je voudrais\",\"score\":") + QByteArray::number(scores.takeFirst()) +
                   ",\"words\":[{\"text\":\"Je\",\"ok\":true},{\"text\":\"voudrais\",\"ok\":true},{\"text\":\"un\",\"ok\":false},"
                   "{\"text\":\"café\",\"ok\":false}]}";
            status = "200 OK";
        }
        // Connection: close and the disconnect below mean one request per connection, so the
        // parser never has to find where a second request starts.
        s->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        s->disconnectFromHost();
    }
    QTcpServer server_;
    // Bytes received so far for each socket whose request is not yet complete.
    QHash<QTcpSocket*, QByteArray> pending_;
};

}  // namespace

class TestSayPractice : public QObject {
    Q_OBJECT

    FakeSpeech* speech_ = nullptr;
    // Fakes made in init and registered there; tests use them to end speech, push audio and refuse
    // the microphone permission.
    FakeRecorder* recorder_ = nullptr;
    // Registered as the player fake in init.
    FakePlayers* players_ = nullptr;
    // Recreated in init so each test starts with no scores and zero checks.
    std::unique_ptr<CheckServer> server_;
    // Every score the view passes to onNext, in order; nullopt when it moved on without a score.
    QVector<std::optional<int>> nexts_;

    // A fresh Config for each view. selfGrade swaps the blocked-microphone skip button for the
    // forgot and knew buttons, as blockedMicrophone checks.
    SayPractice::Config config(bool selfGrade = false) {
        return {.text = kText,
                .header = new PmText(QStringLiteral("Order a coffee"), Pm::text(15)),
                .tip = QStringLiteral("Link the words"),
                .nextLabel = QStringLiteral("Continue"),
                .selfGrade = selfGrade,
                .onNext = [this](std::optional<int> score) -> QCoro::Task<void> {
                    // Records the score and completes at once, so the view's next step never
                    // waits.
                    nexts_ << score;
                    co_return;
                }};
    }

    // One full microphone cycle to a verdict.
    void say(SayPractice& view) {
        // Captured first so the final wait needs a new check, not a verdict left from an earlier
        // cycle.
        const int checks = server_->checks;
        shown<MicButton>(&view, "sayPractice.mic")->tap();
        // The first tap starts recording asynchronously, so audio is fed only once the recording
        // state is reached.
        QVERIFY(QTest::qWaitFor([&] { return view.speechCheck()->state() == MicState::recording; }, 2000));
        // A fixed block of bytes gives the fake recorder something to hand over when recording
        // stops.
        recorder_->push(QByteArray(12800, char(0x10)));
        shown<MicButton>(&view, "sayPractice.mic")->tap();
        // The second tap stops recording and uploads; the verdict appears only after the local
        // server has answered.
        QVERIFY(QTest::qWaitFor([&] { return view.check() && server_->checks == checks + 1; }, 10000));
    }

private slots:
    // Runs before every test: fresh fakes in the registry, a new check server whose origin becomes
    // Api's base, the voice speed reset to 0.75 and nexts_ emptied.
    void init() {
        auto* registry = harness::installFakes();
        speech_ = new FakeSpeech;
        recorder_ = new FakeRecorder;
        players_ = new FakePlayers;
        registry->add(QString::fromLatin1(platform::kSpeech), speech_);
        registry->add(QString::fromLatin1(platform::kRecorder), recorder_);
        registry->add(QString::fromLatin1(platform::kPlayer), players_);
        server_ = std::make_unique<CheckServer>();
        Api::I().setBase(server_->origin());
        Voice::I().setSpeed(0.75);
        nexts_.clear();
    }
    // Closes the server after each test, so the next init gets a new port and an empty script.
    void cleanup() { server_.reset(); }

    // slow and along are the factors the slow and along chips should use at a given voice speed;
    // each rate spoken is expected to be 0.55 times the speed or factor.
    void rates_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("slow");
        QTest::addColumn<double>("along");
        QTest::newRow("0.6") << 0.6 << 0.5 << 0.5;
        // At 0.9 the expected rates are 0.495 for the automatic play, 0.385 for slow and 0.44 for
        // along; at 0.6 they are 0.33, then 0.275 for both chips.
        QTest::newRow("0.9") << 0.9 << 0.7 << 0.8;
    }
    void rates() {
        QFETCH(double, speed);
        QFETCH(double, slow);
        QFETCH(double, along);
        Voice::I().setSpeed(speed);
        SayPractice view(config());
        view.show();
        // The automatic play, a paced moment after the page shows (later on a busy machine).
        QVERIFY(QTest::qWaitFor([&] { return speech_->spoken.size() == 1; }, 5000));
        // qFuzzyCompare, because the product is a floating-point value.
        QVERIFY(qFuzzyCompare(speech_->rates.last(), 0.55 * speed));
        // The fake ends an utterance only when told to, so each play is finished before the next
        // chip is tapped.
        speech_->finish();
        QVERIFY(QTest::qWaitFor([&] { return !view.isPlaying(); }, 1000));

        shown<GmChip>(&view, "sayPractice.slow")->tap();
        QVERIFY(QTest::qWaitFor([&] { return speech_->spoken.size() == 2; }, 1000));
        QVERIFY(qFuzzyCompare(speech_->rates.last(), 0.55 * slow));
        speech_->finish();
        QVERIFY(QTest::qWaitFor([&] { return !view.isPlaying(); }, 1000));

        // Speaking along records first, then plays the model.
        shown<GmChip>(&view, "sayPractice.along")->tap();
        QVERIFY(QTest::qWaitFor([&] { return speech_->spoken.size() == 3; }, 2000));
        // Checked as soon as the third utterance appears: by then recording is already on.
        QCOMPARE(view.speechCheck()->state(), MicState::recording);
        QVERIFY(qFuzzyCompare(speech_->rates.last(), 0.55 * along));
    }

    // A mic tap before kAutoPlayMs cancels the pending automatic play; waiting 200 ms past that
    // delay shows nothing is spoken late.
    void micTapCancelsAutomaticPlay() {
        SayPractice view(config());
        view.show();
        shown<MicButton>(&view, "sayPractice.mic")->tap();
        QTest::qWait(SayPractice::kAutoPlayMs + 200);
        QVERIFY(speech_->spoken.isEmpty());
        QCOMPARE(view.speechCheck()->state(), MicState::recording);
        QVERIFY(shown<WaveBars>(&view, "sayPractice.bars"));
        QCOMPARE(shown<PmText>(&view, "sayPractice.heard")->text(), QStringLiteral("Speak now. Your words will appear here."));
    }

    // Two quick listen taps, plus the automatic play, make three utterances; the karaoke progress
    // must follow only the latest one.
    void secondPlayOwnsTheKaraoke() {
        SayPractice view(config());
        view.show();
        QVERIFY(QTest::qWaitFor([&] { return speech_->spoken.size() == 1; }, 1000));
        speech_->finish();
        QVERIFY(QTest::qWaitFor([&] { return !view.isPlaying(); }, 1000));
        shown<GmChip>(&view, "sayPractice.listen")->tap();
        shown<GmChip>(&view, "sayPractice.listen")->tap();
        QVERIFY(QTest::qWaitFor([&] { return speech_->spoken.size() == 3; }, 1000));
        // The first play was stopped by the second: its end must not end the second.
        QTest::qWait(50);
        // The 50 ms wait gives any end signal from the stopped first play time to arrive. Playing
        // must still be on, with progress below 1.
        QVERIFY(view.isPlaying());
        QVERIFY(view.progress() < 1);
        QCOMPARE(shown<PmText>(&view, "sayPractice.status")->text(), QStringLiteral("Listen…"));
        speech_->finish();
        QVERIFY(QTest::qWaitFor([&] { return !view.isPlaying(); }, 1000));
        // Exactly 1.0 once the second play ends, on both the view and its karaoke.
        QCOMPARE(view.progress(), 1.0);
        QCOMPARE(shown<Karaoke>(&view, "sayPractice.karaoke")->progress(), 1.0);
    }

    // Scores 40, 70 and 50 give best() values of 40, 70 and 70, and onNext receives the best, 70,
    // not the latest, 50.
    void bestScoreAcrossVerdicts() {
        server_->scores = {40, 70, 50};
        SayPractice view(config());
        view.show();
        // Before any verdict the tip and the along chip show and hearMine is hidden; the first
        // verdict flips all three and adds compare and a note.
        QVERIFY(shown<QWidget>(&view, "sayPractice.tip"));
        QVERIFY(shown<GmChip>(&view, "sayPractice.along"));
        QVERIFY(!shown<GmChip>(&view, "sayPractice.hearMine"));

        say(view);
        QCOMPARE(view.best(), 40);
        QVERIFY(!shown<GmChip>(&view, "sayPractice.along"));
        QVERIFY(!shown<QWidget>(&view, "sayPractice.tip"));
        QVERIFY(shown<GmChip>(&view, "sayPractice.hearMine"));
        QVERIFY(shown<GmChip>(&view, "sayPractice.compare"));
        QVERIFY(shown<QWidget>(&view, "sayPractice.note"));
        // After a score of 40 the next button is ghost-styled, while changesKeepTheView shows that
        // a 70 removes the ghost style.
        QVERIFY(shown<PmButton>(&view, "sayPractice.next")->options().ghost);

        for (int expectedBest : {70, 70}) {
            shown<PmButton>(&view, "sayPractice.again")->tap();
            // Checked without waiting: Try again clears the verdict synchronously.
            QVERIFY(!view.check());
            QVERIFY(shown<GmChip>(&view, "sayPractice.along"));
            say(view);
            QCOMPARE(view.best(), expectedBest);
        }
        // The latest check holds 50 while best() stays at 70.
        QCOMPARE(view.check()->score, 50);
        auto* next = shown<PmButton>(&view, "sayPractice.next");
        QVERIFY(next->options().ghost);
        QCOMPARE(next->label(), QStringLiteral("Continue"));
        next->tap();
        QVERIFY(QTest::qWaitFor([&] { return !nexts_.isEmpty(); }, 1000));
        // A single call, carrying the best score.
        QCOMPARE(nexts_, (QVector<std::optional<int>>{70}));
    }

    // Hearing the sentence and recording it change the view in place: the focused control
    // keeps the focus and nothing is destroyed; a new verdict replaces only its own note and
    // buttons.
    void changesKeepTheView() {
        // Two scores: one for the first verdict and one for the verdict after Try again.
        server_->scores = {40, 70};
        SayPractice view(config());
        // A real size and an exposed window, so focus and visibility can be checked.
        view.resize(390, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(QTest::qWaitFor([&] { return speech_->spoken.size() == 1; }, 5000));  // the automatic play
        speech_->finish();
        QVERIFY(QTest::qWaitFor([&] { return !view.isPlaying(); }, 1000));
        auto* listen = shown<GmChip>(&view, "sayPractice.listen");
        QVERIFY(keeps::focus(listen));
        // keeps::watch runs the action, uses the condition to mark the step done, and reports
        // through kept() and describe(). Here the listen chip is activated from the keyboard while
        // it has focus.
        auto r = keeps::watch(
            &view, [&] { QTest::keyClick(listen, Qt::Key_Space); }, [&] { return view.isPlaying(); });
        QVERIFY2(r.kept(), qPrintable("listen: " + r.describe()));
        r = keeps::watch(
            &view, [&] { speech_->finish(); }, [&] { return !view.isPlaying(); });
        QVERIFY2(r.kept(), qPrintable("heard: " + r.describe()));
        auto* mic = shown<MicButton>(&view, "sayPractice.mic");
        QVERIFY(keeps::focus(mic));
        // Space on the focused mic starts recording; the live words panel must show during
        // recording.
        r = keeps::watch(
            &view, [&] { QTest::keyClick(mic, Qt::Key_Space); }, [&] { return view.speechCheck()->state() == MicState::recording; });
        QVERIFY2(r.kept(), qPrintable("recording: " + r.describe()));
        QVERIFY(shown<QWidget>(&view, "sayPractice.liveWords"));
        recorder_->push(QByteArray(12800, char(0x10)));
        // Stopped with tap() outside any watch, so the first verdict exists before the watched
        // step.
        mic->tap();
        QVERIFY(QTest::qWaitFor([&] { return view.check().has_value(); }, 10000));
        // Try again and a second cycle may replace only the note and the verdict; focus is not
        // checked in this step.
        r = keeps::watch(
            &view,
            [&] {
                shown<PmButton>(&view, "sayPractice.again")->tap();
                say(view);
            },
            [&] { return view.check() && view.check()->score == 70; }, {.mayGo = {"sayPractice.note", "sayPractice.verdict"}, .checkFocus = false});
        QVERIFY2(r.kept(), qPrintable("again: " + r.describe()));
        // The 70 verdict leaves next without ghost style, unlike the 40 and 50 verdicts in
        // bestScoreAcrossVerdicts.
        QVERIFY(!shown<PmButton>(&view, "sayPractice.next")->options().ghost);
    }

    // From the keyboard the focus goes on with the practice: from the microphone to the
    // verdict's way on, back to the microphone on "Try again", and to the new verdict's
    // way on, never out of the practice.
    void theFocusGoesOnWithTheVerdict() {
        server_->scores = {40, 70};
        SayPractice view(config());
        view.resize(390, 700);
        view.show();
        // Makes the view active so that QApplication::focusWidget reports focus inside it.
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(QTest::qWaitFor([&] { return speech_->spoken.size() == 1; }, 5000));
        speech_->finish();
        QVERIFY(QTest::qWaitFor([&] { return !view.isPlaying(); }, 1000));
        // An empty name when nothing has focus, so a failed compare shows where focus ended up.
        auto focusedName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
        auto* mic = shown<MicButton>(&view, "sayPractice.mic");
        QVERIFY(keeps::focus(mic));
        QTest::keyClick(mic, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return view.speechCheck()->state() == MicState::recording; }, 2000));
        recorder_->push(QByteArray(12800, char(0x10)));
        QTest::keyClick(mic, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return view.check().has_value(); }, 10000));
        // QTRY_COMPARE retries until it times out, because focus may settle only after the verdict
        // appears.
        QTRY_COMPARE(focusedName(), QStringLiteral("sayPractice.next"));
        // Space rather than tap(), so the focus moves along the keyboard path.
        QTest::keyClick(shown<PmButton>(&view, "sayPractice.again"), Qt::Key_Space);
        QTRY_VERIFY(!view.check());
        QTRY_COMPARE(focusedName(), QStringLiteral("sayPractice.mic"));
        QTest::keyClick(mic, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return view.speechCheck()->state() == MicState::recording; }, 2000));
        recorder_->push(QByteArray(12800, char(0x10)));
        QTest::keyClick(mic, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return view.check() && view.check()->score == 70; }, 10000));
        QTRY_COMPARE(focusedName(), QStringLiteral("sayPractice.next"));
    }

    // A score of -1 stands for the nullopt that onNext should receive.
    void blockedMicrophone_data() {
        QTest::addColumn<bool>("selfGrade");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("score");  // -1 for none
        QTest::newRow("skip") << false << QStringLiteral("sayPractice.skip") << -1;
        QTest::newRow("forgot") << true << QStringLiteral("sayPractice.forgot") << 30;
        QTest::newRow("knew") << true << QStringLiteral("sayPractice.knew") << 85;
    }
    void blockedMicrophone() {
        QFETCH(bool, selfGrade);
        QFETCH(QString, button);
        QFETCH(int, score);
        // With permission refused, the mic tap ends in micBlocked instead of recording.
        recorder_->permission = false;
        SayPractice view(config(selfGrade));
        view.show();
        // The blocked panel stays hidden until a start fails.
        QVERIFY(!shown<QWidget>(&view, "sayPractice.blocked"));
        shown<MicButton>(&view, "sayPractice.mic")->tap();
        QVERIFY(QTest::qWaitFor([&] { return view.speechCheck()->micBlocked(); }, 2000));
        QVERIFY(shown<QWidget>(&view, "sayPractice.blocked"));
        QCOMPARE(bool(shown<GmButton>(&view, "sayPractice.skip")), !selfGrade);
        QCOMPARE(bool(shown<GmButton>(&view, "sayPractice.knew")), selfGrade);
        view.findChild<GmButton*>(button)->tap();
        QVERIFY(QTest::qWaitFor([&] { return !nexts_.isEmpty(); }, 1000));
        // skip moves on without a score, while forgot and knew send 30 and 85.
        QCOMPARE(nexts_, QVector<std::optional<int>>{score < 0 ? std::nullopt : std::optional<int>(score)});

        // A later start that succeeds clears the panel.
        recorder_->permission = true;
        // Same view after moving on: a start that is granted hides the blocked panel.
        shown<MicButton>(&view, "sayPractice.mic")->tap();
        QVERIFY(QTest::qWaitFor([&] { return view.speechCheck()->state() == MicState::recording; }, 2000));
        QVERIFY(!shown<QWidget>(&view, "sayPractice.blocked"));
    }

    // onNext waits on a OneShot until it is released. While it runs, the view is busy and skip has
    // no tap handler, so a second tap must not call onNext again.
    void oneNextAtATime() {
        recorder_->permission = false;
        // Shared so the suspended coroutine keeps the OneShot alive; calls is taken by reference
        // and read only while the test is still running.
        auto release = std::make_shared<OneShot>();
        int calls = 0;
        SayPractice::Config c = config();
        c.onNext = [&calls, release](std::optional<int>) -> QCoro::Task<void> {
            ++calls;
            co_await waitFor(release.get(), 5000);
        };
        SayPractice view(std::move(c));
        view.show();
        shown<MicButton>(&view, "sayPractice.mic")->tap();
        QVERIFY(QTest::qWaitFor([&] { return view.speechCheck()->micBlocked(); }, 2000));
        shown<GmButton>(&view, "sayPractice.skip")->tap();
        QVERIFY(view.isBusy());
        QVERIFY(!shown<GmButton>(&view, "sayPractice.skip")->hasTap());
        shown<GmButton>(&view, "sayPractice.skip")->tap();
        QCOMPARE(calls, 1);
        // Firing the OneShot lets onNext finish, after which skip can be tapped again.
        release->fire();
        QVERIFY(QTest::qWaitFor([&] { return !view.isBusy(); }, 1000));
        QVERIFY(shown<GmButton>(&view, "sayPractice.skip")->hasTap());
    }

    // A failed next step shows its toast and gives the button back; a fault that is not
    // the server's also reaches the escape handler.
    void failingNextShowsAToast_data() {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("escapes");
        // An ApiError shows its own message and is not passed to the escape handler.
        QTest::newRow("server's failure") << true << "The lesson could not be saved." << 0;
        // Any other exception shows the generic server text and is counted once as an escape.
        QTest::newRow("other fault") << false << kServerErrorText << 1;
    }
    void failingNextShowsAToast() {
        QFETCH(bool, server);
        QFETCH(QString, toast);
        QFETCH(int, escapes);
        // Counts escape-handler calls made during this test.
        harness::CaughtEscapes caught;
        recorder_->permission = false;
        SayPractice::Config c = config();
        c.onNext = [server](std::optional<int>) -> QCoro::Task<void> {
            if (server) throw ApiError(500, QStringLiteral("The lesson could not be saved."));
            throw std::runtime_error("the step broke");
            // co_return makes the lambda a coroutine, so each throw happens inside the task the
            // view awaits rather than at the call itself.
            co_return;
        };
        SayPractice view(std::move(c));
        view.resize(390, 700);
        view.show();
        shown<MicButton>(&view, "sayPractice.mic")->tap();
        QVERIFY(QTest::qWaitFor([&] { return view.speechCheck()->micBlocked(); }, 2000));
        shown<GmButton>(&view, "sayPractice.skip")->tap();
        QVERIFY(QTest::qWaitFor([&] { return Toast::current(&view) != nullptr; }, 1000));
        QCOMPARE(Toast::current(&view)->text(), toast);
        QVERIFY(Toast::current(&view)->isError());
        QCOMPARE(caught.count, escapes);
        // After the failure the view is no longer busy, and skip is tappable again.
        QVERIFY(!view.isBusy());
        QVERIFY(shown<GmButton>(&view, "sayPractice.skip")->hasTap());
    }

    // The view is deleted right after the second mic tap, while the upload is in flight; a score
    // of 90 is queued so the server still answers.
    void closedWhileChecking() {
        server_->scores = {90};
        auto* view = new SayPractice(config());
        view->show();
        shown<MicButton>(view, "sayPractice.mic")->tap();
        QVERIFY(QTest::qWaitFor([&] { return view->speechCheck()->state() == MicState::recording; }, 2000));
        recorder_->push(QByteArray(12800, char(0x10)));
        shown<MicButton>(view, "sayPractice.mic")->tap();
        delete view;
        QTest::qWait(300);  // the late verdict finds nobody
        // Deleting the view must leave the recorder stopped.
        QVERIFY(!recorder_->isRecording());
    }
};

PM_TEST_MAIN(TestSayPractice)
#include "tst_say_practice.moc"
