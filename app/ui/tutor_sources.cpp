/*
 * Builds the tutor sources that TutorVoices takes: the list and each tutor's greeting are fetched
 * from the server, speech goes through the shared Voice, and stop starts the voice's stop without
 * awaiting it.
 */
#include "app/ui/tutor_sources.h"

#include "app/base/async.h"
#include "app/session/tutors.h"
#include "app/speech/voice.h"

#include <utility>

using namespace kit;

namespace {

// The coroutine finishes only when Voice::speak's awaited task finishes, so a caller awaiting it
// waits for the whole utterance.
QCoro::Task<void> speak(QString text, QString audioPath, std::optional<double> speed, std::function<void(double)> onProgress) {
    Voice::SpeakOptions options;
    options.audioPath = std::move(audioPath);
    options.onProgress = std::move(onProgress);
    options.speedOverride = speed;
    co_await Voice::I().speak(text, std::move(options));
}

}  // namespace

TutorSources pmTutorSources() {
    return {
        .list = [] { return tutors::fetchList(); },
        .hello = [](QString id) { return tutors::fetchHello(std::move(id)); },
        .speak = speak,
        .stop = [] { pmDetach(Voice::I().stop()); },
    };
}
