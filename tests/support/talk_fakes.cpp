#include "tests/support/talk_fakes.h"

#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_recorder.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"

namespace talkfakes {

Fakes install(TestServer& server) {
    server.startGuestSession();
    platform::Registry* registry = harness::installFakes();
    Fakes fakes{.speech = new FakeSpeech, .recorder = new FakeRecorder, .players = new FakePlayers};
    fakes.speech->finishAfterMs = 5;
    registry->add(QString::fromLatin1(platform::kSpeech), fakes.speech);
    registry->add(QString::fromLatin1(platform::kRecorder), fakes.recorder);
    registry->add(QString::fromLatin1(platform::kPlayer), fakes.players);
    return fakes;
}

}  // namespace talkfakes
