/*
 * Drives end-to-end walks through the app against the test server. start() first tries the virtual
 * microphone, then starts the server and points Origins at its HTTP origin and speech-to-text
 * port. It then fills the services registry with fake speech and fake players, plus either the
 * real Qt recorder or a recorder fed from a PCM fixture, before the app's state is refreshed. The
 * remaining helpers open a shell or page stack, speak into a practice or a conversation, check
 * that the server heard sound, and walk a conversation out to its replay. A failing step returns
 * false or null and leaves its reason in error_ through fail().
 */
#include "tests/support/road.h"

#include "app/base/api.h"
#include "app/base/origins.h"
#include "app/base/services.h"
#include "app/screens/activity/say_practice.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/conversation/replay.h"
#include "app/screens/frame/shell.h"
#include "app/screens/games/registry.h"
#include "app/session/state.h"
#include "app/speech/live.h"
#include "app/speech/speech_check.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/voice_display.h"
#include "host/services/recorder_qt.h"
#include "platform/registry.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/paths.h"

#include <QFile>
#include <QPointer>
#include <QTest>

using namespace kit;

// Ends once the caller's arrived() holds and the navigator has stopped animating, giving up after
// ten seconds.
bool road::pushGame(Navigator& nav, const QString& id, Transition transition, const std::function<bool()>& arrived) {
    const RouteOptions options{.transition = transition};
    // The route's task may go: the push runs on by itself.
    [[maybe_unused]] auto pushed = nav.push(gameScreen(id), options);
    return QTest::qWaitFor([&] { return arrived() && !nav.isAnimating(); }, 10000);
}

namespace {
// Opening the live transcript and the recorder takes a moment; a sanitizer build on a busy
// machine needs many seconds more.
constexpr int kRecordingWaitMs = 15000;
}  // namespace

Road::Road() = default;
Road::~Road() = default;

// Records the reason and returns false, so a step can end with return fail(...).
bool Road::fail(const QString& why) {
    error_ = why;
    return false;
}

bool Road::start() { return start(Options{}); }

// True only when CI is set to "true", in any case. An unset variable or any other value gives
// false.
bool Road::inCi() { return qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

bool Road::start(const Options& options) {
    // In CI the road is proven with real sound: a fixture recording would let it pass
    // without the microphone, the recorder or the live transcript ever working.
    if (!startMic() && options.microphone && inCi()) return fail(QStringLiteral("No virtual microphone in CI: ") + mic_.reason());
    return startServer() && startGuest(options);
}

bool Road::startMic() {
    // Before anything of QtMultimedia runs: it must find the private daemon.
    realMic_ = mic_.start();
    if (realMic_) qInfo("Speaking through the virtual microphone at %s", qPrintable(mic_.server()));
    else qInfo("No virtual microphone (%s): a recorder fed from a fixture stands in.", qPrintable(mic_.reason()));
    return realMic_;
}

bool Road::startServer() {
    if (!server_.start()) return fail(QStringLiteral("The stand-in server did not start."));
    const Json port = sttReceived()["port"];
    if (!port.is_number_integer()) return fail(QStringLiteral("The stand-in names no speech-to-text port."));
    Origins::setCurrent(Origins::from(server_.origin(), QStringLiteral("ws://127.0.0.1:%1").arg(port.get<int>())));
    return true;
}

bool Road::startGuest(const Options& options) {
    server_.startGuestSession();
    auto* registry = services::registry();
    speech_ = new FakeSpeech(registry);
    speech_->finishAfterMs = options.speechFinishMs;
    // The real recorder is used only when a virtual microphone started and the options want it.
    // Otherwise the fixture recorder replaces it.
    if (realMic_ && options.microphone) {
        registry->add(QString::fromLatin1(platform::kRecorder), new QtAudioRecorder(registry));
    } else {
        auto* recorder = new FakeRecorder(registry);
        // A second of a learner's voice, fed in 100 ms chunks while the microphone is open.
        QFile pcm(testpaths::fixture(QStringLiteral("bonjour_16k.pcm")));
        if (!pcm.open(QIODevice::ReadOnly)) return fail(QStringLiteral("No PCM fixture at %1").arg(pcm.fileName()));
        recorder->source = pcm.readAll();
        registry->add(QString::fromLatin1(platform::kRecorder), recorder);
    }
    registry->add(QString::fromLatin1(platform::kSpeech), speech_);
    players_ = new FakePlayers(registry);
    registry->add(QString::fromLatin1(platform::kPlayer), players_);
    // The user is updated only when the options give one as a JSON object; the refresh always
    // follows.
    if (options.user.is_object()) harness::run(App::I().update(options.user));
    harness::run(App::I().refresh());
    return true;
}

void Road::stop() {
    // The live transcript is cancelled before its microphone is stopped.
    Live::I().cancel();
    mic_.stop();
}

Json Road::sttReceived() { return server_.call(QStringLiteral("GET"), QStringLiteral("/_stt/received")).json; }

// The same text serves as both the partial and the committed transcript. A check is sent only when
// one is given.
void Road::script(const QString& committed, const Json& check) {
    Json s = Json::object();
    s["partial"] = ss(committed);
    s["committed"] = ss(committed);
    if (!check.is_null()) s["check"] = check;
    script(s);
}

void Road::script(const Json& spec) { server_.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"), spec); }

bool Road::speak(const QString& fr) {
    // Without a real microphone, this only waits 600 ms with the microphone open, while the fake
    // recorder feeds its fixture.
    if (!realMic_) {
        QTest::qWait(600);
        return true;
    }
    // Open, or known to be out of reach (the recording then goes to the server's check).
    if (!QTest::qWaitFor([] { return Live::I().isOpen() || Live::I().isUnreachable(); }, kRecordingWaitMs))
        return fail(QStringLiteral("The live transcript never opened."));
    if (!mic_.say(fr)) return fail(QStringLiteral("espeak-ng could not say: ") + fr);
    QTest::qWait(300);  // the tail of the sentence reaches the recorder
    return true;
}

// Looks only at frames and uploads received since markHeard(). For example, if markHeard() saw 3
// frames and there are now 5, only frames 3 and 4 count. The loudest RMS is kept across polls, and
// any value above kSpeechRms within 15 s passes.
bool Road::heardSpeech() {
    double loudest = 0;
    const bool heard = QTest::qWaitFor(
        [&] {
            const Json r = sttReceived();
            const Json frames = r.value("frames", Json::array());
            const Json uploads = r.value("uploads", Json::array());
            for (size_t i = framesBefore_; i < frames.size(); ++i) loudest = std::max(loudest, frames[i].value("rms", 0.0));
            for (size_t i = uploadsBefore_; i < uploads.size(); ++i) loudest = std::max(loudest, uploads[i].value("rms", 0.0));
            return loudest > kSpeechRms;
        },
        15000);
    if (!heard) {
        // What reached it, to tell a recorder that delivered nothing from one that delivered silence.
        const Json r = sttReceived();
        QStringList seen;
        const Json frames = r.value("frames", Json::array());
        for (size_t i = framesBefore_; i < frames.size(); ++i)
            seen << QStringLiteral("frame %1 B rms %2").arg(frames[i].value("bytes", 0)).arg(frames[i].value("rms", 0.0));
        const Json uploads = r.value("uploads", Json::array());
        for (size_t i = uploadsBefore_; i < uploads.size(); ++i)
            seen << QStringLiteral("upload %1 %2 B rms %3")
                        .arg(QString::fromStdString(uploads[i].value("content_type", std::string())))
                        .arg(uploads[i].value("bytes", 0))
                        .arg(uploads[i].value("rms", 0.0));
        return fail(QStringLiteral("The speech-to-text service heard only silence (loudest RMS %1): %2").arg(loudest).arg(seen.join(QStringLiteral("; "))));
    }
    return true;
}

// Must run before recording, so that heardSpeech() skips what earlier steps sent.
void Road::markHeard() {
    const Json r = sttReceived();
    framesBefore_ = r.value("frames", Json::array()).size();
    uploadsBefore_ = r.value("uploads", Json::array()).size();
}

bool Road::sayInto(SayPractice* practice, const QString& fr) {
    markHeard();
    // The QPointer makes the lambdas see null if the practice is deleted mid-step, instead of
    // touching a freed widget.
    QPointer<SayPractice> view(practice);
    auto tapMic = [&] {
        auto* mic = view ? view->findChild<MicButton*>(QStringLiteral("sayPractice.mic")) : nullptr;
        if (mic) mic->tap();
        return mic != nullptr;
    };
    // The first tap starts recording. The second, after speaking, stops it; it fails when the
    // microphone is gone by then.
    if (!tapMic()) return fail(QStringLiteral("No microphone on the practice for: ") + fr);
    if (!QTest::qWaitFor([&] { return view && view->speechCheck()->state() == MicState::recording; }, kRecordingWaitMs))
        return fail(QStringLiteral("The practice never recorded: ") + fr);
    if (!speak(fr)) return false;
    if (!tapMic()) return fail(QStringLiteral("The practice went while recording: ") + fr);
    return true;
}

bool Road::sayInto(ConversationScreen* page, const QString& fr) {
    markHeard();
    QPointer<ConversationScreen> view(page);
    auto tapMic = [&] {
        // Unlike the practice, the microphone is looked up among shown widgets named "talk.mic" on
        // each tap.
        auto* mic = road::shown<Pressable>(view, QStringLiteral("talk.mic"));
        if (mic) mic->tap();
        return mic != nullptr;
    };
    if (!tapMic()) return fail(QStringLiteral("No microphone on the conversation for: ") + fr);
    if (!QTest::qWaitFor([&] { return view && view->micState() == MicState::recording; }, kRecordingWaitMs))
        return fail(QStringLiteral("The conversation never recorded: ") + fr);
    if (!speak(fr)) return false;
    if (!tapMic()) return fail(QStringLiteral("The conversation went while recording: ") + fr);
    return true;
}

// When the window is never exposed, this records why and returns null; the shell is then
// destroyed.
std::unique_ptr<Shell> Road::openShell(int width, int height) {
    auto shell = std::make_unique<Shell>();
    shell->resize(width, height);
    shell->show();
    if (!QTest::qWaitForWindowExposed(shell.get())) {
        fail(QStringLiteral("The main frame was never exposed."));
        return nullptr;
    }
    return shell;
}

std::unique_ptr<Navigator> Road::openStack(int width, int height) {
    auto nav = std::make_unique<Navigator>(new QWidget);
    nav->resize(width, height);
    nav->show();
    if (!QTest::qWaitForWindowExposed(nav.get())) {
        fail(QStringLiteral("The page stack was never exposed."));
        return nullptr;
    }
    return nav;
}

ConversationScreen* Road::conversationOnTop(Navigator& nav) {
    QPointer<ConversationScreen> page;
    // Waits up to ten seconds for the top page to be a conversation whose microphone is ready.
    if (!QTest::qWaitFor([&] { return (page = qobject_cast<ConversationScreen*>(nav.top())) && page->micState() == MicState::ready; }, 10000)) {
        fail(QStringLiteral("No conversation came up ready to listen."));
        return nullptr;
    }
    return page;
}

// Walks close, then the leave sheet's finish, then the replay's back button. It returns true as
// soon as back is tapped, without waiting for the replay to leave.
bool Road::finishTalk(Navigator& nav, ConversationScreen* page) {
    auto* close = road::shown<Pressable>(page, QStringLiteral("talk.close"));
    if (!close) return fail(QStringLiteral("The conversation has no close button."));
    close->tap();
    QWidget* leave = nullptr;
    if (!QTest::qWaitFor([&] { return (leave = road::shown(&nav, QStringLiteral("talk.leaveSheet"))) != nullptr; }, 5000))
        return fail(QStringLiteral("The leave sheet never came up."));
    auto* finish = road::shown<Pressable>(leave, QStringLiteral("talk.leaveFinish"));
    if (!finish) return fail(QStringLiteral("The leave sheet has no finish."));
    finish->tap();
    QPointer<ReplayScreen> replay;
    if (!QTest::qWaitFor([&] { return (replay = qobject_cast<ReplayScreen*>(nav.top())) != nullptr; }, 15000)) return fail(QStringLiteral("The replay never came up."));
    auto* back = road::shown<PmButton>(replay, QStringLiteral("replay.back"));
    if (!back) return fail(QStringLiteral("The replay has no back button."));
    back->tap();
    return true;
}
