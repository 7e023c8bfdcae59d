#include "app/speech/voice_ready.h"

#include "app/base/services.h"
#include "platform/audio_player.h"
#include "platform/speech_synthesis.h"

#include <QPointer>
#include <QTimer>

#include <memory>

void readyVoice() {
    static QPointer<platform::AudioPlayerFactory> readied;
    platform::AudioPlayerFactory* factory = services::players();
    if (!factory || factory == readied) return;
    readied = factory;
    QTimer::singleShot(0, factory, [f = QPointer<platform::AudioPlayerFactory>(factory)] {
        if (!f || !f->canPlay()) return;
        // A player made and readied once leaves the backend loaded for the voice's own.
        std::unique_ptr<platform::AudioPlayer> warm(f->createPlayer(nullptr));
        if (warm) warm->prepare();
    });
}

void readySpeech() {
    static QPointer<platform::SpeechSynthesis> readied;
    platform::SpeechSynthesis* engine = services::speech();
    if (!engine || engine == readied) return;
    readied = engine;
    // A sentence spoken later chooses the language again.
    QTimer::singleShot(0, engine, [engine] { engine->prepare(QStringLiteral("fr-FR")); });
}
