/*
 * Finds platform services by key in the registry that install() set. The registry is held through
 * a QPointer, so once it is deleted it reads as null and every lookup returns null.
 */
#include "app/base/services.h"

#include "platform/audio_player.h"
#include "platform/audio_recorder.h"
#include "platform/audio_session.h"
#include "platform/key_value_store.h"
#include "platform/local_notifications.h"
#include "platform/speech_synthesis.h"
#include "platform/time_zone.h"

#include <QPointer>

namespace services {
namespace {
QPointer<platform::Registry>& current() {
    static QPointer<platform::Registry> r;
    return r;
}
// Null without a registry; otherwise whatever the registry's get<T> gives for that key.
template <class T>
T* lookup(const char* key) {
    auto* r = current().data();
    return r ? r->get<T>(QString::fromLatin1(key)) : nullptr;
}
}  // namespace

// Replaces any earlier registry; passing null removes it.
void install(platform::Registry* registry) { current() = registry; }
platform::Registry* registry() { return current().data(); }

platform::AudioSession* audioSession() { return lookup<platform::AudioSession>(platform::kAudioSession); }
platform::LocalNotifications* notifications() { return lookup<platform::LocalNotifications>(platform::kNotifications); }
platform::TimeZoneService* timeZone() { return lookup<platform::TimeZoneService>(platform::kTimeZone); }
platform::SpeechSynthesis* speech() { return lookup<platform::SpeechSynthesis>(platform::kSpeech); }
platform::AudioPlayerFactory* players() { return lookup<platform::AudioPlayerFactory>(platform::kPlayer); }
platform::AudioRecorder* recorder() { return lookup<platform::AudioRecorder>(platform::kRecorder); }
platform::KeyValueStore* store() { return lookup<platform::KeyValueStore>(platform::kStore); }

}  // namespace services
