#include "app/ui/session_ties.h"

#include "app/session/state.h"
#include "app/speech/meanings.h"
#include "app/speech/voice.h"

#include <QObject>

namespace {

void follow() {
    const App& app = App::I();
    Meanings::setLanguage(app.lang());
    if (app.user()) Voice::I().setSpeed(speedOf(*app.user()));
}

}  // namespace

void pmTieSessionToSpeech() {
    static bool tied = false;
    if (tied) return;
    tied = true;
    // Connected first, so that every other listener of the session already hears the new speed.
    QObject::connect(&App::I(), &App::changed, &Voice::I(), follow);
    follow();
}
