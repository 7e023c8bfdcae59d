// The stand-in's progress: one journal per learner fed by lessons and games, the figures
// drawn from it, the demo account's four weeks and the Today readiness.

#include "tests/support/devserver.h"

#include <QDate>
#include <QTest>

class TestProgressServer : public QObject {
    Q_OBJECT
    TestServer server_;

    QString learner(Json user = Json::object()) { return qs(server_.account(std::move(user), true)["token"].get<std::string>()); }
    Json progress(const QString& token) { return server_.call("GET", "/api/progress", nullptr, token).json; }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    void aNewLearnerHasNothingYet() {
        const Json p = progress(learner());
        QCOMPARE(p["days"], Json::array());
        QCOMPARE(p["counts"]["lesson"], Json(0));
        QCOMPARE(p["spoken_minutes"], Json(0));
        QCOMPARE(p["cando"], Json::array());
        QCOMPARE(p["readiness"]["percent"], Json(0.0));
        QVERIFY(!p["readiness"].contains("predicted_date"));
        QVERIFY(!p["readiness"].contains("weakest_area"));
        QCOMPARE(p["user"]["streak"], Json(0));
    }

    // Experience of every kind adds up in the record (basics and a lesson here), whichever
    // route gave it and however often the journal settles.
    void experienceOutsideTheJournalIsKept() {
        const QString token = learner();
        auto topic = server_.call("POST", "/api/basics/alphabet/complete", Json{{"score", 80}}, token);
        QCOMPARE(topic.status, 200);
        const qint64 basicsXp = topic.json["xp"].get<qint64>();
        QVERIFY(basicsXp > 0);
        QCOMPARE(progress(token)["user"]["xp"].get<qint64>(), basicsXp);
        auto lesson = server_.call("POST", "/api/lessons/a0-bonjour/complete", Json{{"quiz_correct", 3}}, token);
        QCOMPARE(lesson.status, 200);
        const qint64 total = basicsXp + lesson.json["xp"].get<qint64>();
        QCOMPARE(progress(token)["user"]["xp"].get<qint64>(), total);
        QCOMPARE(server_.call("GET", "/api/me", nullptr, token).json["user"]["xp"].get<qint64>(), total);
    }

    void lessonsAndGamesFeedOneJournal() {
        const QString token = learner(Json{{"target_nclc", 7}});
        auto lesson = server_.call("POST", "/api/lessons/a0-bonjour/complete", Json{{"quiz_correct", 3}, {"speak_score", 70}}, token);
        QCOMPARE(lesson.status, 200);
        const qint64 lessonXp = lesson.json["xp"].get<qint64>();
        auto game = server_.call("POST", "/api/games/result", Json{{"game", "listening"}, {"score", 60}}, token);
        QCOMPARE(game.status, 200);
        // A game result no longer drops what lessons earned.
        const qint64 total = lessonXp + game.json["xp"].get<qint64>();
        QCOMPARE(game.json["total_xp"].get<qint64>(), total);
        const Json p = progress(token);
        QCOMPARE(p["user"]["xp"].get<qint64>(), total);
        QCOMPARE(server_.call("GET", "/api/me", nullptr, token).json["user"]["xp"].get<qint64>(), total);
        QCOMPARE(p["counts"]["lesson"], Json(1));
        QCOMPARE(p["user"]["streak"], Json(1));
        QCOMPARE(p["days"].size(), size_t(1));
        QCOMPARE(p["days"][0]["d"], Json(QDate::currentDate().toString(Qt::ISODate).toStdString()));
        QCOMPARE(p["days"][0]["xp"].get<qint64>(), total);
        QCOMPARE(p["cando"], Json::array({"I can greet someone at any time of day and say goodbye."}));
        QVERIFY(p["spoken_minutes"].get<qint64>() > 0);
        const Json& areas = p["readiness"]["areas"];
        // A first A0 lesson shows no more than an A0 level, however well it went; one game on
        // harder material shows more, though one game is too little to claim its whole score.
        QCOMPARE(areas["speaking"]["nclc"], Json(2));
        QVERIFY(areas["speaking"]["score"].get<double>() > 0);
        QVERIFY(areas["listening"]["nclc"].get<int>() > 2);
        QVERIFY(areas["listening"]["nclc"].get<int>() < 6);
        QVERIFY(areas["listening"]["score"].get<double>() < 60);
        QCOMPARE(p["readiness"]["weakest_area"], Json("writing"));  // never practised
        QVERIFY(!p["readiness"].contains("predicted_date"));        // one active day only
        // The Today readiness is the same computation.
        QCOMPARE(server_.call("GET", "/api/home", nullptr, token).json["readiness"], p["readiness"]);
    }

    void theDemoAccountHasFourWeeks() {
        const Json login = server_.call("POST", "/api/auth/login", Json{{"email", "demo@parlemontier.test"}, {"password", "bonjour-demo"}}).json;
        const QString token = qs(login["token"].get<std::string>());
        const Json p = progress(token);
        QVERIFY(p["days"].size() >= 15);
        for (const Json& d : p["days"]) QVERIFY(d["xp"].get<qint64>() > 0);
        QVERIFY(p["user"]["streak"].get<qint64>() >= 3);
        QVERIFY(p["readiness"].contains("predicted_date"));
        QVERIFY(QDate::fromString(qs(p["readiness"]["predicted_date"].get<std::string>()), Qt::ISODate) >= QDate::currentDate());
        QVERIFY(p["readiness"]["percent"].get<double>() > 30);
        QCOMPARE(p["readiness"]["areas"].size(), size_t(4));
        QVERIFY(p["cando"].size() >= 8);
        QCOMPARE(p["flat"].size(), size_t(3));
        QVERIFY(p["counts"]["lesson"].get<qint64>() >= 8);
    }
};

QTEST_MAIN(TestProgressServer)
#include "tst_progress_server.moc"
