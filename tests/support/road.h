#pragma once
// What the road tests share: a suite speaks through the virtual microphone when PulseAudio
// and espeak-ng are there (a recorder fed from a PCM fixture stands in otherwise, except in
// CI, where a microphone that does not start fails the suite), against
// the stand-in server and its speech-to-text service, as a guest whose session is loaded.
//
//     Road road_;
//     void initTestCase() { QVERIFY2(road_.start(), qPrintable(road_.error())); }
//     void cleanupTestCase() { road_.stop(); }
//     ...
//     road_.script(fr);               // what the speech-to-text service will hear
//     QVERIFY(road_.sayInto(practice, fr));
//     QVERIFY(QTest::qWaitFor([&] { return bool(practice->check()); }, 15000));

#include "app/base/json.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/virtual_mic.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class ConversationScreen;
class FakePlayers;
class FakeSpeech;
class SayPractice;
class Shell;

namespace road {

// The screen suites' finders, so that a road suite and a screen suite name the same ones.
using screentest::find;
using screentest::shown;

// Pushes the screen the games registry gives for id onto nav and waits (10 s at most) until
// a T named name (any T without a name) is in the stack and no route moves; null when it
// never is. Under a hand-driven animation clock nothing settles by itself: push with
// Transition::None there.
bool pushGame(Navigator& nav, const QString& id, Transition transition, const std::function<bool()>& arrived);
template <class T>
T* openGame(Navigator& nav, const QString& id, const QString& name = {}, Transition transition = Transition::Page) {
    QPointer<T> page;
    if (!pushGame(nav, id, transition, [&] { return (page = nav.findChild<T*>(name)) != nullptr; })) return nullptr;
    return page;
}

}  // namespace road

class Road {
public:
    struct Options {
        int speechFinishMs = 30;  // how long the fake speech engine takes per line
        Json user = nullptr;      // members set on the guest before the session is loaded
        bool microphone = true;   // false: the fixture recorder even where PulseAudio runs
    };

    Road();
    ~Road();
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    // All of it: the microphone (before QtMultimedia is first used), the stand-in server
    // with the app pointed at it and its speech-to-text socket, then a guest session with
    // the recorder, a fake speech engine and fake players. False with error() on failure.
    bool start();
    bool start(const Options& options);
    // The steps one by one, for a suite that sets up its own session.
    bool startMic();     // true when the virtual microphone runs
    bool startServer();  // the server, Api's and the speech socket's origins
    bool startGuest(const Options& options);
    // Ends the live transcript and the microphone's daemon.
    void stop();

    QString error() const { return error_; }
    TestServer& server() { return server_; }
    VirtualMic& mic() { return mic_; }
    bool realMic() const { return realMic_; }
    FakeSpeech* speech() const { return speech_; }
    FakePlayers* players() const { return players_; }

    // What the speech-to-text service received: {"port", "connections", "frames", "uploads"}.
    Json sttReceived();
    // What the speech-to-text service hears next: the live transcript of the committed text;
    // with a check, the answer of the server-side check as well.
    void script(const QString& committed, const Json& check = nullptr);
    void script(const Json& spec);

    // With the microphone open: speaks fr into the virtual microphone and waits for its tail
    // to reach the recorder; with the fixture recorder, lets a stretch of it be read.
    bool speak(const QString& fr);
    // Taps the microphone, waits until it records, speaks fr and taps it again. The caller
    // waits for what follows (the verdict, the turn).
    bool sayInto(SayPractice* practice, const QString& fr);
    bool sayInto(ConversationScreen* page, const QString& fr);
    // Whether the speech-to-text service received sound, not silence, since the last sayInto
    // began (live frames or an upload louder than kSpeechRms, waited for 15 s at most). The
    // stand-in answers silence with nothing heard; this names what it received instead.
    // False with error() otherwise.
    bool heardSpeech();
    // Where heardSpeech() starts counting: sayInto marks it; a suite that taps its own
    // microphone marks it before the tap.
    void markHeard();
    // Silence through the remapped monitor is exactly 0; espeak-ng's speech and the fixture
    // recorder's are in the thousands.
    static constexpr double kSpeechRms = 300;

    // The main frame as a learner opens it, at a phone's size unless told; shown and exposed
    // (null when it never was).
    std::unique_ptr<Shell> openShell(int width = 420, int height = 880);
    // A page stack over an empty first page, at a phone's size unless told; shown and
    // exposed (null when it never was).
    std::unique_ptr<Navigator> openStack(int width = 420, int height = 880);

    // The conversation on top of nav once its microphone is ready; null with error() when
    // none is within 10 s.
    ConversationScreen* conversationOnTop(Navigator& nav);
    // Ends the talk on page as a learner does: its close button, "finish" on the leave
    // sheet, then the replay's back button. The caller waits for the page it returns to.
    bool finishTalk(Navigator& nav, ConversationScreen* page);

    // Running in CI (CI=true): the virtual microphone must start there.
    static bool inCi();

private:
    bool fail(const QString& why);

    VirtualMic mic_;
    TestServer server_;
    bool realMic_ = false;
    FakeSpeech* speech_ = nullptr;
    FakePlayers* players_ = nullptr;
    QString error_;
    size_t framesBefore_ = 0;  // what the speech-to-text service had received when sayInto began
    size_t uploadsBefore_ = 0;
};
