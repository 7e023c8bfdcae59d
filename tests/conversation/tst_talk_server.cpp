// The stand-in's conversation engine and town map: every mission level reaches its four
// goals through its own ideas and ends "over"; the re-prompt, the upload it cannot hear,
// grading with the table of slips, experience, the first-time reward, sessions kept per
// account, the town's progress and the opening of the next district; and glosses for
// every French line the engine says or suggests.

#include "app/base/api.h"
#include "app/session/state.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"
#include "tests/support/voiced_wav.h"

#include <QTest>

#include <set>

namespace {

Json post(const QString& path, Json body = Json::object()) { return harness::run(Api::I().post(path, std::move(body))); }

Json start(const std::string& kind, const Json& ref, int level) { return post(QStringLiteral("/api/sessions"), Json{{"kind", kind}, {"ref", ref}, {"level", level}}); }

QString sessionPath(const Json& started, const char* action) { return QStringLiteral("/api/sessions/%1/%2").arg(started["id"].get<qint64>()).arg(QLatin1String(action)); }

// The stand-in receives this much of the learner's voice (as the speech service hears it).
void voice(double seconds) {
    harness::run(
        Api::I().upload(QStringLiteral("/api/speech/check"), voicedWav(seconds), QStringLiteral("audio/wav"), {{QStringLiteral("target"), QStringLiteral("Bonjour")}}));
}

// A typed turn, or a live transcript of seconds said aloud (the voice reaches the stand-in
// first, as a transcript follows what the service heard).
Json turn(const Json& started, const QString& text, std::optional<double> seconds = std::nullopt) {
    Json body{{"text", ss(text)}};
    if (seconds) {
        voice(*seconds + 0.05);  // the service hears a little more than the words: a pause
        body["spoken_seconds"] = *seconds;
    }
    return post(sessionPath(started, "turn"), body);
}

// The same with a claim of seconds and no voice behind it.
Json typedClaiming(const Json& started, const QString& text, double seconds) {
    return post(sessionPath(started, "turn"), Json{{"text", ss(text)}, {"spoken_seconds", seconds}});
}

}  // namespace

class TestTalkServer : public QObject {
    Q_OBJECT
    TestServer server_;
    std::set<std::string> french_;  // every line heard or suggested, for the glossary check

    void use(Json user) { harness::run(Api::I().setToken(server_.accountToken(std::move(user)))); }

    // Plays a mission through the first idea of the first open goal until it is over.
    void playThrough(const std::string& kind, const Json& ref, int level) {
        const Json s = start(kind, ref, level);
        QVERIFY2(s.contains("id") && s["id"].is_number_integer(), s.dump().c_str());
        const size_t goals = s["goals"].size();
        QCOMPARE(goals, size_t(4));
        for (const Json& g : s["goals"]) {
            QVERIFY(g.is_object());
            for (const char* lang : {"en", "hi", "pa"}) QVERIFY2(!g.value(lang, std::string()).empty(), g.dump().c_str());
        }
        french_.insert(s["say"].get<std::string>());
        Json reply;
        int turns = 0;
        do {
            const Json hint = post(sessionPath(s, "hint"));
            QVERIFY(!hint.value("hint", std::string()).empty());
            if (hint["start"].is_string()) french_.insert(hint["start"].get<std::string>());
            const Json ideas = post(sessionPath(s, "suggest"));
            QVERIFY2(ideas["options"].size() >= 2 && ideas["options"].size() <= 3, ideas.dump().c_str());
            for (const Json& o : ideas["options"]) french_.insert(o["fr"].get<std::string>());
            const QString fr = qs(ideas["options"][0]["fr"].get<std::string>());
            const Json had = reply.is_object() ? reply.value("goals_done", Json::array()) : Json::array();
            const int doneBefore = int(std::count(had.begin(), had.end(), Json(true)));
            reply = turn(s, fr, 1.5);
            french_.insert(reply["say"].get<std::string>());
            const int doneAfter = int(std::count(reply["goals_done"].begin(), reply["goals_done"].end(), Json(true)));
            QVERIFY2(doneAfter > doneBefore, qPrintable(QStringLiteral("%1 reached nothing").arg(fr)));
            QCOMPARE(reply["heard"].get<std::string>(), ss(fr));
        } while (!reply["over"].get<bool>() && ++turns < 10);
        QVERIFY(reply["over"].get<bool>());
        for (const Json& d : reply["goals_done"]) QCOMPARE(d, Json(true));
        const Json record = post(sessionPath(s, "finish"));
        QCOMPARE(record["goals_done"], reply["goals_done"]);
        QCOMPARE(record["goals"].size(), goals);
        QVERIFY(record["score"].get<int>() >= 90);
        QCOMPARE(record["live_ms"].get<qint64>(), qint64(1500) * (turns + 1));
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { server_.startGuestSession(); }

    void everyMissionLevelReachesItsGoals_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("ref");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("tutor");
        const Json town = server_.call(QStringLiteral("GET"), QStringLiteral("/api/town"), nullptr, server_.accountToken(Json::object())).json;
        for (const Json& d : town["districts"])
            for (const Json& p : d["places"])
                for (int level = 1; level <= 3; ++level) {
                    const std::string id = p["id"].get<std::string>();
                    QTest::addRow("%s %d", id.c_str(), level) << "scene" << qs(id) << level << "";
                }
        for (const char* tutor : {"elise", "amina"})
            for (int level = 1; level <= 3; ++level)
                QTest::addRow("tutor %s %d", tutor, level) << "tutor"
                                                           << "" << level << tutor;
    }
    void everyMissionLevelReachesItsGoals() {
        QFETCH(QString, kind);
        QFETCH(QString, ref);
        QFETCH(int, level);
        QFETCH(QString, tutor);
        use(tutor.isEmpty() ? Json::object() : Json{{"tutor", ss(tutor)}});
        playThrough(ss(kind), ref.isEmpty() ? Json(nullptr) : Json(ss(ref)), level);
        // Every line said or suggested has its gloss.
        Json texts = Json::array();
        for (const auto& t : french_) texts.push_back(t);
        const Json glosses = post(QStringLiteral("/api/meaning"), Json{{"texts", texts}});
        for (size_t i = 0; i < texts.size(); ++i) QVERIFY2(!glosses["meanings"][i].get<std::string>().empty(), texts[i].get<std::string>().c_str());
    }

    // Each idea of each goal reaches that goal on its own.
    void everyIdeaReachesItsGoal() {
        use(Json::object());
        const Json town = harness::run(Api::I().get(QStringLiteral("/api/town")));
        int checked = 0;
        for (const Json& d : town["districts"])
            for (const Json& p : d["places"]) {
                for (int level = 1; level <= 3; ++level) {
                    const Json s = start("scene", p["id"], level);
                    const Json ideas = post(sessionPath(s, "suggest"));
                    for (const Json& idea : ideas["options"]) {
                        const Json fresh = start("scene", p["id"], level);
                        const Json r = turn(fresh, qs(idea["fr"].get<std::string>()));
                        QVERIFY2(r["goals_done"][0] == Json(true), idea.dump().c_str());
                        ++checked;
                    }
                }
            }
        QVERIFY(checked >= 60);
    }

    void rePromptUploadAndLimits() {
        use(Json{{"tutor", "jules"}});
        const Json s = start("tutor", nullptr, 1);
        QCOMPARE(s["meta"]["character"], Json("Jules"));
        QVERIFY(s["say"].get<std::string>().find("tu t'appelles") != std::string::npos);
        // A sentence that reaches no goal: the partner answers it (not following), then asks
        // toward the first open one rather than going on as if a goal had been met.
        const Json r = turn(s, QStringLiteral("Il fait beau."));
        QCOMPARE(r["goals_done"], Json::parse("[false,false,false,false]"));
        QCOMPARE(r["say"], Json("Pardon, je ne te suis pas bien. Comment tu t'appelles ?"));
        QCOMPARE(r["mood"], Json("confused"));
        QCOMPARE(r["over"], Json(false));
        // An upload cannot be heard.
        const Json up = harness::run(Api::I().upload(sessionPath(s, "turn"), QByteArray(2000, '\1'), QStringLiteral("audio/wav")));
        QCOMPARE(up["heard"], Json(""));
        QCOMPARE(up["say"], Json("Pardon, tu peux répéter ?"));
        // Ten turns end the conversation whatever was reached.
        Json last;
        for (int i = 0; i < 8; ++i) last = turn(s, QStringLiteral("Euh…"));
        QCOMPARE(last["over"], Json(true));
        QCOMPARE(last["goals_done"], Json::parse("[false,false,false,false]"));
    }

    void sessionsBelongToTheirAccount() {
        use(Json::object());
        const Json s = start("scene", "boulangerie", 1);
        const QString other = server_.accountToken(Json::object());
        const auto answer = server_.call(QStringLiteral("POST"), sessionPath(s, "turn"), Json{{"text", "Bonjour"}}, other);
        QCOMPARE(answer.status, 404);
        QCOMPARE(answer.json["message"], Json("We could not find this conversation."));
        // Unknown places and kinds answer 404 with a message.
        for (const auto& [kind, ref] : std::vector<std::pair<std::string, Json>>{{"scene", "nowhere"}, {"debate", "d1"}, {"detective", "c0:9"}, {"../x", "a"}}) {
            const auto a = server_.call(QStringLiteral("POST"), QStringLiteral("/api/sessions"), Json{{"kind", kind}, {"ref", ref}, {"level", 1}}, *Api::I().token());
            QCOMPARE(a.status, 404);
            QVERIFY(!a.json.value("message", std::string()).empty());
        }
        // After the finish, turns and a second finish are refused.
        post(sessionPath(s, "finish"));
        const auto late = server_.call(QStringLiteral("POST"), sessionPath(s, "turn"), Json{{"text", "Bonjour"}}, *Api::I().token());
        QCOMPARE(late.status, 409);
        QCOMPARE(server_.call(QStringLiteral("POST"), sessionPath(s, "finish"), Json::object(), *Api::I().token()).status, 409);
    }

    void gradingCorrectsSlips_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("better");
        QTest::newRow("age") << "scene"
                             << "Bonjour, je suis trente ans"
                             << "Bonjour, j'ai trente ans.";
        QTest::newRow("je veux in a shop") << "scene"
                                           << "je veux une baguette"
                                           << "Je voudrais une baguette.";
        QTest::newRow("de le") << "scene"
                               << "Je voudrais de le pain"
                               << "Je voudrais du pain.";
        QTest::newRow("à le") << "tutor"
                              << "Je vais à le marché"
                              << "Je vais au marché.";
        QTest::newRow("je veux with the tutor") << "tutor"
                                                << "je veux parler"
                                                << "";
        // Typed without accents: the dictionary's spelling is the better sentence.
        QTest::newRow("Ca coute") << "scene"
                                  << "Ca coute combien ?"
                                  << "Ça coûte combien ?";
        QTest::newRow("economie") << "tutor"
                                  << "J'aime l'economie"
                                  << "J'aime l'économie.";
        QTest::newRow("plait") << "scene"
                               << "Une baguette, s'il vous plait"
                               << "Une baguette, s'il vous plaît.";
        QTest::newRow("infirmiere") << "tutor"
                                    << "Je suis infirmiere"
                                    << "Je suis infirmière.";
        QTest::newRow("accent and slip") << "scene"
                                         << "Je voudrais de le pain, s'il vous plait"
                                         << "Je voudrais du pain, s'il vous plaît.";
        QTest::newRow("accents right") << "tutor"
                                       << "Ça coûte cher, l'économie."
                                       << "";
        QTest::newRow("clean") << "scene"
                               << "Bonjour, madame !"
                               << "";
    }
    void gradingCorrectsSlips() {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QFETCH(QString, better);
        use(Json{{"xp", 40}});
        const Json s = kind == QLatin1String("scene") ? start("scene", "boulangerie", 1) : start("tutor", nullptr, 1);
        turn(s, said, 2.345);
        turn(s, QStringLiteral("Bonjour, je m'appelle Sam et je viens de l'Inde."), 1.0);
        const Json record = post(sessionPath(s, "finish"));
        if (better.isEmpty()) {
            // Nothing corrected: at most the note that a turn was off the subject.
            for (const Json& t : record["turns"]) QVERIFY2(qs(t["why"].get<std::string>()).contains(QStringLiteral("could not follow")), t.dump().c_str());
        } else {
            QCOMPARE(record["turns"].size(), size_t(1));
            QCOMPARE(record["turns"][0]["said"], Json(ss(said)));
            QCOMPARE(qs(record["turns"][0]["better"].get<std::string>()), better);
            QVERIFY(!record["turns"][0]["why"].get<std::string>().empty());
            QVERIFY(!record["focus"].get<std::string>().empty());
        }
        QCOMPARE(record["live_ms"], Json(3345));
        const int done = int(std::count(record["goals_done"].begin(), record["goals_done"].end(), Json(true)));
        QCOMPARE(record["xp"], Json(10 + 5 * done));
        QVERIFY(record["score"].get<int>() >= 0 && record["score"].get<int>() <= 100);
        QVERIFY(record.contains("summary") && record.contains("strengths") && record.contains("meta"));
        const Json me = harness::run(Api::I().get(QStringLiteral("/api/home")));
        QCOMPARE(me["user"]["xp"], Json(40 + 10 + 5 * done));
    }

    // A turn is corrected as the editor corrects a written piece, with its reason, and the
    // correction is kept in the notebook with the place it was said.
    void turnsAreCorrectedAsWritten_data() {
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("better");
        QTest::addColumn<QString>("kind");
        QTest::newRow("être, participle") << "Hier, j'ai allé au travail et j'ai prendu le bus."
                                          << "Hier, je suis allé au travail et j'ai pris le bus."
                                          << "grammar";
        QTest::newRow("elided article") << "je vais a l hopital"
                                        << "Je vais à l'hôpital."
                                        << "grammar";
        QTest::newRow("ils a") << "ils a deux enfants"
                               << "Ils ont deux enfants."
                               << "grammar";
        QTest::newRow("accents") << "je travaille apres l'ecole"
                                 << "Je travaille après l'école."
                                 << "vocabulary";
    }
    void turnsAreCorrectedAsWritten() {
        QFETCH(QString, said);
        QFETCH(QString, better);
        QFETCH(QString, kind);
        use(Json::object());
        const Json s = start("tutor", nullptr, 1);
        turn(s, said, 2.0);
        const Json record = post(sessionPath(s, "finish"));
        QCOMPARE(record["turns"].size(), size_t(1));
        QCOMPARE(record["turns"][0]["said"], Json(ss(said)));
        QCOMPARE(qs(record["turns"][0]["better"].get<std::string>()), better);
        QVERIFY(!record["turns"][0]["why"].get<std::string>().empty());
        QVERIFY(record["score"].get<int>() < 100);
        const Json book = harness::run(Api::I().get(QStringLiteral("/api/notebook")));
        QCOMPARE(book["items"].size(), size_t(1));
        QCOMPARE(book["items"][0]["said"], Json(ss(said)));
        QCOMPARE(qs(book["items"][0]["better"].get<std::string>()), better);
        QCOMPARE(book["items"][0]["kind"], Json(ss(kind)));
    }

    // A turn the partner did not hear is not clear, and a turn off the subject meets no goal:
    // neither earns the full score, and the unheard one is a card of the replay (not a
    // mistake of the notebook: nothing was heard to keep).
    void unheardAndOffTopicTurnsCost() {
        use(Json::object());
        const Json clean = start("scene", "boulangerie", 1);
        for (const char* line : {"Bonjour madame", "Je voudrais une baguette", "C'est combien ?", "Merci, au revoir"}) turn(clean, QString::fromUtf8(line), 1.0);
        QCOMPARE(post(sessionPath(clean, "finish"))["score"], Json(100));

        const Json s = start("scene", "boulangerie", 1);
        turn(s, QStringLiteral("Bonjour madame"), 1.0);
        const Json up = harness::run(Api::I().upload(sessionPath(s, "turn"), QByteArray(2000, '\1'), QStringLiteral("audio/wav")));
        QCOMPARE(up["heard"], Json(""));
        // Off the subject: the partner answers this turn instead of going on with the script.
        const Json off = turn(s, QStringLiteral("Je suis soudeur depuis dix ans."), 1.0);
        QCOMPARE(off["goals_done"], Json::parse("[true,false,false,false]"));
        QVERIFY2(qs(off["say"].get<std::string>()).startsWith(QStringLiteral("Pardon, je ne vous suis pas bien.")), off.dump().c_str());
        QVERIFY(!qs(off["say"].get<std::string>()).contains(QStringLiteral("voilà votre baguette")));
        for (const char* line : {"Je voudrais une baguette", "C'est combien ?", "Merci, au revoir"}) turn(s, QString::fromUtf8(line), 1.0);
        const Json record = post(sessionPath(s, "finish"));
        QCOMPARE(record["goals_done"], Json::parse("[true,true,true,true]"));
        QVERIFY2(record["score"].get<int>() <= 85, record.dump().c_str());
        // The replay says why each cost points: the one not heard, the one off the subject.
        QCOMPARE(record["turns"].size(), size_t(2));
        QCOMPARE(record["turns"][0]["said"], Json(""));
        QVERIFY(qs(record["turns"][0]["why"].get<std::string>()).contains(QStringLiteral("could not hear")));
        QVERIFY(!record["turns"][0]["better"].get<std::string>().empty());
        QCOMPARE(record["turns"][1]["said"], Json("Je suis soudeur depuis dix ans."));
        QVERIFY(qs(record["turns"][1]["why"].get<std::string>()).contains(QStringLiteral("could not follow")));
        QCOMPARE(record["turns"][1]["better"], Json("Je voudrais une baguette, s'il vous plaît."));
        QCOMPARE(harness::run(Api::I().get(QStringLiteral("/api/notebook")))["items"].size(), size_t(0));
    }

    // Clear French on a debate's subject keeps the partner following, whether it reaches a
    // goal or not, and costs nothing; a turn off the subject is not followed, costs points and
    // the replay says so. Two turns of each for every debate.
    void debateTurnsOnTheSubject_data() {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QStringList>("onTopic");
        QTest::addColumn<QString>("offTopic");
        QTest::newRow("parc") << "debate-stationnement"
                              << QStringList{"Les arbres du parc sont très beaux.", "Il faut garder le parc pour les enfants.",
                                             "Oui, mais on peut garer les voitures près de la gare."}
                              << "J'ai acheté une baguette ce matin.";
        QTest::newRow("téléphones") << "debate-telephones"
                                    << QStringList{"Les élèves regardent leur écran pendant la classe.", "Je trouve que les téléphones dérangent les cours.",
                                                   "Ils sont distraits parce qu'ils jouent en classe."}
                                    << "Il fait très froid à Montréal.";
        QTest::newRow("bureau") << "debate-bureau"
                                << QStringList{"Moi, je travaille à la maison le lundi.", "Pour moi, le télétravail est plus calme.", "Mon équipe se réunit en ligne."}
                                << "J'aime les chats noirs.";
        QTest::newRow("salsa") << "elodie-salsa"
                               << QStringList{"On peut danser ensemble le jeudi !", "D'après moi, la musique va te plaire.", "Tu vas faire du sport en t'amusant."}
                               << "Mon frère habite à Toronto.";
        QTest::newRow("vélo") << "loic-velo"
                              << QStringList{"Il y a une piste cyclable près du bureau.", "Je pense que c'est bon pour la santé.", "Avec un imperméable, tu restes sec."}
                              << "J'ai mangé une pomme.";
        QTest::newRow("bénévolat") << "helene-benevolat"
                                   << QStringList{"La banque alimentaire aide beaucoup de familles.", "Personnellement, j'aime aider les gens.",
                                                  "Tu peux dormir le dimanche."}
                                   << "Le train part à midi.";
        QTest::newRow("cuisine") << "theo-cuisine"
                                 << QStringList{"Une soupe de légumes, c'est facile.", "Les livraisons coûtent cher.", "Il faut apprendre une recette simple."}
                                 << "Je vais à la gare.";
        QTest::newRow("randonnée") << "maelle-randonnee"
                                   << QStringList{"Le sentier du lac est magnifique.", "On peut apporter un imperméable.", "Selon moi, la nature fait du bien."}
                                   << "Mon chat dort sur le lit.";
    }
    void debateTurnsOnTheSubject() {
        QFETCH(QString, ref);
        QFETCH(QStringList, onTopic);
        QFETCH(QString, offTopic);
        use(Json::object());
        auto followed = [](const Json& reply) { return !qs(reply["say"].get<std::string>()).startsWith(QStringLiteral("Pardon, je ne")); };
        const Json s = start("debate", ss(ref), 2);
        QVERIFY2(s.contains("id"), s.dump().c_str());
        for (const QString& line : onTopic) {
            const Json reply = turn(s, line);
            QVERIFY2(followed(reply), qPrintable(line + QStringLiteral(" → ") + qs(reply.dump())));
        }
        const Json record = post(sessionPath(s, "finish"));
        for (const Json& t : record["turns"]) QVERIFY2(!qs(t["why"].get<std::string>()).contains(QStringLiteral("could not follow")), t.dump().c_str());

        const Json off = start("debate", ss(ref), 2);
        const Json reply = turn(off, offTopic);
        QVERIFY2(!followed(reply), reply.dump().c_str());
        QCOMPARE(reply["mood"], Json("confused"));
        const Json lost = post(sessionPath(off, "finish"));
        QCOMPARE(lost["turns"].size(), size_t(1));
        QCOMPARE(lost["turns"][0]["said"], Json(ss(offTopic)));
        QVERIFY(qs(lost["turns"][0]["why"].get<std::string>()).contains(QStringLiteral("could not follow")));
        QVERIFY(!lost["turns"][0]["better"].get<std::string>().empty());
        QVERIFY(lost["focus"] == lost["turns"][0]["why"]);
    }

    // The markers of a goal are heard in their elided forms too: « parce qu'il » gives a
    // reason as « parce que » does, « puisqu'on » as « puisque ».
    void elidedMarkersReachTheirGoal() {
        use(Json::object());
        for (const char* line : {"Parce qu'il y a trop de voitures dans le quartier.", "Puisqu'on a besoin d'arbres, gardons le parc."}) {
            const Json s = start("debate", "debate-stationnement", 2);
            const Json reply = turn(s, QString::fromUtf8(line));
            QVERIFY2(reply["goals_done"][1] == Json(true), reply.dump().c_str());
        }
    }

    // A turn counts as spoken only for the voice the stand-in received before it: a typed
    // turn claiming seconds adds no time and shows nothing of speaking, and voice already
    // counted for one turn does not count again for the next.
    void spokenTimeIsTheVoiceReceived_data() {
        QTest::addColumn<double>("voiced");  // seconds of voice before the turn; 0 for none
        QTest::addColumn<double>("claimed");
        QTest::addColumn<qint64>("liveMs");
        QTest::newRow("typed, claiming") << 0.0 << 2.0 << qint64(0);
        QTest::newRow("said") << 2.5 << 2.0 << qint64(2000);
        QTest::newRow("less voice than claimed") << 1.0 << 3.0 << qint64(1000);
    }
    void spokenTimeIsTheVoiceReceived() {
        QFETCH(double, voiced);
        QFETCH(double, claimed);
        QFETCH(qint64, liveMs);
        use(Json::object());
        const Json s = start("scene", "cafe", 1);
        if (voiced > 0) voice(voiced);
        typedClaiming(s, QStringLiteral("Bonjour !"), claimed);
        typedClaiming(s, QStringLiteral("Un café, s'il vous plaît."), claimed);  // no voice since the last turn
        const Json record = post(sessionPath(s, "finish"));
        QCOMPARE(record["live_ms"].get<qint64>(), liveMs);
        // The journal's talk shows speaking only when a turn was heard.
        const Json journal = harness::run(Api::I().get(QStringLiteral("/api/progress")));
        const bool speaking = journal["readiness"]["areas"].contains("speaking");
        QCOMPARE(speaking, voiced > 0);
    }

    void rewardOnceAndTownProgress() {
        use(Json::object());
        auto town = [] { return harness::run(Api::I().get(QStringLiteral("/api/town"))); };
        Json t = town();
        QCOMPARE(t["town"], Json("Parlemontier"));
        QCOMPARE(t["open"], Json(1));
        QCOMPARE(t["unlock_hint"], Json("Finish 3 more places in Le Centre to open Le Marché."));
        QCOMPARE(t["districts"].size(), size_t(4));
        QCOMPARE(t["districts"][0]["open"], Json(true));
        QCOMPARE(t["districts"][1]["open"], Json(false));
        QCOMPARE(t["districts"][3]["soon"], Json(true));
        QVERIFY(t["districts"][3]["places"].empty());
        for (const Json& p : t["districts"][0]["places"]) {
            QCOMPARE(p["image"], Json("/img/places/" + p["id"].get<std::string>() + ".png"));  // drawn by the stand-in
            QCOMPARE(p["levels"].size(), size_t(3));
            for (const Json& l : p["levels"]) {
                QCOMPARE(l["goals"].size(), size_t(4));
                QVERIFY(!l["twist"].get<std::string>().empty());
            }
        }

        // The bakery fully done: a reward the first time only; times and best goals kept.
        auto finishAll = [&](const char* place, bool all) {
            const Json s = start("scene", place, 1);
            for (int i = 0; i < (all ? 4 : 1); ++i) {
                const Json ideas = post(sessionPath(s, "suggest"));
                turn(s, qs(ideas["options"][0]["fr"].get<std::string>()));
            }
            return post(sessionPath(s, "finish"));
        };
        const Json first = finishAll("boulangerie", true);
        QCOMPARE(first["reward"], Json("A basket of warm croissants for your kitchen"));
        QVERIFY(!finishAll("boulangerie", true).contains("reward"));
        finishAll("boulangerie", false);
        t = town();
        QCOMPARE(t["districts"][0]["places"][0]["times"], Json(3));
        QCOMPARE(t["districts"][0]["places"][0]["best_goals"], Json(4));
        QCOMPARE(t["unlock_hint"], Json("Finish 2 more places in Le Centre to open Le Marché."));
        finishAll("cafe", false);
        QCOMPARE(town()["unlock_hint"], Json("Finish 1 more place in Le Centre to open Le Marché."));
        finishAll("pharmacie", false);
        t = town();
        QCOMPARE(t["open"], Json(2));
        QCOMPARE(t["districts"][1]["open"], Json(true));
        QCOMPARE(t["districts"][2]["open"], Json(false));
        QCOMPARE(t["unlock_hint"], Json("Finish 3 more places in Le Marché to open La Gare."));
        // A tutor call counts for no place.
        const Json tutor = start("tutor", nullptr, 2);
        post(sessionPath(tutor, "finish"));
        QCOMPARE(town()["open"], Json(2));
        // The map picture is served.
        const auto map = server_.call(QStringLiteral("GET"), QStringLiteral("/img/town_map.jpg"));
        QCOMPARE(map.status, 200);
        QVERIFY(map.body.startsWith("\xFF\xD8"));
    }
};

PM_TEST_MAIN(TestTalkServer)
#include "tst_talk_server.moc"
