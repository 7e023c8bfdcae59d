/*
 * Fills a platform registry with this machine's seven services, each created here and added under
 * its platform name, in one fixed order.
 */
#include "host/services/host_services.h"

#include "host/services/audio_session_linux.h"
#include "host/services/key_value_store_qt.h"
#include "host/services/notifications_linux.h"
#include "host/services/player_qt.h"
#include "host/services/recorder_qt.h"
#include "host/services/speech_qt.h"
#include "host/services/time_zone_qt.h"
#include "platform/registry.h"

namespace hostservices {

void registerAll(platform::Registry& r) {
    // The Linux audio session configures nothing and answers every activation with true at once.
    r.add(QString::fromLatin1(platform::kAudioSession), new LinuxAudioSession);
    r.add(QString::fromLatin1(platform::kNotifications), new LinuxNotifications);
    r.add(QString::fromLatin1(platform::kTimeZone), new QtTimeZoneService);
    r.add(QString::fromLatin1(platform::kSpeech), new QtSpeechSynthesis);
    r.add(QString::fromLatin1(platform::kPlayer), new QtAudioPlayerFactory);
    r.add(QString::fromLatin1(platform::kRecorder), new QtAudioRecorder);
    // Constructing the store starts its off-thread check for a running credential service.
    r.add(QString::fromLatin1(platform::kStore), new QtKeyValueStore);
}

}  // namespace hostservices
