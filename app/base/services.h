#pragma once
// App's view of the platform services the host registered.

#include "platform/registry.h"

namespace platform {
class AudioSession;
class LocalNotifications;
class TimeZoneService;
class SpeechSynthesis;
class AudioPlayerFactory;
class AudioRecorder;
class KeyValueStore;
}  // namespace platform

namespace services {

// The entry installs the host's registry; tests install one holding fakes.
void install(platform::Registry* registry);
platform::Registry* registry();

// Each is null when the service was not registered.
platform::AudioSession* audioSession();
platform::LocalNotifications* notifications();
platform::TimeZoneService* timeZone();
platform::SpeechSynthesis* speech();
platform::AudioPlayerFactory* players();
platform::AudioRecorder* recorder();
platform::KeyValueStore* store();

}  // namespace services
