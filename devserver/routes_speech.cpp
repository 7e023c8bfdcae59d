// Speech: live-transcription tokens, the speech check, meanings, server audio for a text,
// and a stand-in of the realtime speech-to-text websocket, on a loopback port of its own:
// the HTTP port + 1 (8701 beside the default 8700), any free one when the HTTP port was.
//
// Test controls (the stand-in's script and what it received):
//   POST /_stt/script {"partial": text, "committed": text, "check": verdict}  answers to come
//        with "error": {"message_type": …, "error": …} sent as is on the commit frame, or on
//        the first audio frame with "error_on": "audio"; "close": "audio" or "commit" closes the
//        socket there instead (code 1011)
//   GET  /_stt/received   frames (their keys, PCM byte count and RMS), connections (with the
//                         client's close code once it closed) and uploads seen since the last script
//   POST /_stt/socket {"open": false}  stops listening, so that connections are refused, as
//        when the service cannot be reached; {"open": true} listens on the same port again
//
// It also hears the recordings a conversation turn uploads: the seconds of voice in them are
// spoken time, and a turn whose recording holds too little voice is one the partner did not
// hear (the replay then asks the learner to speak closer to the microphone).
//
// It hears as a service would: a recording with less than a tenth of a second of voice in it
// (silence, a click) gets no transcript on the socket (insufficient_audio_activity) and
// score 0 with nothing heard from the check, whatever the script says. A recording with
// voice gets the script's answers; without a script the check takes it as the target said.

#include "devserver/glossary.h"
#include "devserver/help_language.h"
#include "devserver/journal.h"
#include "devserver/server.h"
#include "devserver/study.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

// One socket's recording so far.
struct Session {
    size_t connection = 0;  // index in Stt::connections
    QString account;        // the id of the account its token was given to
    QByteArray pcm;         // what came since the last commit
    bool failed = false;    // an error or a close was sent
};

struct Stt {
    QString partial;
    QString committed;
    Json check;       // the speech-check verdict; null: the target, all heard
    Json error;       // an error message to send, or null
    QString errorOn;  // "audio" or "commit"
    QString closeOn;  // "audio", "commit" or empty
    std::map<const QWebSocket*, Session> sessions;
    QHash<QString, QString> tokens;  // issued by /api/live-token, with the account's id
    DevServer* server = nullptr;
    Json frames = Json::array();
    Json connections = Json::array();
    Json uploads = Json::array();
    std::vector<std::unique_ptr<QWebSocket>> sockets;
};

Stt& stt() {
    static Stt s;
    return s;
}

QString newToken() {
    return QStringLiteral("stt-%1%2")
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// Root mean square of signed 16-bit little-endian samples, 0..32768: tells speech from silence.
double rmsOf(const QByteArray& pcm) {
    const qsizetype n = pcm.size() / 2;
    if (n == 0) return 0;
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto lo = uchar(pcm[2 * i]), hi = uchar(pcm[2 * i + 1]);
        const double s = double(qint16(quint16(lo | (hi << 8))));
        sum += s * s;
    }
    return std::sqrt(sum / double(n));
}

// Voice: a tenth of a second (5 windows of 20 ms) louder than a quiet room (RMS 400 of
// 32768, about -38 dBFS). A letter said alone has 150 ms or more; silence through a
// microphone, or a click, has none.
// Seconds of voice in a recording: from the first window louder than a quiet room to the end
// of the last, so the pauses between words count and the silence around them does not.
double voicedSeconds(const QByteArray& pcm) {
    constexpr qsizetype kWindow = 640;
    constexpr double kVoiceRms = 400;
    qsizetype first = -1, last = -1;
    for (qsizetype at = 0; at + kWindow <= pcm.size(); at += kWindow)
        if (rmsOf(pcm.mid(at, kWindow)) > kVoiceRms) {
            if (first < 0) first = at;
            last = at + kWindow;
        }
    return first < 0 ? 0.0 : double(last - first) / 32000.0;  // 16 kHz, 16-bit mono
}

bool hasVoice(const QByteArray& pcm) {
    constexpr qsizetype kWindow = 640;  // bytes: 20 ms at 16 kHz, 16-bit mono
    constexpr double kVoiceRms = 400;
    constexpr int kVoicedWindows = 5;
    int voiced = 0;
    for (qsizetype at = 0; at + kWindow <= pcm.size(); at += kWindow)
        if (rmsOf(pcm.mid(at, kWindow)) > kVoiceRms && ++voiced >= kVoicedWindows) return true;
    return false;
}

void sendJson(QWebSocket* ws, const Json& j) { ws->sendTextMessage(QString::fromStdString(j.dump())); }

void onFrame(QWebSocket* ws, const QString& text) {
    const std::string raw = text.toStdString();
    Json j = Json::parse(raw, nullptr, false);
    Json entry = Json::object();
    if (j.is_discarded() || !j.is_object()) {
        entry["invalid"] = raw;
        stt().frames.push_back(entry);
        return;
    }
    Json keys = Json::array();
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    entry["keys"] = keys;
    entry["message_type"] = j.value("message_type", Json());
    entry["commit"] = j.value("commit", Json());
    entry["sample_rate"] = j.value("sample_rate", Json());
    const std::string b64 = j.value("audio_base_64", std::string());
    const QByteArray pcm = QByteArray::fromBase64(QByteArray::fromStdString(b64));
    entry["bytes"] = pcm.size();
    entry["rms"] = rmsOf(pcm);
    entry["compact"] = raw == j.dump();
    stt().frames.push_back(entry);

    Session& session = stt().sessions[ws];
    if (session.failed) return;
    const bool commit = j.value("commit", false);
    if (!commit) session.pcm += pcm;
    const QString at = commit ? QStringLiteral("commit") : QStringLiteral("audio");
    if (stt().closeOn == at) {
        session.failed = true;
        ws->close(QWebSocketProtocol::CloseCodeBadOperation, QStringLiteral("closed on request"));
        return;
    }
    if (!stt().error.is_null() && (stt().errorOn.isEmpty() ? QStringLiteral("commit") : stt().errorOn) == at) {
        session.failed = true;
        sendJson(ws, stt().error);
        return;
    }
    const bool voice = hasVoice(session.pcm);
    if (!commit && voice && !stt().partial.isEmpty()) sendJson(ws, Json{{"message_type", "partial_transcript"}, {"text", stt().partial.toStdString()}});
    if (commit && voice && stt().server) {
        // What the learner said counts as spoken time once the service has heard it, each
        // stretch of audio once: a commit ends it, and the next one starts afresh.
        if (Account* a = stt().server->accountById(session.account)) journal::heardVoice(*a, voicedSeconds(session.pcm));
    }
    if (commit) session.pcm.clear();
    if (commit && !voice) {
        session.failed = true;
        sendJson(ws, Json{{"message_type", "insufficient_audio_activity"}, {"error", "No speech was heard in the audio."}});
    } else if (commit && !stt().committed.isEmpty()) {
        sendJson(ws, Json{{"message_type", "committed_transcript"}, {"text", stt().committed.toStdString()}});
    }
}

void acceptSockets(QWebSocketServer* server) {
    while (server->hasPendingConnections()) {
        std::unique_ptr<QWebSocket> socket(server->nextPendingConnection());
        QWebSocket* ws = socket.get();
        const QUrl url = ws->requestUrl();
        const QUrlQuery q(url);
        Json c = Json::object();
        c["path"] = url.path().toStdString();
        c["query"] = url.query(QUrl::FullyEncoded).toStdString();
        const QString token = q.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        const bool known = !token.isEmpty() && stt().tokens.contains(token);
        c["accepted"] = known && url.path() == QLatin1String("/v1/speech-to-text/realtime");
        stt().connections.push_back(c);
        if (!c["accepted"].get<bool>()) {
            ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unauthorised"));
        } else {
            stt().sessions[ws].connection = stt().connections.size() - 1;
            stt().sessions[ws].account = stt().tokens.value(token);
            QObject::connect(ws, &QWebSocket::textMessageReceived, ws, [ws](const QString& m) { onFrame(ws, m); });
            QObject::connect(ws, &QWebSocket::disconnected, ws, [ws] {
                const auto it = stt().sessions.find(ws);
                if (it == stt().sessions.end()) return;
                if (it->second.connection < stt().connections.size()) stt().connections[it->second.connection]["close_code"] = int(ws->closeCode());
                stt().sessions.erase(it);
            });
        }
        stt().sockets.push_back(std::move(socket));
    }
}

// The parts of a multipart/form-data body, by name: {filename, bytes}.
struct Part {
    QByteArray filename;
    QByteArray contentType;
    QByteArray body;
};
QHash<QByteArray, Part> parseMultipart(const Request& r) {
    QHash<QByteArray, Part> parts;
    const QByteArray type = r.header("content-type");
    const int at = type.indexOf("boundary=");
    if (at < 0) return parts;
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = r.body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (r.body.mid(pos, 2) == "--") break;
        pos += 2;  // CRLF
        const qsizetype headersEnd = r.body.indexOf("\r\n\r\n", pos);
        const qsizetype next = r.body.indexOf(delimiter, pos);
        if (headersEnd < 0 || next < 0) break;
        const QByteArray headers = r.body.mid(pos, headersEnd - pos);
        Part part;
        part.body = r.body.mid(headersEnd + 4, next - headersEnd - 4 - 2);
        QByteArray name;
        for (const QByteArray& line : headers.split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.toLower().startsWith("content-type:")) part.contentType = l.mid(13).trimmed();
            for (const char* key : {"name=\"", "filename=\""}) {
                const qsizetype k = l.indexOf(key);
                if (k < 0) continue;
                if (std::string_view(key) == "name=\"" && k > 0 && l[k - 1] != ' ' && l[k - 1] != ';') continue;
                const qsizetype start = k + qsizetype(strlen(key));
                const QByteArray value = l.mid(start, l.indexOf('"', start) - start);
                if (std::string_view(key) == "name=\"") name = value;
                else part.filename = value;
            }
        }
        parts.insert(name, part);
        pos = next;
    }
    return parts;
}

// The PCM of an uploaded recording: a WAV's samples; empty for anything else (an AAC file
// cannot be listened to here).
QByteArray wavPcm(const QByteArray& body) { return body.startsWith("RIFF") ? body.mid(44) : QByteArray(); }

Routes speech([](DevServer& s) {
    // Qt 6.4's HTTP server hands upgrades only to requests no handler took, and the
    // dispatcher takes every request: the websocket listens on a loopback port of its own,
    // which GET /_stt/received tells.
    stt().server = &s;
    auto* ws = new QWebSocketServer(QStringLiteral("stt"), QWebSocketServer::NonSecureMode, &s);
    auto port = std::make_shared<quint16>(0);
    s.setSpeechSocket([ws, port](quint16 wanted) {
        *port = ws->listen(QHostAddress::LocalHost, wanted) ? ws->serverPort() : 0;
        return *port;
    });
    QObject::connect(ws, &QWebSocketServer::newConnection, ws, [ws] { acceptSockets(ws); });

    // A turn spoken without a live transcript comes as a recording: its voice is spoken time,
    // and the turn counts as heard when there was a voice in it (the stand-in cannot tell what
    // was said, only that something was). Too little voice leaves it not heard.
    s.after(QStringLiteral("POST"), QStringLiteral("/api/sessions/<id>/turn"), [](Request& r, const Reply&) {
        if (!r.account || !r.header("content-type").startsWith("multipart/")) return;
        const Part audio = parseMultipart(r).value("audio");
        if (audio.body.isEmpty()) return;
        const QByteArray pcm = wavPcm(audio.body);
        // A file it cannot listen to (AAC) is taken as a voice; a "WAV" that is none holds nothing to hear.
        const bool wav = audio.contentType.contains("wav") || audio.filename.endsWith(".wav");
        const bool voice = pcm.isEmpty() ? !wav : hasVoice(pcm);
        const double seconds = pcm.isEmpty() ? 0.0 : voicedSeconds(pcm);
        if (voice) journal::heardVoice(*r.account, seconds);
        Json& talk = r.account->state["talk"];
        const std::string id = r.param(QStringLiteral("id")).toStdString();
        if (!talk.is_object() || !talk.contains(id) || !talk[id].is_object()) return;
        Json& session = talk[id];
        if (voice) {
            // Something was said: the conversation is not one of silence.
            session["spoken"] = session.value("spoken", 0.0) + seconds;
            if (session.contains("heard") && session["heard"].is_array()) session["heard"].push_back("");
        }
        Json& log = session["log"];
        if (log.is_array() && !log.empty() && log.back().is_object()) log.back()["heard"] = voice;
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/live-token"), [](Request& r) {
        const QString token = newToken();
        stt().tokens.insert(token, r.account->id);
        return Reply::json(Json{{"token", token.toStdString()}});
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/speech/check"), [&s](Request& r) {
        const auto parts = parseMultipart(r);
        const Part audio = parts.value("audio");
        const QString target = QString::fromUtf8(parts.value("target").body);
        Json upload = Json::object();
        upload["target"] = target.toStdString();
        upload["filename"] = audio.filename.toStdString();
        upload["content_type"] = audio.contentType.toStdString();
        upload["bytes"] = audio.body.size();
        upload["riff"] = audio.body.startsWith("RIFF");
        if (audio.body.startsWith("RIFF")) upload["rms"] = rmsOf(audio.body.mid(44));
        stt().uploads.push_back(upload);
        if (audio.body.isEmpty()) return Reply::error(422, QStringLiteral("Please send a recording."));
        // Only a WAV can be listened to here; any other recording is taken as speech.
        if (audio.body.startsWith("RIFF") && hasVoice(audio.body.mid(44))) journal::heardVoice(*r.account, voicedSeconds(audio.body.mid(44)));
        if (audio.body.startsWith("RIFF") && !hasVoice(audio.body.mid(44))) {
            Json words = Json::array();
            for (const QString& w : target.split(QLatin1Char(' '), Qt::SkipEmptyParts)) words.push_back(Json{{"text", w.toStdString()}, {"ok", false}});
            return Reply::json(Json{{"heard", ""}, {"score", 0}, {"words", words}});
        }
        if (!stt().check.is_null()) {
            // A sentence said poorly goes into the learner's notebook.
            const Json& c = stt().check;
            const Json& score = c.is_object() && c.contains("score") ? c["score"] : Json();
            if (score.is_number() && score.get<double>() < 80 && !target.trimmed().isEmpty()) {
                const Json& heard = c.contains("heard") && c["heard"].is_string() ? c["heard"] : Json("");
                notebookAddPronunciation(s, *r.account, QString::fromStdString(heard.get<std::string>()), target);
            }
            return Reply::json(c);
        }
        Json words = Json::array();
        for (const QString& w : target.split(QLatin1Char(' '), Qt::SkipEmptyParts)) words.push_back(Json{{"text", w.toStdString()}, {"ok", true}});
        return Reply::json(Json{{"heard", target.toStdString()}, {"score", 100}, {"words", words}});
    });

    s.authed(QStringLiteral("POST"), QStringLiteral("/api/meaning"), [&s](Request& r) {
        const Json texts = r.json.is_object() ? r.json.value("texts", Json::array()) : Json::array();
        // One language for the whole screen: the learner's when the stand-in carries every
        // gloss in it, else English throughout.
        const std::string lang = helpLanguage(*r.account);
        auto glosses = [&](bool own) {
            Json out = Json::array();
            for (const Json& t : texts) {
                const std::string text = t.is_string() ? t.get<std::string>() : t.dump();
                std::optional<std::string> gloss = own ? meaningIn(s, lang, text) : glossOf(s, text);
                if (own && !gloss && glossOf(s, text)) return Json();  // English has it, the learner's language not
                // A text it cannot gloss gets the empty text, which the app shows as no meaning.
                out.push_back(Json(gloss ? *gloss : std::string()));
            }
            return out;
        };
        Json out = lang == "en" ? Json() : glosses(true);
        if (out.is_null()) out = glosses(false);
        return Reply::json(Json{{"meanings", out}});
    });

    // No recorded audio in the stand-in: the app speaks with its own voice.
    s.authed(QStringLiteral("POST"), QStringLiteral("/api/say"), [](Request&) { return Reply::json(Json{{"audio", nullptr}}); });

    // Recorded voices of the content (Ogg Vorbis). Only plain names reach the resources.
    s.on(QStringLiteral("GET"), QStringLiteral("/audio/<name>"), [](Request& r) {
        static const QRegularExpression plain(QStringLiteral("^[a-z0-9_]+\\.ogg$"));
        const QString name = r.param(QStringLiteral("name"));
        QFile f(QStringLiteral(":/content/audio/") + name);
        if (!plain.match(name).hasMatch() || !f.open(QIODevice::ReadOnly)) return Reply::error(404, QStringLiteral("No such recording."));
        return Reply::bytes(f.readAll(), "audio/ogg");
    });

    s.on(QStringLiteral("POST"), QStringLiteral("/_stt/script"), [](Request& r) {
        const Json& j = r.json;
        stt().partial = QString::fromStdString(j.value("partial", std::string()));
        stt().committed = QString::fromStdString(j.value("committed", std::string()));
        stt().check = j.is_object() && j.contains("check") ? j["check"] : Json();
        stt().error = j.is_object() && j.contains("error") ? j["error"] : Json();
        stt().errorOn = QString::fromStdString(j.value("error_on", std::string()));
        stt().closeOn = QString::fromStdString(j.value("close", std::string()));
        stt().frames = Json::array();
        // Sockets still open belong to the connections list that is forgotten here.
        for (auto& [socket, session] : stt().sessions) session.connection = size_t(-1);
        stt().connections = Json::array();
        stt().uploads = Json::array();
        return Reply::empty();
    });
    s.on(QStringLiteral("POST"), QStringLiteral("/_stt/socket"), [ws, port](Request& r) {
        const bool open = !(r.json.is_object() && r.json.contains("open") && r.json["open"] == Json(false));
        if (!open) ws->close();
        else if (!ws->isListening() && *port) ws->listen(QHostAddress::LocalHost, *port);
        return Reply::json(Json{{"listening", ws->isListening()}});
    });
    s.on(QStringLiteral("GET"), QStringLiteral("/_stt/received"), [ws](Request&) {
        return Reply::json(Json{{"port", ws->serverPort()}, {"frames", stt().frames}, {"connections", stt().connections}, {"uploads", stt().uploads}});
    });
});

}  // namespace
