// The stand-in's speech-to-text as the app's defaults meet it: its socket on the port after
// the HTTP port, and the seconds of voice it received as the spoken figures (each stretch
// of a socket once, and the recordings a conversation turn uploads, which also tell a turn
// with a voice from one with too little).

#include "app/base/api.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"
#include "tests/support/paths.h"
#include "tests/support/tone.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>

#include <memory>

namespace {

// A WAV of 16 kHz mono 16-bit samples: a steady voice, or silence.
QByteArray voiceWav(int seconds, bool voice) {
    const QByteArray pcm = voice ? pcmTone(seconds * 32000) : QByteArray(seconds * 32000, '\0');
    QByteArray head("RIFF");
    auto u32 = [&head](quint32 v) { head.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&head](quint16 v) { head.append(reinterpret_cast<const char*>(&v), 2); };
    u32(quint32(36 + pcm.size()));
    head += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(16000), u32(32000), u16(2), u16(16);
    head += "data";
    u32(quint32(pcm.size()));
    return head + pcm;
}

QString socketFrame(const QByteArray& pcm, bool commit) {
    return QStringLiteral(R"({"message_type":"input_audio_chunk","audio_base_64":"%1","commit":%2,"sample_rate":16000})")
        .arg(QString::fromLatin1(pcm.toBase64()), commit ? QStringLiteral("true") : QStringLiteral("false"));
}

// A loopback port that nothing holds now; 0 when none was found.
quint16 freeLoopbackPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The stand-in started as scripts/run starts it, on that port: its first two lines (or why
// it ended) and its exit code once it ended (-1 while it runs).
struct StandInStart {
    QString line;
    int exitCode = -1;
};
StandInStart runStandIn(QProcess& p, quint16 port) {
    p.setProgram(testpaths::devserver());
    p.setArguments({QString::number(port), QStringLiteral("--data"), QStringLiteral(":memory:")});
    harness::endWithSuite(p);
    p.start();
    StandInStart s;
    if (!p.waitForStarted(5000)) return s;
    QByteArray out;
    [[maybe_unused]] const bool ended = QTest::qWaitFor(
        [&] {
            out += p.readAllStandardOutput() + p.readAllStandardError();
            return out.count('\n') >= 2 || p.state() == QProcess::NotRunning;
        },
        30000);
    if (p.state() == QProcess::NotRunning) {
        out += p.readAllStandardOutput() + p.readAllStandardError();
        s.exitCode = p.exitCode();
    }
    s.line = QString::fromUtf8(out).trimmed();
    return s;
}

}  // namespace

class TestStandInSpeech : public QObject {
    Q_OBJECT
    TestServer server;

    TestServer::Answer call(const QString& method, const QString& path, const Json& body, const QString& token) { return server.call(method, path, body, token); }
    qint64 spokenMinutes(const QString& token) {
        return call(QStringLiteral("GET"), QStringLiteral("/api/progress"), nullptr, token).json.value("spoken_minutes", Json(-1)).get<qint64>();
    }

private slots:
    void initTestCase() {
        harness::installFakes();
        QVERIFY(server.start());
    }

    // A chosen port has its socket beside it, as the app's default expects, and says so;
    // with that next port taken the stand-in does not start, and names it.
    void theSocketIsBesideTheHttpPort() {
        quint16 port = 0;
        for (int attempt = 0; attempt < 5 && !port; ++attempt) {
            const quint16 p = freeLoopbackPort();
            QTcpServer next;
            if (p && p < 65535 && next.listen(QHostAddress::LocalHost, quint16(p + 1))) port = p;
        }
        QVERIFY2(port, "no two free ports side by side");
        QProcess standIn;
        const StandInStart s = runStandIn(standIn, port);
        QCOMPARE(s.line, QStringLiteral("listening on http://127.0.0.1:%1\nspeech-to-text on ws://127.0.0.1:%2").arg(port).arg(port + 1));
        QWebSocket ws;
        ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/speech-to-text/realtime?token=none").arg(port + 1)));
        QTRY_VERIFY(ws.state() == QAbstractSocket::ConnectedState || ws.closeCode() == QWebSocketProtocol::CloseCodePolicyViolated);
        standIn.kill();
        standIn.waitForFinished(5000);

        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        QProcess refused;
        const StandInStart r = runStandIn(refused, quint16(taken.serverPort() - 1));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.line.contains(QStringLiteral("cannot listen on 127.0.0.1:%1 for speech-to-text").arg(taken.serverPort())), qPrintable(r.line));
    }

    // Three stretches of 24 s on one socket, each committed: 72 s of voice, one minute as
    // Progress rounds it (counted again at each commit, it was 144 s).
    void eachStretchOfASocketCountsOnce() {
        const QString token = server.accountToken(Json::object());
        QCOMPARE(spokenMinutes(token), 0);
        const QString live = str(call(QStringLiteral("POST"), QStringLiteral("/api/live-token"), Json::object(), token).json["token"]);
        QVERIFY(!live.isEmpty());
        const int port = server.call(QStringLiteral("GET"), QStringLiteral("/_stt/received")).json["port"].get<int>();
        server.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"), Json{{"committed", "Bonjour"}});
        QWebSocket ws;
        int committed = 0;
        connect(&ws, &QWebSocket::textMessageReceived, this, [&committed](const QString& m) { committed += m.contains(QLatin1String("committed_transcript")); });
        ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/speech-to-text/realtime?token=%2").arg(port).arg(live)));
        QTRY_COMPARE(ws.state(), QAbstractSocket::ConnectedState);
        const QByteArray second = pcmTone(32000);
        for (int stretch = 1; stretch <= 3; ++stretch) {
            for (int s = 0; s < 24; ++s) ws.sendTextMessage(socketFrame(second, false));
            ws.sendTextMessage(socketFrame(QByteArray(6400, '\0'), true));
            QTRY_COMPARE(committed, stretch);
        }
        ws.close();
        QCOMPARE(spokenMinutes(token), 1);
    }

    // A conversation spoken without a live transcript: the voice in its recordings is its
    // time spoken; the turn with a voice is heard (the stand-in cannot tell what was said),
    // and only the one with too little voice asks to speak closer to the microphone.
    void recordedTurnsCountTheirVoice() {
        const QString token = server.accountToken(Json::object());
        Api::I().setBase(server.origin());
        harness::run(Api::I().setToken(token));
        const Json opened = call(QStringLiteral("POST"), QStringLiteral("/api/sessions"), Json{{"kind", "tutor"}, {"ref", nullptr}, {"level", 1}}, token).json;
        QVERIFY2(opened.contains("id"), opened.dump().c_str());
        const QString path = QStringLiteral("/api/sessions/%1/").arg(opened["id"].get<qint64>());
        for (const QByteArray& recording : {voiceWav(40, true), voiceWav(2, false)})
            harness::run(Api::I().upload(path + QStringLiteral("turn"), recording, QStringLiteral("audio/wav")));
        const Json record = call(QStringLiteral("POST"), path + QStringLiteral("finish"), Json::object(), token).json;
        QCOMPARE(record["live_ms"], Json(40000));
        QVERIFY2(!qs(record.value("summary", "")).contains(QStringLiteral("did not say anything")), record.dump().c_str());
        int closer = 0;
        for (const Json& t : record["turns"]) closer += qs(t.value("why", "")).contains(QStringLiteral("closer to the microphone"));
        QCOMPARE(closer, 1);
        QCOMPARE(spokenMinutes(token), 1);  // 40 s
    }
};

PM_TEST_MAIN(TestStandInSpeech)
#include "tst_stand_in_speech.moc"
