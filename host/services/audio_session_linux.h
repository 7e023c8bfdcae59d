#pragma once
// Desktop Linux routes sound per stream: there is no session to configure.

#include "platform/audio_session.h"

class LinuxAudioSession : public platform::AudioSession {
    Q_OBJECT
public:
    using AudioSession::AudioSession;
    QFuture<bool> activate(Mode) override { return QtFuture::makeReadyFuture(true); }
};
