/*
 * Declares the factory that makes Qt media players; canPlay reports whether a default audio output
 * exists.
 */
#pragma once
// Audio players.

#include "platform/audio_player.h"

class QtAudioPlayerFactory : public platform::AudioPlayerFactory {
    Q_OBJECT
public:
    using AudioPlayerFactory::AudioPlayerFactory;
    platform::AudioPlayer* createPlayer(QObject* owner) override;
    bool canPlay() const override;
};
