#pragma once
// What a suite that opens the conversation against the stand-in sets up before each test:
// a fresh guest, a new registry of fakes with a speech engine that ends each line after
// 5 ms, a recorder and players. The suite sets what it needs on them afterwards:
//
//     void init() {
//         fakes_ = talkfakes::install(server_);
//         fakes_.recorder->permission = false;
//         harness::run(App::I().refresh());
//     }

class FakePlayers;
class FakeRecorder;
class FakeSpeech;
class TestServer;

namespace talkfakes {

struct Fakes {
    FakeSpeech* speech = nullptr;
    FakeRecorder* recorder = nullptr;
    FakePlayers* players = nullptr;
};

// Owned by the registry, which the next install (or harness::installFakes) replaces.
Fakes install(TestServer& server);

}  // namespace talkfakes
