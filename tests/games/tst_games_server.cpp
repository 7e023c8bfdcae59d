// The stand-in's games: the hub's list with plays and best scores, each game's content
// (real French, whole and consistent, glossed where the games show glosses), each play
// serving the next selection in turn, and each game played once through its widgets from
// the hub.

#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/activity/quiz_steps.h"
#include "app/screens/games/games.h"
#include "app/screens/games/builder/builder.h"
#include "app/screens/games/dictation/dictation.h"
#include "app/screens/games/gender/gender.h"
#include "app/screens/games/listening/listening.h"
#include "app/screens/games/play_timer.h"
#include "app/screens/games/reading/reading.h"
#include "app/screens/games/sniper/sniper.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/effects.h"
#include "tests/games/game_driver.h"

#include <QLineEdit>
#include <QPointer>

#include <set>
#include <vector>

using namespace kit;

using namespace gametest;

class TestGamesServer : public QObject {
    Q_OBJECT
    TestServer server_;
    Fakes fakes_;
    std::unique_ptr<Navigator> nav_;
    QPointer<GamesScreen> hub_;

    // Sends an authenticated GET to the test server with the session's current token and returns
    // only the reply's JSON body, leaving the reply object to be destroyed at the end of the call.
    Json get(const QString& path) {
        const QString token = *Api::I().token();
        auto a = server_.call(QStringLiteral("GET"), path, nullptr, token);
        return a.json;
    }
    // One list of a reply, by value: a range-for over get(path)[key] would run over a
    // reference into a reply destroyed before the loop's first turn.
    Json listOf(const QString& path, const char* key) { return get(path)[key]; }
    // Finds the entry whose "id" equals the given id in a reply's "games" array and returns a copy
    // of it; with no match it returns a null Json, so later lookups on the result compare against
    // nothing rather than a game.
    Json gameOf(const Json& list, const std::string& id) {
        for (const Json& g : list["games"])
            if (g["id"] == id) return g;
        return nullptr;
    }
    // Opens a game from the hub's list and waits for its content.
    GameFrame* openFromHub(const QString& id) {
        // A fresh hub is built for each opening; hub_ is a QPointer, so it goes null once the
        // navigator that shows the hub is destroyed in cleanup().
        hub_ = new GamesScreen;
        nav_ = show(hub_, {420, 900});
        // The hub fetches its list on its own, and its game tiles exist only after that list
        // arrives, so tapping before this wait would find nothing to press.
        if (!QTest::qWaitFor([&] { return hub_->games().has_value(); }, 5000)) return nullptr;
        // Taps the first visible Pressable whose "gameId" property matches; hidden copies of a
        // tile are passed over, and the loop stops after one tap so a game is never opened twice.
        for (QWidget* c : hub_->findChildren<QWidget*>())
            if (c->property("gameId") == id && qobject_cast<Pressable*>(c) && c->isVisible()) {
                static_cast<Pressable*>(c)->tap();
                break;
            }
        // The top of the stack is read straight after the tap, so the tap has to push the game's
        // page before it returns.
        auto* frame = qobject_cast<GameFrame*>(nav_->top());
        // The listening game's page is not itself a GameFrame but holds one, so its frame is taken
        // instead.
        if (auto* radio = qobject_cast<ListeningGame*>(nav_->top())) frame = radio->frame();
        // Returns null when no frame was pushed or its content did not arrive within 5 s; callers
        // check this with QVERIFY before using the frame.
        if (!frame || !QTest::qWaitFor([&] { return frame->body() != nullptr; }, 5000)) return nullptr;
        return frame;
    }
    // Leaves the result page with "Done" and waits for the hub to show the new plays.
    void doneAndBackToHub(const std::string& id, qint64 score) {
        // Exactly one result must reach the server for this game: a second post would leave the
        // size at 2 and fail the wait.
        QVERIFY(QTest::qWaitFor([&] { return posted(server_, id).size() == 1; }, 5000));
        QCOMPARE(posted(server_, id).front(), score);
        auto* result = shown<GameResult>(nav_->top());
        QVERIFY(result);
        // "Done" is tapped only after the result page has its XP, so the tap is not sent to a page
        // still waiting for its reply.
        QVERIFY(QTest::qWaitFor([&] { return result->xp().has_value(); }, 5000));
        QVERIFY(tap(result, "resultDone"));
        // The hub counts as back only once its reloaded list shows this game with one play and a
        // best equal to the posted score; for a game not yet listed, the check keeps returning
        // false until the 5 s run out.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (!hub_ || !hub_->games()) return false;
                for (const Json& g : *hub_->games())
                    if (g.value("id", std::string()) == id) return g.value("plays", 0) == 1 && g.value("best", 0) == score;
                return false;
            },
            5000));
    }

private slots:
    // One server serves every test in the class; only the session is renewed per test.
    void initTestCase() { QVERIFY(server_.start()); }
    // Each test gets its own session, which the later checks of zero plays, and of exactly one
    // play after a single game, depend on.
    void init() { fakes_ = startSession(server_); }
    // Destroying the navigator closes the shown pages between tests, and with them the hub that
    // hub_ watches.
    void cleanup() { nav_.reset(); }

    void listHasElevenGamesWithPlays() {
        const Json list = get(QStringLiteral("/api/games"));
        QCOMPARE(list["games"].size(), size_t(11));
        std::set<std::string> ids;
        for (const Json& g : list["games"]) {
            ids.insert(g["id"].get<std::string>());
            // The key's name is the failure message, so a failing check names the empty field.
            for (const char* key : {"title", "blurb", "emoji", "skill"}) QVERIFY2(!g.value(key, std::string()).empty(), key);
            QCOMPARE(g["plays"], Json(0));
            // Only "detective" and "debate" are marked live; every other game must carry false.
            QCOMPARE(g["live"], Json(g["id"] == "detective" || g["id"] == "debate"));
        }
        QCOMPARE(ids, (std::set<std::string>{"taxi", "detective", "sniper", "runner", "debate", "newsroom", "gender", "reading", "listening", "builder", "dictation"}));
        const QString token = *Api::I().token();
        // Three scores are posted out of order: plays counts all three, and best is their maximum,
        // 90, not the last one posted, 70.
        for (int score : {40, 90, 70}) server_.call(QStringLiteral("POST"), QStringLiteral("/api/games/result"), Json{{"game", "gender"}, {"score", score}}, token);
        const Json after = gameOf(get(QStringLiteral("/api/games")), "gender");
        QCOMPARE(after["plays"], Json(3));
        QCOMPARE(after["best"], Json(90));
    }

    void sniperContent() {
        std::set<std::string> focus, pairs;
        for (int play = 0; play < 4; ++play) {
            // Four plays of 8 rounds give 32 rounds in all, which is enough to reach the whole
            // spread of focuses and pairs checked below.
            const Json rounds = get(QStringLiteral("/api/games/sniper"))["rounds"];
            QCOMPARE(rounds.size(), size_t(8));
            for (const Json& r : rounds) {
                for (const char* key : {"a", "b", "meaning_a", "meaning_b", "said", "focus"}) QVERIFY2(!r.value(key, std::string()).empty(), key);
                const std::string answer = r["answer"].get<std::string>();
                QVERIFY(answer == "a" || answer == "b");
                // The word said aloud is whichever of "a" or "b" the answer names; with answer
                // "b", "said" must equal r["b"].
                QCOMPARE(r["said"], r[answer]);
                // Each focus key must map to a text the sniper game can show; an unknown key would
                // leave this empty.
                QVERIFY(!SniperPlay::focusText(qs(r["focus"].get<std::string>())).isEmpty());
                focus.insert(r["focus"].get<std::string>());
                pairs.insert(r["a"].get<std::string>() + "/" + r["b"].get<std::string>());
            }
        }
        QCOMPARE(focus.size(), size_t(5));
        QVERIFY(pairs.size() >= 15);
        QVERIFY(pairs.count("rue/roue") && pairs.count("vent/vin") && pairs.count("pré/près"));
    }

    // Each play brings the next notices; none repeats before all have been shown.
    void readingContentInTurn() {
        std::vector<std::string> titles;
        for (int play = 0; play < 2; ++play) {
            const Json items = get(QStringLiteral("/api/games/reading"))["items"];
            QCOMPARE(items.size(), size_t(4));
            for (const Json& n : items) {
                titles.push_back(n["title"].get<std::string>());
                QVERIFY(!n.value("text", std::string()).empty());
                const std::string level = n.value("level", std::string());
                QVERIFY(level == "A1" || level == "A2" || level == "B1");
                QVERIFY(n["questions"].size() >= 2 && n["questions"].size() <= 3);
                for (const Json& q : n["questions"]) {
                    QVERIFY(q["options"].size() >= 2);
                    QVERIFY(q["a"].get<size_t>() < q["options"].size());
                }
            }
        }
        // Two plays of 4 notices give 8 titles, and 8 distinct titles mean the second play brought
        // none of the first play's notices again.
        QCOMPARE(std::set<std::string>(titles.begin(), titles.end()).size(), size_t(8));
    }

    void genderContent() {
        std::set<std::string> all;
        for (int play = 0; play < 2; ++play)
            for (const Json& n : listOf(QStringLiteral("/api/games/gender"), "nouns")) {
                const std::string g = n["gender"].get<std::string>();
                QVERIFY(g == "m" || g == "f");
                QVERIFY(!n.value("en", std::string()).empty());
                all.insert(n["fr"].get<std::string>());
            }
        // Across two plays, at least 60 distinct nouns must appear, among them the vowel- and
        // h-initial nouns whose articles elide.
        QVERIFY(all.size() >= 60);
        for (const char* w : {"été", "école", "hôpital", "heure"}) QVERIFY2(all.count(w), w);
    }

    // The nouns come shuffled, so no order of the pool's can be followed (it alternates two
    // masculine and two feminine), and a round holds each noun once: the sprint starts its
    // list again only after the last, which a learner answering every 0.6 s does not reach.
    void genderDealtShuffled() {
        std::vector<std::string> first;
        for (int play = 0; play < 2; ++play) {
            const Json nouns = listOf(QStringLiteral("/api/games/gender"), "nouns");
            // The sprint lasts 45,000 ms, and a learner answering every 600 ms sees 75 nouns, so a
            // list of at least 75 means no noun comes round twice in one round.
            QVERIFY2(nouns.size() >= 45000 / 600, qPrintable(QString::number(nouns.size())));
            for (int phase = 0; phase < 4; ++phase) {
                size_t follows = 0;
                for (size_t i = 0; i < nouns.size(); ++i)
                    if (nouns[i]["gender"] == Json((i + phase) % 4 < 2 ? "m" : "f")) ++follows;
                // Under 85% of the nouns may fit a shift of the pattern; with 80 nouns, follows
                // must stay below 68.
                QVERIFY2(follows * 100 < nouns.size() * 85, qPrintable(QStringLiteral("%1 of %2 follow the pattern").arg(follows).arg(nouns.size())));
            }
            std::set<std::string> seen;
            std::vector<std::string> order;
            for (const Json& n : nouns) {
                QVERIFY2(seen.insert(n["fr"].get<std::string>()).second, n["fr"].get<std::string>().c_str());
                order.push_back(n["fr"].get<std::string>());
            }
            // The first play's order is kept so that the second play can be required to come in a
            // different order.
            if (play == 0) first = order;
            else QVERIFY(order != first);  // dealt anew
        }
    }

    void sniperFromTheHub() {
        GameFrame* frame = openFromHub(QStringLiteral("sniper"));
        QVERIFY(frame);
        auto* play = qobject_cast<SniperPlay*>(frame->body());
        QVERIFY(play);
        const Json rounds = (*frame->data())["rounds"];
        QCOMPARE(rounds.size(), size_t(8));
        // Six hits, two misses: 75.
        for (size_t i = 0; i < rounds.size(); ++i) {
            const std::string answer = rounds[i]["answer"].get<std::string>();
            // The first six rounds take the right card and the last two take the other one, so 6
            // of 8 right posts 75.
            const std::string pick = i < 6 ? answer : (answer == "a" ? "b" : "a");
            QVERIFY(tap(play, QStringLiteral("card.") + qs(pick)));
            // Firing the pause timer by hand moves on to the next round at once instead of waiting
            // out its delay.
            play->nextTimer()->fire();
        }
        doneAndBackToHub("sniper", 75);
    }

    void readingFromTheHub() {
        GameFrame* frame = openFromHub(QStringLiteral("reading"));
        QVERIFY(frame);
        auto* play = qobject_cast<ReadingPlay*>(frame->body());
        QVERIFY(play);
        int questions = 0;
        while (!play->isOver()) {
            // The item and question indices are read from the play on every turn, so the loop
            // follows wherever the play has moved after each "next".
            const Json& q = play->items()[size_t(play->at())]["questions"][size_t(play->question())];
            Quiz* quiz = play->quiz();
            QVERIFY(tap(quiz, QStringLiteral("quiz.option.%1").arg(q["a"].get<int>())));
            QVERIFY(tap(quiz, "quiz.next"));
            ++questions;
        }
        // Each question is answered exactly once, so the count must equal the play's total and all
        // right posts 100.
        QCOMPARE(questions, play->total());
        doneAndBackToHub("reading", 100);
    }

    void genderFromTheHub() {
        GameFrame* frame = openFromHub(QStringLiteral("gender"));
        QVERIFY(frame);
        auto* play = qobject_cast<GenderPlay*>(frame->body());
        QVERIFY(play);
        qint64 now = 5'000;
        // The play reads time only from this clock, so the sprint ends when the test moves now
        // forward, not when real time passes.
        play->setClock([&now] { return now; });
        QVERIFY(tap(play, "start"));
        // Four right, one wrong: 80.
        for (int i = 0; i < 5; ++i) {
            const QString g = str(play->current()["gender"]);
            // Only the third noun, i == 2, gets the opposite gender, so 4 of 5 right posts 80.
            play->answer(i == 2 ? (g == "m" ? "f" : "m") : g);
            play->nextTimer()->fire();
        }
        now += 45'000;
        // The end is noticed on a tick, so after the clock jump a tick is needed for the phase to
        // turn over.
        play->tick();
        QCOMPARE(play->phase(), GenderPlay::Phase::over);
        doneAndBackToHub("gender", 80);
    }

    void listeningContent() {
        for (const bool qc : {false, true}) {
            std::set<std::string> titles, kinds;
            for (int play = 0; play < 3; ++play) {
                // The Québec voice is asked for through the query parameter; each pass runs three
                // plays of 3 recordings.
                const Json items = get(qc ? QStringLiteral("/api/games/listening?voice=qc") : QStringLiteral("/api/games/listening"))["items"];
                QCOMPARE(items.size(), size_t(3));
                for (const Json& r : items) {
                    titles.insert(r["title"].get<std::string>());
                    kinds.insert(r["kind"].get<std::string>());
                    QVERIFY(r.value("script", std::string()).size() > 40);
                    QVERIFY(r["questions"].size() >= 1 && r["questions"].size() <= 3);
                    for (const Json& q : r["questions"]) QVERIFY(q["a"].get<size_t>() < q["options"].size());
                }
            }
            // Fewer distinct titles are required for the Québec voice: at least 4 against 6 for
            // the default voice.
            QVERIFY(titles.size() >= (qc ? 4u : 6u));
            if (!qc) {
                // All six kinds are required only of the default voice.
                for (const char* k : {"Weather", "Station", "Voicemail", "Shop", "News", "Ad"}) QVERIFY2(kinds.count(k), k);
            }
        }
        std::string qcScripts;
        for (int play = 0; play < 2; ++play)
            for (const Json& r : listOf(QStringLiteral("/api/games/listening?voice=qc"), "items")) qcScripts += r["script"].get<std::string>();
        // The Québec scripts of two plays, taken together, must contain each of these regional
        // words.
        for (const char* w : {"dépanneur", "fin de semaine", "magasiner", "courriel"}) QVERIFY2(qcScripts.find(w) != std::string::npos, w);
    }

    // Every text the noticeboard and the radio show with a gloss under it (the notice or
    // the recording's script, each question, each option) has an English gloss: a text the
    // stand-in knows no gloss for comes back as itself in brackets. The whole pool is
    // walked through the game's own route, play after play, until a play brings nothing new.
    void glossedGameTexts_data() {
        // Each row names the route, the field shown whole with its gloss, the least number of
        // distinct items, and one text paired with the gloss expected for it.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("whole");  // the item's text shown whole with its gloss
        QTest::addColumn<int>("pool");       // items there are at least
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("gloss");
        QTest::newRow("noticeboard") << QStringLiteral("/api/games/reading") << QStringLiteral("text") << 10 << QStringLiteral("Chez la gardienne")
                                     << QStringLiteral("With the caretaker");
        QTest::newRow("radio") << QStringLiteral("/api/games/listening") << QStringLiteral("script") << 7 << QStringLiteral("Des orages")
                               << QStringLiteral("Thunderstorms");
        QTest::newRow("radio, Québec voice") << QStringLiteral("/api/games/listening?voice=qc") << QStringLiteral("script") << 5 << QStringLiteral("Par texto")
                                             << QStringLiteral("By text message");
    }
    void glossedGameTexts() {
        QFETCH(QString, path);
        QFETCH(QString, whole);
        QFETCH(int, pool);
        QFETCH(QString, sample);
        QFETCH(QString, gloss);
        std::set<std::string> seen;
        QStringList texts;
        // Plays run until one brings no item not seen before, with 50 as the limit; items count as
        // the same only when their whole JSON dump matches.
        for (int play = 0; play < 50; ++play) {
            bool fresh = false;
            for (const Json& item : listOf(path, "items")) {
                if (!seen.insert(item.dump()).second) continue;
                fresh = true;
                texts << str(field(item, ss(whole)));
                // Questions and options are taken through quizConfig, the same conversion the quiz
                // uses, so the glossed texts are exactly the ones shown on screen.
                for (const Json& q : asMaps(field(item, "questions"))) {
                    const Quiz::Config config = quizConfig(q);
                    texts << config.question << config.options;
                }
            }
            if (!fresh) break;
        }
        QVERIFY(int(seen.size()) >= pool);
        // Duplicates are dropped before the request, because glosses are matched to texts by
        // position.
        texts.removeDuplicates();
        QVERIFY(texts.contains(sample));
        Json body = Json::object();
        body["texts"] = Json::array();
        for (const QString& t : texts) body["texts"].push_back(ss(t));
        const Json meanings = server_.call(QStringLiteral("POST"), QStringLiteral("/api/meaning"), body, *Api::I().token()).json["meanings"];
        // One gloss must come back for each text sent; a shorter reply would make the index
        // lookups below go past its end.
        QCOMPARE(meanings.size(), size_t(texts.size()));
        QStringList missing;
        QString sampleGloss;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString got = str(meanings[size_t(i)]);
            // A text counts as unglossed when it is blank, when its gloss is empty, or when the
            // gloss is the text itself, bare or in brackets.
            if (texts[i].trimmed().isEmpty() || got.isEmpty() || got == texts[i] || got == QLatin1Char('(') + texts[i] + QLatin1Char(')')) missing << texts[i];
            if (texts[i] == sample) sampleGloss = got;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no gloss for: ") + missing.join(QStringLiteral(" | "))));
        // The regional and everyday words are glossed by what they mean.
        QCOMPARE(sampleGloss, gloss);
    }

    void dictationContent() {
        std::string all;
        std::set<std::string> seen;
        for (int play = 0; play < 3; ++play)
            for (const Json& i : listOf(QStringLiteral("/api/games/dictation"), "items")) {
                QVERIFY(!i.value("meaning", std::string()).empty());
                seen.insert(i["fr"].get<std::string>());
                all += i["fr"].get<std::string>() + " ";
            }
        // Three plays must reach at least 12 distinct sentences, and together they must hold every
        // listed spelling, from accents and œ to the typographic apostrophe.
        QVERIFY(seen.size() >= 12);
        for (const char* rule : {"Où", "à", "ç", "œ", "’", "Est-ce que", "Aujourd’hui"}) QVERIFY2(all.find(rule) != std::string::npos, rule);
    }

    void builderContent() {
        std::set<std::string> seen;
        bool repeated = false;
        for (int play = 0; play < 3; ++play)
            for (const Json& i : listOf(QStringLiteral("/api/games/builder"), "items")) {
                // The sentence is split with the game's own split, so the 2-to-8 bound applies to
                // the tiles the player actually gets.
                QStringList words = BuilderPlay::split(qs(i["fr"].get<std::string>()));
                QVERIFY(words.size() >= 2 && words.size() <= 8);
                QVERIFY(!i.value("meaning", std::string()).empty());
                seen.insert(i["fr"].get<std::string>());
                repeated = repeated || words.removeDuplicates() > 0;
            }
        QVERIFY(seen.size() >= 12);
        // At least one sentence must repeat a word, so that placing tiles by text has to tell
        // identical tiles apart.
        QVERIFY(repeated);
    }

    void listeningFromTheHub() {
        GameFrame* frame = openFromHub(QStringLiteral("listening"));
        QVERIFY(frame);
        auto* play = qobject_cast<ListeningPlay*>(frame->body());
        QVERIFY(play);
        // The fake speech ends 10 ms after it starts, so each recording finishes and its quiz
        // appears within the 2 s wait.
        fakes_.speech->finishAfterMs = 10;
        while (!play->isOver()) {
            play->playButton()->tap();
            QVERIFY(QTest::qWaitFor([&] { return play->quiz() != nullptr; }, 2000));
            // The questions of one recording are answered until its review shows, then
            // "nextRecording" moves on to the next one.
            while (!play->inReview()) {
                const Json& q = play->items()[size_t(play->at())]["questions"][size_t(play->question())];
                Quiz* quiz = play->quiz();
                QVERIFY(tap(quiz, QStringLiteral("quiz.option.%1").arg(q["a"].get<int>())));
                QVERIFY(tap(quiz, "quiz.next"));
            }
            QVERIFY(tap(play, "nextRecording"));
        }
        doneAndBackToHub("listening", 100);
    }

    // Six sentences, the first without its accents: 5.5 of 6 posts 92.
    void dictationFromTheHub() {
        GameFrame* frame = openFromHub(QStringLiteral("dictation"));
        QVERIFY(frame);
        auto* play = qobject_cast<DictationPlay*>(frame->body());
        QVERIFY(play);
        const Json items = (*frame->data())["items"];
        QCOMPARE(items.size(), size_t(6));
        for (size_t i = 0; i < items.size(); ++i) {
            const QString fr = qs(items[i]["fr"].get<std::string>());
            // The first sentence is typed without its accents and counts half, so 5.5 of 6 is
            // 91.7, which posts as 92.
            play->answerField()->setText(i == 0 ? DictationPlay::bare(fr) : fr);
            // The main button is tapped twice: the first tap checks the answer and brings up the
            // verdict, the second moves on.
            play->mainButton()->tap();
            QVERIFY(play->verdict());
            play->mainButton()->tap();
        }
        // A fresh session's first dictation play must begin with this sentence.
        QCOMPARE(items[0]["fr"], Json("Où est la gare ?"));  // the first play starts at the first sentence
        doneAndBackToHub("dictation", 92);
    }

    // Five sentences, the second right only at its second check: 4 of 5 posts 80.
    void builderFromTheHub() {
        GameFrame* frame = openFromHub(QStringLiteral("builder"));
        QVERIFY(frame);
        auto* play = qobject_cast<BuilderPlay*>(frame->body());
        QVERIFY(play);
        const Json items = (*frame->data())["items"];
        QCOMPARE(items.size(), size_t(5));
        // Tiles are placed by text in the given order; the indices already used are skipped, so a
        // word that appears twice takes two different tiles.
        auto placeInOrder = [&](const QStringList& words) {
            QList<int> used;
            for (const QString& w : words)
                for (int k = 0; k < play->bank().size(); ++k)
                    if (play->bank()[k] == w && !used.contains(k)) {
                        used << k;
                        play->place(k);
                        break;
                    }
        };
        for (size_t i = 0; i < items.size(); ++i) {
            QStringList target = BuilderPlay::split(qs(items[i]["fr"].get<std::string>()));
            // The second sentence is first built backwards, checked as wrong and then cleared tile
            // by tile, so it is right only at its second check and counts as missed: 4 of 5 posts
            // 80.
            if (i == 1) {
                QStringList reversed(target.rbegin(), target.rend());
                placeInOrder(reversed);
                play->check();
                QCOMPARE(play->state(), BuilderPlay::St::wrong);
                while (!play->picked().isEmpty()) play->takeBack(play->picked()[0]);
            }
            placeInOrder(target);
            // The first tap checks the placed words and the second moves on to the next sentence.
            play->mainButton()->tap();
            QCOMPARE(play->state(), BuilderPlay::St::right);
            play->mainButton()->tap();
        }
        doneAndBackToHub("builder", 80);
    }
};

PM_TEST_MAIN(TestGamesServer)
#include "tst_games_server.moc"
