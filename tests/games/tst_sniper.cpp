// The sound sniper through its widgets, with a fake speech engine: scoring and the
// result, one pick per round, replays, stale plays, closing early and no rounds.

#include "app/screens/games/play_timer.h"
#include "app/screens/games/sniper/sniper.h"
#include "app/ui/kit/effects.h"
#include "tests/games/game_driver.h"

#include <QPointer>

using namespace kit;

using namespace gametest;

namespace {

// A round between vent and vin. "said" is vent only for answer "a"; any other answer, such as "c"
// or "A", says vin.
Json round(const std::string& answer, const std::string& focus = "nasal") {
    Json r = Json::object();
    r["a"] = "vent";
    r["b"] = "vin";
    r["meaning_a"] = "wind";
    r["meaning_b"] = "wine";
    r["answer"] = answer;
    r["said"] = answer == "a" ? "vent" : "vin";
    r["focus"] = focus;
    return r;
}

// One round per answer, all with the nasal focus.
std::vector<Json> rounds(const std::vector<std::string>& answers) {
    std::vector<Json> out;
    for (const auto& a : answers) out.push_back(round(a));
    return out;
}

}  // namespace

// Drives SniperPlay with a fake speech engine; the server starts once, init opens a fresh session
// and fakes for each test, and cleanup drops the page.
class TestSniper : public QObject {
    Q_OBJECT
    TestServer server_;
    Fakes fakes_;
    std::unique_ptr<Navigator> nav_;
    QPointer<SniperPlay> play_;

    // Wraps the play in a plain page for the navigator; the callback is a no-op.
    SniperPlay* open(std::vector<Json> r) {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        play_ = new SniperPlay(std::move(r), [] {});
        l->addWidget(play_);
        nav_ = show(page);
        return play_;
    }
    // The sound of the round starts after its pause; the fake voice ends it on cue.
    void hearAndEnd() {
        // Fires the pause timer by hand instead of waiting kHearMs, then ends the fake speech and
        // waits for the play to stop.
        QVERIFY(play_->hearTimer()->pending());
        QCOMPARE(play_->hearTimer()->interval(), SniperPlay::kHearMs);
        play_->hearTimer()->fire();
        QVERIFY(QTest::qWaitFor([&] { return fakes_.speech->isSpeaking(); }, 2000));
        fakes_.speech->finish();
        QVERIFY(QTest::qWaitFor([&] { return !play_->isPlaying(); }, 2000));
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { fakes_ = startSession(server_); }
    void cleanup() { nav_.reset(); }

    void scoring_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("emoji");
        // Rounds one and two are hit and round three missed: 2 of 3 is 66.7, posted as 67.
        QTest::newRow("two of three") << QStringList{"a", "b", "a"} << QStringList{"a", "b", "b"} << 67 << "2 of 3"
                                      << "👏";
        QTest::newRow("all hit") << QStringList{"b", "a", "b"} << QStringList{"b", "a", "b"} << 100 << "3 of 3"
                                 << "🎯";
        QTest::newRow("none") << QStringList{"a", "a"} << QStringList{"b", "b"} << 0 << "0 of 2"
                              << "🌱";
        // "c" and "A" match neither card, so both picks miss; comparison is case-sensitive.
        QTest::newRow("answer neither a nor b") << QStringList{"c", "A"} << QStringList{"a", "b"} << 0 << "0 of 2"
                                                << "🌱";
    }
    void scoring() {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, picks);
        QFETCH(int, score);
        QFETCH(QString, row);
        QFETCH(QString, emoji);
        std::vector<std::string> a;
        for (const QString& s : answers) a.push_back(s.toStdString());
        open(rounds(a));
        for (int i = 0; i < picks.size(); ++i) {
            QCOMPARE(chipText(play_, "roundChip"), QStringLiteral("Round %1 of %2").arg(i + 1).arg(picks.size()));
            hearAndEnd();
            QCOMPARE(fakes_.speech->spoken.last(), answers[i] == "a" ? QStringLiteral("vent") : QStringLiteral("vin"));
            QCOMPARE(play_->statusText(), QStringLiteral("Which one did you hear?"));
            QVERIFY(tap(play_, QStringLiteral("card.") + picks[i]));
            const bool hit = picks[i] == answers[i];
            // The verdict holds longer or shorter depending on hit or miss; the test reads the
            // interval rather than waiting.
            QCOMPARE(play_->nextTimer()->interval(), hit ? SniperPlay::kHitMs : SniperPlay::kMissMs);
            const QString said = answers[i] == "a" ? QStringLiteral("vent") : QStringLiteral("vin");
            QCOMPARE(play_->statusText(), hit ? QStringLiteral("Touché ! Good ear.") : QStringLiteral("It was « %1 »").arg(said));
            // No card turns green for an answer that is neither side.
            const bool valid = answers[i] == "a" || answers[i] == "b";
            for (const char* side : {"a", "b"}) {
                // Each card's look comes from its "look" property; for an answer that is neither
                // side, the picked card shows wrong and the other faded.
                const QString look = shown(play_, QStringLiteral("card.") + side)->property("look").toString();
                if (valid && answers[i] == side) QCOMPARE(look, QStringLiteral("right"));
                else if (picks[i] == side) QCOMPARE(look, QStringLiteral("wrong"));
                else QCOMPARE(look, QStringLiteral("faded"));
            }
            // Fires the verdict's timer by hand to move to the next round.
            play_->nextTimer()->fire();
        }
        QVERIFY(play_->isOver());
        QVERIFY(QTest::qWaitFor([&] { return posted(server_, "sniper").size() == 1; }, 5000));
        QCOMPARE(posted(server_, "sniper").front(), qint64(score));
        QCOMPARE(rowValue(play_, QStringLiteral("🎯  Hits")), row);
        QCOMPARE(resultEmoji(play_), emoji);
    }

    // Hints, the streak chip from two hits on and gone after a miss.
    void hintsAndStreak() {
        // Four rounds all answered "a" with different focuses; "unknown" has no hint text.
        std::vector<Json> r = {round("a", "u_ou"), round("a", "r"), round("a", "unknown"), round("a", "e_eh")};
        open(r);
        QCOMPARE(play_->hintText(), QStringLiteral("Tap 🔊 to hear it again"));
        const QStringList hints = {"Sound to notice: u or ou", "Sound to notice: The French r", "", "Sound to notice: é or è"};
        const QStringList picks = {"a", "a", "a", "b"};
        const QList<bool> streakShown = {false, true, true, false};
        // Cards are tapped without hearing the round first, so a pick is taken while the sound is
        // still in its pause.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(tap(play_, QStringLiteral("card.") + picks[i]));
            QCOMPARE(play_->hintText(), hints[i]);
            QCOMPARE(shown(play_, "streakChip") != nullptr, streakShown[i]);
            if (streakShown[i]) QCOMPARE(chipText(play_, "streakChip"), QStringLiteral("🔥 %1 in a row").arg(i + 1));
            // Hits go 1, 2, 3 and stay at 3 after the miss in round four.
            QCOMPARE(chipText(play_, "hitsChip"), QStringLiteral("🎯 %1").arg(i < 3 ? i + 1 : 3));
            play_->nextTimer()->fire();
        }
    }

    void secondPickAndReplayChangeNothing() {
        open(rounds({"a", "b"}));
        hearAndEnd();
        QVERIFY(tap(play_, "card.a"));
        // tap returns false for a card that ignores taps; calling pick directly afterwards also
        // leaves the first pick and the hits as they were.
        QVERIFY(!tap(play_, "card.b"));  // both cards ignore taps now
        play_->pick(QStringLiteral("b"));
        QCOMPARE(*play_->picked(), QStringLiteral("a"));
        QCOMPARE(play_->hits(), 1);
        // A replay during the verdict plays the sound again and changes nothing else.
        const int spoken = int(fakes_.speech->spoken.size());
        QVERIFY(tap(play_, "hear"));
        QVERIFY(QTest::qWaitFor([&] { return fakes_.speech->spoken.size() == spoken + 1; }, 2000));
        QCOMPARE(play_->hits(), 1);
        QCOMPARE(play_->at(), 0);
        // The replay leaves the verdict's timer running, so the round still moves on when it
        // fires.
        QVERIFY(play_->nextTimer()->pending());
        fakes_.speech->finish();
        play_->nextTimer()->fire();
        QCOMPARE(play_->at(), 1);
        QVERIFY(!play_->picked());
    }

    // An older play that ends after a newer one started leaves the newer one playing.
    void stalePlayDoesNotEndNewer() {
        open(rounds({"a"}));
        play_->hearTimer()->fire();
        QVERIFY(QTest::qWaitFor([&] { return fakes_.speech->isSpeaking(); }, 2000));
        // The first play takes token 1; the replay below takes 2.
        QCOMPARE(play_->playToken(), 1);
        // Stopping the first sound ends its wait while the second is speaking; the 50 ms below
        // gives that stale end time to arrive.
        play_->hear();  // stops the first sound, which ends its wait
        QVERIFY(QTest::qWaitFor([&] { return fakes_.speech->spoken.size() == 2 && fakes_.speech->isSpeaking(); }, 2000));
        QTest::qWait(50);
        QVERIFY(play_->isPlaying());
        QCOMPARE(play_->playToken(), 2);
        fakes_.speech->finish();
        QVERIFY(QTest::qWaitFor([&] { return !play_->isPlaying(); }, 2000));
    }

    void closingEarlySpeaksNothing() {
        open(rounds({"a", "b"}));
        QVERIFY(play_->hearTimer()->pending());
        QPointer<PlayTimer> timer = play_->hearTimer();
        // Deleting the page within the pause deletes the play and its timer with it.
        nav_.reset();  // the page goes within the pause
        QVERIFY(!play_);
        QVERIFY(!timer);
        // Waits a tenth of the pause and checks nothing was spoken.
        QTest::qWait(SniperPlay::kHearMs / 10);
        QVERIFY(fakes_.speech->spoken.isEmpty());
    }

    // A sound still in its pause when a page or a sheet opens over the game waits: it
    // plays once the game is seen again, not over what was opened.
    void pendingSoundWaitsUnderWhatOpened_data() {
        QTest::addColumn<bool>("sheet");
        QTest::newRow("page") << false;
        QTest::newRow("sheet") << true;
    }
    void pendingSoundWaitsUnderWhatOpened() {
        QFETCH(bool, sheet);
        open(rounds({"a", "b"}));
        QVERIFY(play_->hearTimer()->pending());
        auto* over = new QWidget;
        over->setMinimumHeight(200);
        // Opens a sheet or pushes a page over the game; the returned value is not used.
        [[maybe_unused]] auto opened = sheet ? nav_->sheet(over) : nav_->push(over);
        QVERIFY(play_->covered());
        // Firing while covered holds the sound instead of speaking it.
        play_->hearTimer()->fire();
        QTest::qWait(100);
        QVERIFY(fakes_.speech->spoken.isEmpty());
        QVERIFY(!play_->isPlaying());
        QVERIFY(play_->soundHeld());
        // Closing what was opened uncovers the game and releases the hold; the round then plays
        // normally through hearAndEnd.
        QVERIFY(nav_->pop());
        QVERIFY(!play_->covered());
        QVERIFY(!play_->soundHeld());
        hearAndEnd();
        QCOMPARE(fakes_.speech->spoken, QStringList{"vent"});
    }

    // Nothing was played: a note, and no result is posted.
    void noRoundsShowNoteAndPostNothing() {
        // With no rounds there is no result widget, nothing is posted and nothing is spoken.
        open({});
        auto* note = shown<GmNote>(play_);
        QVERIFY(note);
        QCOMPARE(note->text(), SniperPlay::kNoRounds);
        QVERIFY(!play_->findChild<GameResult*>());
        QTest::qWait(300);
        QVERIFY(posted(server_, "sniper").empty());
        QVERIFY(fakes_.speech->spoken.isEmpty());
    }

    // A round without audio is spoken by the French voice, with the word that was said.
    void roundWithoutAudioIsSpoken() {
        Json r = round("b");
        // "audio" is a number, not a path; the round is still spoken with its said word.
        r["audio"] = 5;
        open({r});
        hearAndEnd();
        QCOMPARE(fakes_.speech->spoken, QStringList{"vin"});
    }
};

PM_TEST_MAIN(TestSniper)
#include "tst_sniper.moc"
