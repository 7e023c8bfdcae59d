#pragma once
// Conversations said aloud to the stand-in, for the server suites: the stand-in counts a turn
// as spoken for the voice it received before it, so each turn's voice reaches its speech
// check first (as a live transcript follows what the speech service heard).

#include "tests/support/devserver.h"
#include "tests/support/voiced_wav.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

// The stand-in receives seconds of the voice of the account of token; false when it did not
// answer.
inline bool voiceToStandIn(TestServer& server, const QString& token, double seconds) {
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(server.origin() + QStringLiteral("/api/speech/check")));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType, &net);
    QHttpPart audio;
    audio.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"audio\"; filename=\"turn.wav\""));
    audio.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("audio/wav"));
    audio.setBody(voicedWav(seconds));
    form->append(audio);
    QHttpPart target;
    target.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"target\""));
    target.setBody("Bonjour");
    form->append(target);
    QNetworkReply* reply = net.post(request, form);
    const bool answered = QTest::qWaitFor([reply] { return reply->isFinished(); }, TestServer::kCallMs);
    return answered && reply->error() == QNetworkReply::NoError;
}

// A conversation played through the first idea of each open goal, every turn said aloud (or
// typed, claiming the same seconds), then finished; returns the finish record.
inline Json talkAloud(TestServer& server, const QString& token, const Json& kind, const Json& ref, int level, bool aloud = true) {
    const Json s = server.call(QStringLiteral("POST"), QStringLiteral("/api/sessions"), Json{{"kind", kind}, {"ref", ref}, {"level", level}}, token).json;
    if (!s.contains("id") || !s["id"].is_number_integer()) return s;
    const QString at = QStringLiteral("/api/sessions/%1/").arg(s["id"].get<qint64>());
    for (int turn = 0; turn < 10; ++turn) {
        const Json ideas = server.call(QStringLiteral("POST"), at + QStringLiteral("suggest"), Json::object(), token).json.value("options", Json::array());
        if (ideas.empty()) break;
        if (aloud && !voiceToStandIn(server, token, 2.5)) break;
        const Json body{{"text", ideas[0]["fr"]}, {"spoken_seconds", 2.0}};
        if (server.call(QStringLiteral("POST"), at + QStringLiteral("turn"), body, token).json.value("over", false)) break;
    }
    return server.call(QStringLiteral("POST"), at + QStringLiteral("finish"), Json::object(), token).json;
}
