// The rehearsal's speaking level on the stand-in: a speaking score counts only after a debate
// of the rehearsal with turns the stand-in heard, at most what those turns scored, and for
// that one rehearsal. A score sent without such a debate is not taken.

#include "tests/support/spoken_talk.h"

#include <QTest>

namespace {

Json scores(Json speaking) {
    Json body = Json::object();
    body["listening_pct"] = 80;
    body["reading_pct"] = 67;
    body["writing_nclc"] = nullptr;
    body["speaking_score"] = std::move(speaking);
    return body;
}

}  // namespace

class TestExamSpeakingServer : public QObject {
    Q_OBJECT
    TestServer server_;

    Json post(const QString& path, const Json& body, const QString& token) { return server_.call(QStringLiteral("POST"), path, body, token).json; }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    void speakingNeedsAHeardDebate_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("taken");
        QTest::newRow("no debate") << "none" << false;
        QTest::newRow("a debate of the arena") << "arena" << false;
        QTest::newRow("the rehearsal's debate, typed") << "typed" << false;
        QTest::newRow("the rehearsal's debate, said") << "said" << true;
    }
    void speakingNeedsAHeardDebate() {
        QFETCH(QString, before);
        QFETCH(bool, taken);
        const QString token = server_.accountToken(Json{{"target_nclc", 7}});
        const Json speakingId = server_.call(QStringLiteral("GET"), QStringLiteral("/api/exam"), nullptr, token).json["speaking"]["id"];
        Json record;
        if (before == QLatin1String("arena")) record = talkAloud(server_, token, "debate", "loic-velo", 2);
        else if (before != QLatin1String("none")) record = talkAloud(server_, token, "debate", speakingId, 2, before == QLatin1String("said"));
        const Json result = post(QStringLiteral("/api/exam/result"), scores(95), token);
        QCOMPARE(result["parts"], Json(taken ? 3 : 2));
        QCOMPARE(result["nclc"].contains("speaking"), taken);
        if (taken) {
            // At most what the spoken turns scored.
            QVERIFY(record["score"].get<int>() >= 90);
            QVERIFY(result["nclc"]["speaking"].get<int>() >= 9);
        }
        // The debate spoke for that rehearsal: the next one without a debate takes no speaking.
        const Json again = post(QStringLiteral("/api/exam/result"), scores(95), token);
        QCOMPARE(again["parts"], Json(2));
        QVERIFY(!again["nclc"].contains("speaking"));
    }
};

PM_TEST_MAIN(TestExamSpeakingServer)
#include "tst_exam_speaking_server.moc"
