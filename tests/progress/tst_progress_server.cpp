// The stand-in's progress: one journal per learner fed by lessons and games, the figures
// drawn from it, the demo account's four weeks and the Today readiness.

#include "tests/support/devserver.h"

#include <QDate>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QTest>

class TestProgressServer : public QObject {
    Q_OBJECT
    TestServer server_;

    QString learner(Json user = Json::object()) { return server_.accountToken(std::move(user), true); }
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
        // The total counts what the lessons earned and what the game earned.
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
        // Time spoken is the voice the stand-in heard: none reached it here.
        QCOMPARE(p["spoken_minutes"], Json(0));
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
        const QString token = server_.logIn(QStringLiteral("demo@parlemontier.test"), QStringLiteral("bonjour-demo"));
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

    // The demo's gifts are its missions' own: each from a place of the town with the reward
    // that place gives and the neighbour who works there, each mission finished in the town
    // (so it gives nothing twice), and its notebook's slips made at the town's places in the
    // days before the stand-in's today.
    void theDemosHistoryIsTheTowns() {
        const QString token = server_.logIn(QStringLiteral("demo@parlemontier.test"), QStringLiteral("bonjour-demo"));
        const Json town = server_.call("GET", "/api/town", nullptr, token).json;
        QMap<QString, Json> places;
        QSet<QString> names;
        for (const Json& d : town["districts"])
            for (const Json& place : d["places"]) {
                places.insert(qs(place["character"].get<std::string>() + ", the " + place["role"].get<std::string>()), place);
                names.insert(qs(place["place"].get<std::string>()));
            }
        const Json flat = progress(token)["flat"];
        QCOMPARE(flat.size(), size_t(3));
        for (const Json& gift : flat) {
            const QString from = qs(gift["from"].get<std::string>());
            QVERIFY2(places.contains(from), qPrintable(from));
            const Json& place = places[from];
            QCOMPARE(gift["emoji"], place["emoji"]);
            QVERIFY2(place["best_goals"].get<qint64>() > 0, qPrintable(from));
        }
        // Talked through once more, the first of them gives no second gift.
        const Json first = places[qs(flat[0]["from"].get<std::string>())];
        const auto open = server_.call("POST", "/api/sessions", Json{{"kind", "scene"}, {"ref", first["id"]}, {"level", 1}}, token);
        QCOMPARE(open.status, 200);
        const QString id = QString::number(open.json["id"].get<qint64>());
        for (int turn = 0; turn < 10; ++turn) {
            const Json ideas = server_.call("POST", "/api/sessions/" + id + "/suggest", Json::object(), token).json["options"];
            if (!ideas.is_array() || ideas.empty()) break;
            if (server_.call("POST", "/api/sessions/" + id + "/turn", Json{{"text", ideas[0]["fr"]}}, token).json.value("over", false)) break;
        }
        const Json finish = server_.call("POST", "/api/sessions/" + id + "/finish", Json::object(), token).json;
        QVERIFY(!finish["goals_done"].empty());
        for (const Json& goal : finish["goals_done"]) QVERIFY2(goal.get<bool>(), finish.dump().c_str());
        QVERIFY2(!finish.contains("reward"), finish.dump().c_str());
        QCOMPARE(progress(token)["flat"].size(), size_t(3));
        const QDate today = QDate::fromString(qs(server_.call("POST", "/_dev/day", Json{{"days", 0}}).json["today"].get<std::string>()), Qt::ISODate);
        QSet<QString> lastWeek;
        for (int back = 0; back < 8; ++back) lastWeek.insert(QLocale::c().toString(today.addDays(-back), QStringLiteral("d MMM")));
        const Json items = server_.call("GET", "/api/notebook", nullptr, token).json["items"];
        QVERIFY(items.size() >= 8);
        for (const Json& item : items) {
            QVERIFY2(names.contains(qs(item["where"].get<std::string>())), item.dump().c_str());
            QVERIFY2(lastWeek.contains(qs(item["date"].get<std::string>())), item.dump().c_str());
        }
    }
};

PM_TEST_MAIN(TestProgressServer)
#include "tst_progress_server.moc"
