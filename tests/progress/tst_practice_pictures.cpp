// The demo account and a new guest, each after one lesson, one basics topic, one story, one
// town mission done to its reward, one newsroom correction and one rehearsal: the Progress
// tab, the games hub and Today as the stand-in then draws them. With PM_SHOTS_DIR set, the
// pictures are written there as PNG files:
//     PM_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=offscreen build/tests/tst_practice_pictures

#include "app/base/api.h"
#include "app/screens/games/games.h"
#include "app/screens/progress/progress.h"
#include "app/screens/today/home.h"
#include "app/session/state.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_store.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"

#include <QTest>

#include <memory>

// Plays one of each activity against a freshly reset server, opens the app on that account, and
// captures the Progress, games hub and Today screens at two widths.
class TestPracticePictures : public QObject {
    Q_OBJECT
    TestServer server_;

    // Returns the whole answer. Most callers ignore its status.
    TestServer::Answer post(const QString& path, const Json& body, const QString& token) { return server_.call("POST", path, body, token); }
    Json get(const QString& path, const QString& token) { return server_.call("GET", path, nullptr, token).json; }

    // The token is stored in the fake store before App::I().start() runs and the API base is
    // pointed at the local server, so the app starts signed in as that learner.
    void session(const QString& token) {
        harness::installFakes();
        harness::store()->values.insert(QStringLiteral("token"), token);
        Api::I().setBase(server_.origin());
        harness::run(App::I().start());
    }

    // One of each, as the app sends them; the mission is talked through with the partner's
    // own ideas until every goal is reached. Returns the mission's reward.
    Json practise(const QString& token) {
        const Json next = get("/api/lessons", token)["next"];
        const Json l = get(qs("/api/lessons/" + next.get<std::string>()), token);
        // quiz_correct equals the number of quiz questions, so the lesson counts as fully correct.
        post(qs("/api/lessons/" + next.get<std::string>() + "/complete"), Json{{"quiz_correct", l["quiz"].size()}, {"speak_score", 82}}, token);
        post("/api/basics/alphabet/complete", Json{{"score", 85}}, token);
        const Json story = get("/api/stories", token)["stories"][0];
        post(qs("/api/stories/" + story["id"].get<std::string>() + "/complete"), Json{{"score", 80}}, token);
        const auto open = post("/api/sessions", Json{{"kind", "scene"}, {"ref", "cafe"}, {"level", 1}}, token);
        const QString id = QString::number(open.json["id"].get<qint64>());
        // Takes at most ten turns. The loop ends early when no suggestions come back or a turn's
        // reply marks the scene "over".
        for (int turn = 0; turn < 10; ++turn) {
            const Json ideas = post("/api/sessions/" + id + "/suggest", Json::object(), token).json["options"];
            if (!ideas.is_array() || ideas.empty()) break;
            // Each turn sends the first suggestion's French text and claims five spoken seconds.
            if (post("/api/sessions/" + id + "/turn", Json{{"text", ideas[0]["fr"]}, {"spoken_seconds", 5.0}}, token).json.value("over", false)) break;
        }
        const Json finish = post("/api/sessions/" + id + "/finish", Json::object(), token).json;
        Json piece = Json::object();
        piece["task_id"] = "t1";
        piece["text"] =
            "Samedi, je suis allée au café du Parc avec mon frère. Nous avons bu un chocolat chaud, parce qu'il "
            "faisait froid. Ensuite, nous avons marché au bord du lac.";
        post("/api/games/newsroom/correct", piece, token);
        post("/api/exam/result", Json{{"listening_pct", 64}, {"reading_pct", 58}, {"writing_nclc", 4}, {"speaking_score", 61}}, token);
        // Gives a null Json when the finish record has no reward. The test then fails on
        // is_string().
        return finish.value("reward", Json());
    }

    template <class T>
    std::unique_ptr<Navigator> draw(T* screen, int width, int height) {
        auto nav = std::make_unique<Navigator>(screen);
        nav->resize(width, height);
        nav->show();
        return nav;
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    // Both accounts at a narrow width of 420 and a wide width of 1200.
    void afterOneOfEach_data() {
        QTest::addColumn<bool>("demo");
        QTest::addColumn<int>("width");
        QTest::newRow("demo") << true << 420;
        QTest::newRow("guest") << false << 420;
        QTest::newRow("demo-wide") << true << 1200;
        QTest::newRow("guest-wide") << false << 1200;
    }
    void afterOneOfEach() {
        QFETCH(bool, demo);
        QFETCH(int, width);
        // The row's tag keeps each picture's file name distinct.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // Each row starts from a reset server, so the demo and guest runs do not see each other's
        // activity.
        server_.reset();
        const QString token = demo ? server_.logIn(QStringLiteral("demo@parlemontier.test"), QStringLiteral("bonjour-demo")) : server_.guestToken();
        const Json reward = practise(token);
        QVERIFY(reward.is_string());
        session(token);

        auto* progress = new ProgressScreen;
        auto nav = draw(progress, width, 2300);
        QTRY_VERIFY(progress->data());
        const Json& flat = (*progress->data())["flat"];
        // The mission's reward must be the last entry of the progress "flat" list.
        QCOMPARE(flat.back()["item"], reward);
        pictures::shoot(nav.get(), "practice-progress-" + tag, 1600);

        auto* hub = new GamesScreen;
        auto nav2 = draw(hub, width, 1500);
        QTRY_VERIFY(hub->games().has_value());
        // The newsroom correction sent in practise() must show as at least one play. Other games
        // are not checked.
        for (const Json& g : *hub->games())
            if (g["id"] == "newsroom") QVERIFY(g["plays"].get<qint64>() >= 1);
        pictures::shoot(nav2.get(), "practice-games-" + tag, 1200);

        auto* home = new HomeScreen;
        auto nav3 = draw(home, width, 1500);
        // Today is drawn only after the app's home data has arrived.
        QTRY_VERIFY(App::I().home().has_value());
        pictures::shoot(nav3.get(), "practice-today-" + tag, 1200);
    }
};

PM_TEST_MAIN(TestPracticePictures)
#include "tst_practice_pictures.moc"
