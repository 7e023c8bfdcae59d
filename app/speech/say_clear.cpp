/*
 * Fetches a clearly spoken recording of a text from /api/say and speaks it through Voice with the
 * optional rate. A missing, non-string or failed "audio" reply leaves the audio path empty, and
 * Voice then uses the device voice.
 */
#include "app/speech/say_clear.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/base/json.h"
#include "app/speech/voice.h"

QCoro::Task<void> sayClear(QString text, SayClearOptions options) {
    // With skipEmpty, a blank text returns before any request.
    if (options.skipEmpty && text.trimmed().isEmpty()) co_return;
    QString audio;
    try {
        Json body = Json::object();
        body["text"] = text.toStdString();
        body["clear"] = true;
        const Json reply = asMap(co_await Api::I().post(QStringLiteral("/api/say"), body));
        const auto it = reply.find("audio");
        // An "audio" value that is not a string is ignored.
        if (it != reply.end() && it->is_string()) audio = QString::fromStdString(it->get<std::string>());
    } catch (...) {
        audio.clear();  // the device voice speaks instead; no message
    }
    Voice::SpeakOptions speak;
    speak.audioPath = audio;
    speak.speedOverride = options.rate;
    co_await Voice::I().speak(text, speak);
}

// The task is detached, so the tap handler returns at once.
void sayClearLater(const QString& text, SayClearOptions options) { pmDetach(sayClear(text, options)); }
