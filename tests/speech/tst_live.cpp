// Live transcription over a real websocket to the stand-in speech-to-text service.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/speech/live.h"
#include "app/base/origins.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"
#include "tests/support/tone.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <memory>

namespace {

// What a stop started in the background came to. The stop holds it itself: when a check fails
// and the case returns early, the stop still ends later and must find nothing of the case's.
struct Stopped {
    bool done = false;
    QString heard;
};

QCoro::Task<void> stopInto(std::shared_ptr<Stopped> out) {
    out->heard = co_await Live::I().stop();
    out->done = true;
}

}  // namespace

class TestLive : public QObject {
    Q_OBJECT
    TestServer server;

    Json received() { return server.call(QStringLiteral("GET"), QStringLiteral("/_stt/received")).json; }
    void script(Json j) { server.call(QStringLiteral("POST"), QStringLiteral("/_stt/script"), j); }
    std::vector<int> frameBytes() {
        std::vector<int> out;
        // Held in a variable: a range-for over a member of a temporary would read freed memory.
        const Json r = received();
        for (const auto& f : r["frames"]) out.push_back(f.value("bytes", -1));
        return out;
    }

private slots:
    void initTestCase() {
        harness::installFakes();
        QVERIFY(server.start());
        const QString token = server.accountToken(Json::object());
        Api::I().setBase(server.origin());
        harness::run(Api::I().setToken(token));
        Origins::setCurrent(Origins::from(server.origin(), QStringLiteral("ws://127.0.0.1:%1").arg(received()["port"].get<int>())));
    }
    void init() {
        Live::I().cancel();
        server.clearFaults();
        script(Json::object());
    }

    void frameShape() {
        QCOMPARE(Live::frame(QByteArray("\x01\x02\x03", 3), false),
                 QByteArray(R"({"message_type":"input_audio_chunk","audio_base_64":"AQID","commit":false,"sample_rate":16000})"));
        QCOMPARE(Live::frame(QByteArray(2, '\0'), true), QByteArray(R"({"message_type":"input_audio_chunk","audio_base_64":"AAA=","commit":true,"sample_rate":16000})"));
    }

    void address() {
        const QUrl u = Live::address(QStringLiteral("wss://stt.example"), QStringLiteral("a&b=c d+"));
        QCOMPARE(u.toString(QUrl::FullyEncoded), QStringLiteral("wss://stt.example/v1/speech-to-text/realtime?model_id=scribe_v2_realtime&audio_format=pcm_16000"
                                                                "&language_code=fr&commit_strategy=manual&token=a%26b%3Dc%20d%2B"));
    }

    void clean_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("groups") << "Bonjour (rires) je [musique] suis là"
                                << "Bonjour je suis là";
        QTest::newRow("blanks") << "  un \n deux\t"
                                << "un deux";
        QTest::newRow("unclosed kept") << "oui (euh"
                                       << "oui (euh";
    }
    void clean() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(Live::clean(in), out);
    }

    void framesAndCommit() {
        script(Json{{"committed", "Bonjour (rires) je [musique] suis là"}});
        Live::I().start();
        QTRY_VERIFY(Live::I().isOpen());
        const QByteArray voice = pcmTone(8001);
        Live::I().feed(voice.left(3999));
        Live::I().feed(voice.mid(3999, 1));
        Live::I().feed(voice.mid(4000));
        QTRY_COMPARE(frameBytes(), (std::vector<int>{4000, 4000}));
        const QString heard = harness::run(Live::I().stop());
        QCOMPARE(heard, QStringLiteral("Bonjour je suis là"));
        QCOMPARE(Live::I().text(), QString());
        const Json r = received();
        QCOMPARE(r["frames"].size(), size_t(3));
        const Json& commit = r["frames"][2];
        QCOMPARE(commit["bytes"].get<int>(), 6400);
        QCOMPARE(commit["commit"].get<bool>(), true);
        QCOMPARE(commit["keys"].dump(), std::string(R"(["message_type","audio_base_64","commit","sample_rate"])"));
        QVERIFY(commit["compact"].get<bool>());
        QCOMPARE(r["connections"][0]["path"].get<std::string>(), std::string("/v1/speech-to-text/realtime"));
        QVERIFY(r["connections"][0]["accepted"].get<bool>());
        // The finished session ends with a normal close frame, not a dropped connection.
        QTRY_VERIFY(received()["connections"][0].contains("close_code"));
        QCOMPARE(received()["connections"][0]["close_code"].get<int>(), 1000);
    }

    void framesWaitForTheConnection() {
        server.fault(QStringLiteral("/api/live-token"), Json{{"delay_ms", 300}});
        Live::I().start();
        Live::I().feed(QByteArray(8001, '\x03'));
        QCOMPARE(Live::I().queued(), 1);  // the even prefix goes as one frame
        QTRY_VERIFY(Live::I().isOpen());
        QTRY_COMPARE(frameBytes(), (std::vector<int>{8000}));
        QCOMPARE(Live::I().queued(), 0);
    }

    void partialShownWhileOpen() {
        script(Json{{"partial", "Bonjour ma"}});
        Live::I().start();
        QTRY_VERIFY(Live::I().isOpen());
        Live::I().feed(pcmTone(16000));
        QTRY_COMPARE(Live::I().text(), QStringLiteral("Bonjour ma"));
        QElapsedTimer t;
        t.start();
        const QString heard = harness::run(Live::I().stop());
        QVERIFY(t.elapsed() >= 2000 && t.elapsed() < 3400);  // the open wait, not the closed one
        QCOMPARE(heard, QStringLiteral("Bonjour ma"));
    }

    // Every error the service can send ends the session: a stop then waits for nothing,
    // and the empty transcript sends the recording to the upload check.
    void serviceErrorEndsTheWait_data() {
        QTest::addColumn<QString>("type");
        for (const char* t : {"error", "auth_error", "quota_exceeded", "rate_limited", "commit_throttled", "input_error", "invalid_request", "insufficient_audio_activity",
                              "transcriber_error", "session_time_limit_exceeded", "resource_exhausted", "queue_overflow", "chunk_size_exceeded", "unaccepted_terms"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void serviceErrorEndsTheWait() {
        QFETCH(QString, type);
        Json error = Json::object();
        error["message_type"] = type.toStdString();
        error["error"] = "The service could not go on.";
        for (const char* on : {"audio", "commit"}) {
            Json spec = Json::object();
            spec["committed"] = "Bonjour";
            spec["partial"] = "Bon";
            spec["error"] = error;
            spec["error_on"] = on;
            script(spec);
            Live::I().start();
            QTRY_VERIFY(Live::I().isOpen());
            Live::I().feed(pcmTone(16000));
            if (std::string_view(on) == "audio") QTRY_VERIFY(Live::I().hasEnded());
            QElapsedTimer t;
            t.start();
            QCOMPARE(harness::run(Live::I().stop()), QString());
            // Mid-recording nothing is waited for; at the commit, only the service's answer.
            QVERIFY2(t.elapsed() < (std::string_view(on) == "audio" ? 100 : 1000), on);
            QVERIFY(!Live::I().hasEnded());
        }
    }

    void closeMidRecordingEndsTheWait() {
        script(Json{{"committed", "Bonjour"}, {"close", "audio"}});
        Live::I().start();
        QTRY_VERIFY(Live::I().isOpen());
        Live::I().feed(pcmTone(16000));
        QTRY_VERIFY(Live::I().hasEnded());
        QVERIFY(!Live::I().isOpen());
        QElapsedTimer t;
        t.start();
        QCOMPARE(harness::run(Live::I().stop()), QString());
        QVERIFY(t.elapsed() < 100);
        // A close at the commit ends the wait as soon as it comes.
        script(Json{{"committed", "Bonjour"}, {"close", "commit"}});
        Live::I().start();
        QTRY_VERIFY(Live::I().isOpen());
        Live::I().feed(pcmTone(16000));
        t.restart();
        QCOMPARE(harness::run(Live::I().stop()), QString());
        QVERIFY(t.elapsed() < 1000);
    }

    // The stand-in hears what a service would: silence gets no transcript, script or not.
    void standInHearsOnlyAVoice_data() {
        QTest::addColumn<QByteArray>("audio");
        QTest::addColumn<bool>("scripted");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<bool>("quick");  // the service said so rather than kept quiet
        QTest::newRow("silence, scripted") << QByteArray(32000, '\0') << true << QString() << true;
        QTest::newRow("silence, no script") << QByteArray(32000, '\0') << false << QString() << true;
        QTest::newRow("a click, scripted") << pcmTone(1600) + QByteArray(16000, '\0') << true << QString() << true;
        QTest::newRow("voice, scripted") << pcmTone(32000) << true << QStringLiteral("Bonjour madame") << true;
        QTest::newRow("voice, no script") << pcmTone(32000) << false << QString() << false;
    }
    void standInHearsOnlyAVoice() {
        QFETCH(QByteArray, audio);
        QFETCH(bool, scripted);
        QFETCH(QString, heard);
        QFETCH(bool, quick);
        script(scripted ? Json{{"committed", "Bonjour madame"}, {"partial", "Bonjour"}} : Json::object());
        Live::I().start();
        QTRY_VERIFY(Live::I().isOpen());
        Live::I().feed(audio);
        QTRY_COMPARE(received()["frames"].size(), size_t(1));
        QElapsedTimer t;
        t.start();
        QCOMPARE(harness::run(Live::I().stop()), heard);
        QCOMPARE(t.elapsed() < 1000, quick);
        if (heard.isEmpty() && scripted) QVERIFY(Live::I().text().isEmpty());
    }

    // A service that cannot be reached at all is said once for the recording, and the stop
    // does not wait for a transcript that cannot come. A service that is slow to answer is
    // not unreachable (commitGoesPastAFullQueue), nor is a token the server refused.
    void unreachableServiceIsSaidOnce_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("connection refused") << "refused";
        QTest::newRow("TLS handshake fails") << "tls";
    }
    void unreachableServiceIsSaidOnce() {
        QFETCH(QString, way);
        const Origins before = Origins::current();
        // The next cases talk to the stand-in again, whatever becomes of this one.
        const auto restore = qScopeGuard([this, before] {
            Origins::setCurrent(before);
            server.call(QStringLiteral("POST"), QStringLiteral("/_stt/socket"), Json{{"open", true}});
        });
        QTcpServer plain;  // answers a TLS hello with plain text
        connect(&plain, &QTcpServer::newConnection, &plain, [&plain] {
            while (QTcpSocket* c = plain.nextPendingConnection()) c->write("HTTP/1.1 400 Bad Request\r\n\r\n");
        });
        if (way == QLatin1String("refused")) {
            QCOMPARE(server.call(QStringLiteral("POST"), QStringLiteral("/_stt/socket"), Json{{"open", false}}).json["listening"], Json(false));
        } else {
            QVERIFY(plain.listen(QHostAddress::LocalHost));
            Origins::setCurrent(Origins::from(server.origin(), QStringLiteral("wss://127.0.0.1:%1").arg(plain.serverPort())));
        }
        int said = 0;
        const auto counted = connect(&Live::I(), &Live::unreachable, this, [&said] { ++said; });
        const auto drop = qScopeGuard([counted] { disconnect(counted); });
        Live::I().start();
        Live::I().feed(pcmTone(16000));
        QTRY_VERIFY(Live::I().isUnreachable());
        QTest::qWait(100);
        QCOMPARE(said, 1);
        QElapsedTimer t;
        t.start();
        QCOMPARE(harness::run(Live::I().stop()), QString());
        QVERIFY2(t.elapsed() < 1000, qPrintable(QStringLiteral("the stop waited %1 ms").arg(t.elapsed())));
        QCOMPARE(said, 1);
        // The next recording starts afresh.
        Live::I().start();
        QVERIFY(!Live::I().isUnreachable());
        Live::I().cancel();
    }

    void refusedTokenGivesNothing() {
        server.fault(QStringLiteral("/api/live-token"), Json{{"status", 401}, {"body", R"({"message":"no"})"}});
        Live::I().start();
        Live::I().feed(QByteArray(4000, '\x01'));
        QTest::qWait(100);
        QElapsedTimer t;
        t.start();
        QCOMPARE(harness::run(Live::I().stop()), QString());
        QVERIFY(t.elapsed() < 500);
        QVERIFY(received()["connections"].empty());
        QVERIFY(!Live::I().isUnreachable());
    }

    void lateTokenOpensNothing() {
        server.fault(QStringLiteral("/api/live-token"), Json{{"delay_ms", 200}});
        Live::I().start();
        Live::I().cancel();
        QTest::qWait(500);
        QVERIFY(received()["connections"].empty());
        QVERIFY(!Live::I().isOpen());
    }

    void queueIsCapped() {
        server.fault(QStringLiteral("/api/live-token"), Json{{"hang", true}});
        Live::I().start();
        for (int i = 0; i < 401; ++i) Live::I().feed(QByteArray(4000, '\x01'));
        QCOMPARE(Live::I().queued(), 400);
        Live::I().cancel();
        QCOMPARE(Live::I().queued(), 0);
    }

    void commitGoesPastAFullQueue() {
        QTcpServer silent;  // takes the connection and never answers the handshake
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const Origins before = Origins::current();
        // The next cases talk to the stand-in again, whatever becomes of this one.
        const auto restore = qScopeGuard([before] { Origins::setCurrent(before); });
        Origins::setCurrent(Origins::from(server.origin(), QStringLiteral("ws://127.0.0.1:%1").arg(silent.serverPort())));
        Live::I().start();
        QTRY_VERIFY(silent.hasPendingConnections());
        for (int i = 0; i < 401; ++i) Live::I().feed(QByteArray(4000, '\x01'));
        QCOMPARE(Live::I().queued(), 400);
        const auto stopped = std::make_shared<Stopped>();
        pmDetach(stopInto(stopped));
        QCOMPARE(Live::I().queued(), 401);  // the commit frame is kept; without it no answer comes
        QTRY_VERIFY_WITH_TIMEOUT(stopped->done, 5000);
        QCOMPARE(Live::I().queued(), 0);
        QVERIFY(!Live::I().isUnreachable());
    }

    void anOlderStopLeavesTheNextSessionAlone() {
        Live::I().start();
        QTRY_VERIFY(Live::I().isOpen());
        Live::I().feed(pcmTone(16000));
        const auto first = std::make_shared<Stopped>(Stopped{.heard = QStringLiteral("x")});
        pmDetach(stopInto(first));
        QTest::qWait(50);
        Live::I().start();  // the next recording begins while the older stop still waits
        QTRY_VERIFY(Live::I().isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(first->done, 5000);
        QCOMPARE(first->heard, QString());
        QVERIFY(Live::I().isOpen());
        Live::I().cancel();
    }
};

PM_TEST_GUILESS_MAIN(TestLive)
#include "tst_live.moc"
