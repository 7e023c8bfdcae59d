// The speaking road as scripts/run gives it to a new learner, with no settings file: the
// stand-in started on its port (8700, its speech-to-text socket beside it) and the program's
// own entry with the host's services and the build's default addresses. A lesson's sentence
// said into the virtual microphone reaches the stand-in's socket and shows as live words;
// with the socket out of reach the page says live transcription is unavailable, and the
// sentence is still checked, not taken as silence.
//
// The fixed port is shared by every clone on the machine: the suite holds a lock while it
// uses it (the other suites take free ports, which the system never hands out below 32768),
// and waits for a stand-in of scripts/run to go.

#include "app/base/api.h"
#include "app/base/origins.h"
#include "app/entry.h"
#include "app/screens/activity/say_practice.h"
#include "app/screens/lessons/lesson.h"
#include "app/session/state.h"
#include "app/speech/live.h"
#include "app/speech/speech_check.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/navigator.h"
#include "app/ui/speech/live_notice.h"
#include "host/services/host_services.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/road.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kit;

namespace {
// scripts/run's port; the socket is the next one.
constexpr quint16 kRunPort = 8700;
constexpr int kPortWaitMs = 60000;

bool portFree(quint16 port) {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}
}  // namespace

class TestRunRoad : public QObject {
    Q_OBJECT
    Road road_;
    QTemporaryDir home_;
    std::unique_ptr<QLockFile> lock_;
    platform::Registry* registry_ = nullptr;
    std::unique_ptr<QWidget> window_;
    QPointer<LessonScreen> lesson_;
    std::vector<QString> phrases_;

    TestServer& server() { return road_.server(); }
    Json received() { return server().call(QStringLiteral("GET"), QStringLiteral("/_stt/received")).json; }

    // The practice of sentence i, shown.
    SayPractice* practice(int i) {
        QPointer<SayPractice> say;
        const bool shown = QTest::qWaitFor([&] { return (say = road::find<SayPractice>(lesson_, QStringLiteral("lesson.say.%1").arg(i))) && say->isVisible(); }, 10000);
        return shown ? say.data() : nullptr;
    }
    bool tapMic(SayPractice* say) {
        auto* mic = say ? say->findChild<MicButton*>(QStringLiteral("sayPractice.mic")) : nullptr;
        if (mic) mic->tap();
        return mic != nullptr;
    }

private slots:
    void initTestCase() {
        // Before QtMultimedia is first used: it must find the private daemon.
        if (!road_.startMic()) {
            if (Road::inCi()) QFAIL(qPrintable(QStringLiteral("No virtual microphone in CI: ") + road_.mic().reason()));
            QSKIP(qPrintable(QStringLiteral("No virtual microphone: ") + road_.mic().reason()));
        }
        // A new learner's computer: nothing in the configuration or data folders.
        QVERIFY(home_.isValid());
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toLocal8Bit());
        const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Parlemontier"), QStringLiteral("Parlemontier"));
        QVERIFY(settings.fileName().startsWith(home_.path()));
        QVERIFY(!QFile::exists(settings.fileName()));

        lock_ = std::make_unique<QLockFile>(QDir::temp().filePath(QStringLiteral("parlemontier-stand-in-%1.lock").arg(kRunPort)));
        QVERIFY2(lock_->tryLock(5 * 60 * 1000), "another suite held scripts/run's port for five minutes");
        if (!QTest::qWaitFor([] { return portFree(kRunPort) && portFree(kRunPort + 1); }, kPortWaitMs)) {
            const QString why = QStringLiteral("127.0.0.1:%1 or :%2 is held by another program (a stand-in of scripts/run?)").arg(kRunPort).arg(kRunPort + 1);
            if (Road::inCi()) QFAIL(qPrintable(why));
            QSKIP(qPrintable(why));
        }
        QVERIFY(server().start(QStringList{QString::number(kRunPort)}));
        QCOMPARE(server().origin(), QStringLiteral("http://127.0.0.1:%1").arg(kRunPort));
        QCOMPARE(server().speechPort(), quint16(kRunPort + 1));

        // The program: the host's services (its device voice and players silent, so that the
        // microphone hears only the learner), then the App library's entry into a window.
        registry_ = new platform::Registry;
        hostservices::registerAll(*registry_);
        registry_->add(QString::fromLatin1(platform::kSpeech), new FakeSpeech(registry_));
        registry_->add(QString::fromLatin1(platform::kPlayer), new FakePlayers(registry_));
        window_ = std::make_unique<QWidget>();
        window_->resize(1280, 820);
        QVERIFY(parlemontier_app_main(registry_, window_.get()));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The build's defaults, paired.
        QCOMPARE(Origins::current().server, server().origin());
        QCOMPARE(Origins::current().stt, QStringLiteral("ws://127.0.0.1:%1").arg(kRunPort + 1));
        // The first start makes a guest without asking.
        QVERIFY2(QTest::qWaitFor([] { return App::I().user().has_value(); }, 30000), "no guest session");

        const Json content = server().call(QStringLiteral("GET"), QStringLiteral("/api/lessons/a0-bonjour"), nullptr, *Api::I().token()).json;
        for (const Json& p : asMaps(field(content, "phrases"))) phrases_.push_back(str(field(p, "fr")));
        QVERIFY(phrases_.size() >= 2);
        auto* nav = window_->findChild<Navigator*>(QStringLiteral("rootNavigator"));
        QVERIFY(nav);
        [[maybe_unused]] auto pushed = nav->push(new LessonScreen(QStringLiteral("a0-bonjour")), {.transition = Transition::None});
        QVERIFY(QTest::qWaitFor([&] { return (lesson_ = qobject_cast<LessonScreen*>(nav->top())) && road::find(lesson_, "lesson.start"); }, 10000));
        road::find<PmButton>(lesson_, QStringLiteral("lesson.start"))->tap();
    }

    void cleanupTestCase() {
        Live::I().cancel();
        window_.reset();
        road_.stop();
        server().stop();
        if (lock_) lock_->unlock();
    }

    // The sentence goes over the socket beside the stand-in, its words show while the
    // learner speaks, and the transcript is scored on the device.
    void aSentenceSpokenLive() {
        const QString fr = phrases_[0];
        server().call(QStringLiteral("POST"), QStringLiteral("/_stt/script"), Json{{"partial", ss(fr)}, {"committed", ss(fr)}});
        server().clearLog();
        SayPractice* say = practice(0);
        QVERIFY(say);
        QVERIFY(tapMic(say));
        QVERIFY(QTest::qWaitFor([&] { return say->speechCheck()->state() == MicState::recording; }, 15000));
        QVERIFY2(road_.speak(fr), qPrintable(road_.error()));
        // The live words on screen, before the learner stops.
        QTRY_COMPARE_WITH_TIMEOUT(road::find<PmText>(say, QStringLiteral("sayPractice.heard"))->text(), QStringLiteral("We hear: « %1 »").arg(fr), 10000);
        QVERIFY(tapMic(say));
        QVERIFY(QTest::qWaitFor([&] { return bool(say->check()); }, 15000));
        QCOMPARE(say->check()->score, 100);
        QCOMPARE(say->check()->heard, fr);

        const Json got = received();
        QCOMPARE(got["port"], Json(kRunPort + 1));
        QCOMPARE(got["connections"].size(), size_t(1));
        QVERIFY(got["connections"][0]["accepted"].get<bool>());
        double peak = 0;
        for (const Json& f : got["frames"]) peak = std::max(peak, f.value("rms", 0.0));
        QVERIFY2(peak > Road::kSpeechRms, qPrintable(QStringLiteral("loudest frame RMS %1").arg(peak)));
        QVERIFY(got["uploads"].empty());
        QCOMPARE(server().requests(QStringLiteral("/api/live-token"), QStringLiteral("POST")).size(), size_t(1));
        QVERIFY(!Toast::current(say) || Toast::current(say)->text() != kLiveUnavailableText);
        road::find<PmButton>(say, QStringLiteral("sayPractice.next"))->tap();
    }

    // The socket refuses: one line says so while the learner speaks, and the recording is
    // checked by the server instead (a voice, so not silence).
    void theServiceOutOfReach() {
        const QString fr = phrases_[1];
        server().call(QStringLiteral("POST"), QStringLiteral("/_stt/script"), Json{{"partial", ss(fr)}, {"committed", ss(fr)}});
        QCOMPARE(server().call(QStringLiteral("POST"), QStringLiteral("/_stt/socket"), Json{{"open", false}}).json["listening"], Json(false));
        SayPractice* say = practice(1);
        QVERIFY(say);
        QVERIFY(tapMic(say));
        QVERIFY(QTest::qWaitFor([&] { return say->speechCheck()->state() == MicState::recording; }, 15000));
        QVERIFY(QTest::qWaitFor([&] { return Toast::current(say) && Toast::current(say)->text() == kLiveUnavailableText; }, 10000));
        // The page promises no words that cannot come.
        QCOMPARE(road::find<PmText>(say, QStringLiteral("sayPractice.heard"))->text(), QStringLiteral("Speak now. Your recording is checked when you stop."));
        QVERIFY2(road_.speak(fr), qPrintable(road_.error()));
        QVERIFY(tapMic(say));
        QVERIFY(QTest::qWaitFor([&] { return bool(say->check()); }, 15000));
        QCOMPARE(say->check()->score, 100);
        const Json got = received();
        QVERIFY(got["connections"].empty());
        QCOMPARE(got["uploads"].size(), size_t(1));
        QVERIFY2(got["uploads"][0].value("rms", 0.0) > Road::kSpeechRms / 4, got["uploads"].dump().c_str());
        server().call(QStringLiteral("POST"), QStringLiteral("/_stt/socket"), Json{{"open", true}});
    }
};

PM_TEST_MAIN(TestRunRoad)
#include "tst_run_road.moc"
