// A learner's evening, scripted against the stand-in: a typed chat with the tutor, two
// lessons, two games, a few sentences said aloud to the speech check, and a rehearsal whose
// speaking part was answered by typing. What Progress then shows follows from what was
// done: no speaking level from typing, the minutes of voice the stand-in heard, the
// rehearsal's levels for the parts it scored, and a readiness one rehearsal moves by a third
// at most.

#include "app/base/api.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"

#include <QTest>
#include <QtEndian>

#include <cmath>

namespace {

// A WAV of 16 kHz mono 16-bit samples: a steady tone of voice loudness, or silence.
QByteArray wav(double seconds, bool voice) {
    const int samples = int(seconds * 16000);
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; voice && i < samples; ++i) qToLittleEndian<qint16>(qint16(6000 * std::sin(i * 2 * M_PI * 220 / 16000)), pcm.data() + 2 * i);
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

}  // namespace

class TestEveningServer : public QObject {
    Q_OBJECT
    TestServer server_;
    QString token_;

    Json get(const QString& path) { return server_.call(QStringLiteral("GET"), path, nullptr, token_).json; }
    Json post(const QString& path, const Json& body) {
        const auto a = server_.call(QStringLiteral("POST"), path, body, token_);
        [&] { QVERIFY2(a.status == 200, qPrintable(path + QStringLiteral(" ") + QString::fromUtf8(a.body))); }();
        return a.json;
    }
    // A conversation of typed turns (no spoken seconds), then its finish record.
    Json typedTalk(const Json& kind, const Json& ref, const QStringList& lines) {
        const Json s = post(QStringLiteral("/api/sessions"), Json{{"kind", kind}, {"ref", ref}, {"level", 1}});
        const QString id = QString::number(s["id"].get<qint64>());
        for (const QString& line : lines) post(QStringLiteral("/api/sessions/") + id + QStringLiteral("/turn"), Json{{"text", ss(line)}});
        return post(QStringLiteral("/api/sessions/") + id + QStringLiteral("/finish"), Json::object());
    }
    void sayAloud(const QByteArray& recording) {
        harness::run(Api::I().upload(QStringLiteral("/api/speech/check"), recording, QStringLiteral("audio/wav"), {{QStringLiteral("target"), QStringLiteral("Bonjour")}}));
    }

private slots:
    void initTestCase() {
        QVERIFY(server_.start());
        server_.startGuestSession();
        token_ = *Api::I().token();
        QCOMPARE(server_.call(QStringLiteral("PUT"), QStringLiteral("/api/me"), Json{{"start_level", "A1"}, {"target_nclc", 7}}, token_).status, 200);
    }

    void anEvening() {
        Json p = get(QStringLiteral("/api/progress"));
        QCOMPARE(p["readiness"]["percent"], Json(0.0));
        QCOMPARE(p["spoken_minutes"], Json(0));

        // A chat with the tutor, typed: practice, but no speech.
        const Json chat = typedTalk("tutor", nullptr, {QStringLiteral("Bonjour, je m'appelle Sam."), QStringLiteral("Je viens de l'Inde et j'habite à Laval.")});
        QCOMPARE(chat["live_ms"], Json(0));
        p = get(QStringLiteral("/api/progress"));
        QVERIFY2(!p["readiness"]["areas"].contains("speaking"), p["readiness"].dump().c_str());

        // Two lessons and two games: their levels, each no higher than its material.
        post(QStringLiteral("/api/lessons/a0-bonjour/complete"), Json{{"quiz_correct", 3}});
        post(QStringLiteral("/api/lessons/a0-presenter/complete"), Json{{"quiz_correct", 3}});
        post(QStringLiteral("/api/games/result"), Json{{"game", "listening"}, {"score", 70}});
        post(QStringLiteral("/api/games/result"), Json{{"game", "reading"}, {"score", 60}});
        p = get(QStringLiteral("/api/progress"));
        const double practised = p["readiness"]["percent"].get<double>();
        QVERIFY(practised > 0 && practised <= 100.0 / 3);
        QCOMPARE(p["spoken_minutes"], Json(0));  // nothing said aloud yet

        // A minute and a half of voice, a silent recording between: two minutes spoken, as
        // Progress rounds them.
        sayAloud(wav(45, true));
        sayAloud(wav(30, false));
        sayAloud(wav(45, true));
        p = get(QStringLiteral("/api/progress"));
        QCOMPARE(p["spoken_minutes"], Json(2));

        // The rehearsal: its debate answered by typing gives no speaking level, whatever
        // score the debate's record led to; the other parts are its levels.
        const Json exam = get(QStringLiteral("/api/exam"));
        const Json debate = typedTalk("debate", exam["speaking"]["id"],
                                      {QStringLiteral("Je pense que les voitures sont un problème en ville."), QStringLiteral("Par exemple, il y a trop de bruit.")});
        QVERIFY(debate["score"].get<double>() > 0);
        const Json result = post(QStringLiteral("/api/exam/result"), Json{{"listening_pct", 70}, {"reading_pct", 60}, {"writing_nclc", 5}, {"speaking_score", 95}});
        QCOMPARE(result["parts"], Json(3));
        QVERIFY2(!result["nclc"].contains("speaking"), result.dump().c_str());
        p = get(QStringLiteral("/api/progress"));
        const Json& areas = p["readiness"]["areas"];
        QVERIFY(!areas.contains("speaking"));
        for (const char* skill : {"listening", "reading", "writing"}) QCOMPARE(areas[skill]["nclc"], result["nclc"][skill]);
        // One rehearsal is one assessment: it moves the readiness, by a third of the way at most.
        const double rehearsed = p["readiness"]["percent"].get<double>();
        QVERIFY2(rehearsed > practised, p["readiness"].dump().c_str());
        QVERIFY2(rehearsed - practised <= 100.0 / 3, p["readiness"].dump().c_str());
        QCOMPARE(p["spoken_minutes"], Json(2));  // typing to the debate added no time
    }
};

PM_TEST_MAIN(TestEveningServer)
#include "tst_evening_server.moc"
