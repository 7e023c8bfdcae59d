// The Town tab: the header and the district notes as tables, the start level, the place
// sheet's levels and visits, the pills, loads that merge, overtake and fail, the reload
// after a conversation, and what "Walk in →" sends.

#include "app/base/api.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/frame/shell.h"
#include "app/screens/town/place_sheet.h"
#include "app/screens/town/town.h"
#include "app/screens/town/town_parts.h"
#include "app/session/state.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace kit;

using screentest::shown;
using screentest::shownText;

namespace {

// Parses each inline JSON text anew at each call, so every caller gets its own value that it may
// edit before serving it, as mapShowsDistrictsAndPills does with the shared town.
Json j(const char* text) { return Json::parse(text); }

// Builds the fault description that server_.fault takes: a 200 answer whose body is the given
// town, used for the given number of requests. The tests pass -1 where the map is loaded again and
// again, and the default of 1 where each reload is given its own fault.
Json serve(const Json& town, int delayMs = 0, int times = 1) {
    Json f{{"status", 200}, {"body", town.dump()}, {"times", times}};
    // The delay key is added only when it is nonzero; loadsMergeOvertakeAndFailQuietly uses 600 ms
    // to make a slow load that a newer one overtakes.
    if (delayMs) f["delay_ms"] = delayMs;
    return f;
}

// The shared town has four districts and only Le Centre open ("open": 1), so the header reads
// "District 1 of 4 · Le Centre" with a bar of 1/4 = 0.25. Place 7 has a numeric id, 4 visits, best
// 3 goals and three levels; "cafe" has never been visited and has no levels, which makes "1 of 2
// visited". Le Marché and La Gare are locked with places, and Le Port is "soon" with none.
const char* kTown = R"({"town": "Parlemontier", "open": 1, "unlock_hint": "Finish 2 more places in Le Centre to open Le Marché.",
  "districts": [
    {"id": 1, "name": "Le Centre", "level": "A1", "open": true, "places": [
      {"id": 7, "title": "Fresh bread", "place": "La boulangerie", "character": "Madame Roux", "role": "baker", "emoji": "🥐",
       "image": null, "times": 4, "best_goals": 3, "levels": [
         {"level": 1, "twist": "Easy does it.", "goals": ["Greet her", "Ask for bread", "Ask the price", "Say goodbye"]},
         {"level": 2, "twist": "A rush.", "goals": ["A", "B", "C", "D"]},
         {"level": 3, "twist": "A cake.", "goals": ["E", "F", "G", "H"]}]},
      {"id": "cafe", "title": "Coffee", "place": "Le café", "character": "Karim", "role": "", "times": 0, "levels": []}]},
    {"id": 2, "name": "Le Marché", "level": "A2", "open": false, "places": [{"id": "x"}, {"id": "y"}]},
    {"id": 3, "name": "La Gare", "level": "B1", "open": false, "places": [{"id": "z"}]},
    {"id": 4, "name": "Le Port", "level": "B2", "open": false, "soon": true, "places": []}]})";

}  // namespace

class TestTown : public QObject {
    Q_OBJECT
    TestServer server_;

    // Returned as a unique_ptr so that resetting it destroys the screen;
    // loadsMergeOvertakeAndFailQuietly relies on this to check that no load follows a destroyed
    // screen.
    std::unique_ptr<Navigator> openTown(int width = 420) {
        auto nav = std::make_unique<Navigator>(new TownScreen);
        nav->resize(width, 880);
        nav->show();
        return nav;
    }
    // The cast holds only for navigators made by openTown, whose first screen is a TownScreen.
    static TownScreen* screenOf(Navigator* nav) { return static_cast<TownScreen*>(nav->first()); }
    // Counts the GET requests for the map in the server's log; callers clear the log first so that
    // earlier loads do not count.
    int townGets() { return int(server_.requests(QStringLiteral("/api/town"), QStringLiteral("GET")).size()); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    // Each test starts from a fresh guest session, with the fake speech service registered under
    // the platform's speech key before any conversation screen can open.
    void init() {
        server_.startGuestSession();
        harness::installFakes()->add(QString::fromLatin1(platform::kSpeech), new FakeSpeech);
    }
    // Faults are cleared after each test so that a town served with times -1 cannot answer the
    // next test's loads.
    void cleanup() { server_.clearFaults(); }

    // The rows pin how the district number is derived: a missing, zero or non-numeric "open" gives
    // 1, 9 is held at 4, and 2.9 is cut down to 2. The count "of 4" stays 4 whatever the districts
    // list holds, and the town name falls back to "Parlemontier".
    void header_data() {
        QTest::addColumn<QString>("town");
        QTest::addColumn<int>("district");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        // Mixes two district objects with a bare number, so the rows can show that the name is
        // found among the object entries only.
        const QString two = QStringLiteral(R"("districts": [{"name": "Le Centre"}, 5, {"name": "Le Marché"}])");
        QTest::newRow("open missing") << "{" + two + "}" << 1 << "District 1 of 4 · Le Centre"
                                      << "Parlemontier";
        QTest::newRow("open 0") << R"({"open": 0, )" + two + "}" << 1 << "District 1 of 4 · Le Centre"
                                << "Parlemontier";
        QTest::newRow("open 9") << R"({"open": 9, )" + two + "}" << 4 << "District 4 of 4"
                                << "Parlemontier";
        // Only two object entries exist, so district 3 has no name to append and the line ends at
        // the number.
        QTest::newRow("open 3 of two districts") << R"({"open": 3, )" + two + "}" << 3 << "District 3 of 4"
                                                 << "Parlemontier";
        // The second object entry is Le Marché, although the list's second element is the number
        // 5; the given "town" also replaces the default name.
        QTest::newRow("open 2 skips non-maps") << R"({"open": 2, "town": "Bourg", )" + two + "}" << 2 << "District 2 of 4 · Le Marché"
                                               << "Bourg";
        QTest::newRow("open as a text") << R"({"open": "soon"})" << 1 << "District 1 of 4"
                                        << "Parlemontier";
        QTest::newRow("open 2.9") << R"({"open": 2.9})" << 2 << "District 2 of 4"
                                  << "Parlemontier";
    }
    // All three static readers are checked against the same parsed town, so a row fixes the
    // district number, the header line and the name together.
    void header() {
        QFETCH(QString, town);
        QFETCH(int, district);
        QFETCH(QString, line);
        QFETCH(QString, name);
        const Json t = Json::parse(ss(town));
        QCOMPARE(TownScreen::district(t), district);
        QCOMPARE(TownScreen::headerLine(t), line);
        QCOMPARE(TownScreen::townName(t), name);
    }

    // The notes follow these rules: a boolean "soon" or an open district with no places reads
    // "Opening soon". The first district that is not open gets the town's unlock_hint. Any other
    // locked district gets its count of places.
    void districtNotes_data() {
        QTest::addColumn<QString>("district");
        QTest::addColumn<QString>("town");
        QTest::addColumn<QString>("note");
        // District 1 is open, 2 is the first locked one, and 3 is the second locked one, with two
        // places.
        const QString locked = QStringLiteral(R"({"unlock_hint": "Finish 2 more.", "districts": [{"id": 1, "open": true}, {"id": 2}, {"id": 3, "places": [{}, {}]}]})");
        QTest::newRow("soon, no places") << R"({"id": 4, "soon": true})" << locked << "Opening soon";
        // A "soon" given as text does not count; the district is not in the town and has no
        // places, so the count is 0.
        QTest::newRow("soon as a text is not soon") << R"({"id": 5, "soon": "true"})" << locked
                                                    << "0 places waiting for you. Finish the district before this one to open it.";
        QTest::newRow("first locked: the hint") << R"({"id": 2})" << locked << "Finish 2 more.";
        QTest::newRow("second locked: its count") << R"({"id": 3, "places": [{}, {}]})" << locked
                                                  << "2 places waiting for you. Finish the district before this one to open it.";
        // The district is matched against the town by the text of its id, so "2" finds the numeric
        // id 2 and gets the hint.
        QTest::newRow("found by text of a numeric id") << R"({"id": "2"})" << locked << "Finish 2 more.";
        // With no unlock_hint in the town, even the first locked district falls back to the count
        // text, which keeps "places" for a single place.
        QTest::newRow("no hint") << R"({"id": 2, "places": [{}]})"
                                 << R"({"districts": [{"id": 2}]})"
                                 << "1 places waiting for you. Finish the district before this one to open it.";
        QTest::newRow("open without places") << R"({"id": 1, "open": true})" << locked << "Opening soon";
        // A district without an id is matched to no district of the town, so it gets the count
        // text even though the town has a hint.
        QTest::newRow("without an id") << R"({"places": [{}]})"
                                       << R"({"unlock_hint": "H", "districts": [{"open": true}, {"id": 9}]})"
                                       << "1 places waiting for you. Finish the district before this one to open it.";
    }
    void districtNotes() {
        QFETCH(QString, district);
        QFETCH(QString, town);
        QFETCH(QString, note);
        QCOMPARE(TownScreen::districtNote(Json::parse(ss(district)), Json::parse(ss(town))), note);
    }

    // The rows fit times / 2 + 1 held at the number of levels: 0 and 1 give 1, 2 and 3 give 2, and
    // 4 and more give 3. A place with no levels starts at 1.
    void startLevel_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("level");
        const QString three = QStringLiteral(R"("levels": [{"level": 1}, {"level": 2}, {"level": 3}])");
        for (auto [times, level] : std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {10, 3}})
            QTest::addRow("times %d", times) << QStringLiteral(R"({"times": %1, %2})").arg(times).arg(three) << level;
        // A single level caps even 10 visits at level 1, and two levels cap them at 2.
        QTest::newRow("one level") << R"({"times": 10, "levels": [{"level": 1}]})" << 1;
        QTest::newRow("two levels, times 10") << R"({"times": 10, "levels": [{"level": 1}, {"level": 2}]})" << 2;
        QTest::newRow("no levels") << R"({"times": 10})" << 1;
        // A fractional count is cut down, so 2.9 visits start at level 2 like 2 visits do.
        QTest::newRow("times 2.9") << R"({"times": 2.9, )" + three + "}" << 2;
    }
    void startLevel() {
        QFETCH(QString, place);
        QFETCH(int, level);
        QCOMPARE(TownScreen::startLevel(Json::parse(ss(place))), level);
    }

    // Never visited gives an empty line, one visit reads "once", and "best: N of 4 goals" is added
    // only when best_goals is above zero. The 4 is there even for a place that lists no goals.
    void visitedLines_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("line");
        QTest::newRow("never") << R"({"times": 0, "best_goals": 3})"
                               << "";
        QTest::newRow("once") << R"({"times": 1, "best_goals": 0})"
                              << "You have been here once";
        QTest::newRow("5 times, best 3") << R"({"times": 5, "best_goals": 3})"
                                         << "You have been here 5 times · best: 3 of 4 goals";
        // A fractional count is cut down: 2.9 reads as 2 times.
        QTest::newRow("2.9 times") << R"({"times": 2.9})"
                                   << "You have been here 2 times";
    }
    void visitedLines() {
        QFETCH(QString, place);
        QFETCH(QString, line);
        QCOMPARE(TownScreen::visitedLine(Json::parse(ss(place))), line);
    }

    // The sheet takes a place and a start level. The selected value and walkInLevel are level
    // numbers, not segment indexes, and the segments are labelled by their level's number, so
    // levels 2 and 3 read "Medium" and "Hard".
    void placeSheetLevels() {
        // Levels 2 and 3 with a start of 1: level 2 shown, no segment selected, "Walk in →" gives 2.
        PlaceSheet sheet(j(R"({"title": "T", "levels": [{"level": 2, "twist": "Two", "goals": ["a"]}, {"level": 3, "twist": "Three", "goals": ["b"]}]})"), 1);
        sheet.resize(420, 700);
        sheet.show();
        QCOMPARE(shownText(&sheet, "place.twist"), QStringLiteral("Two"));
        QCOMPARE(sheet.walkInLevel(), 2);
        QCOMPARE(shown<Pressable>(&sheet, "place.level.0")->accessibleName(), QStringLiteral("Medium"));
        QCOMPARE(shown<Pressable>(&sheet, "place.level.1")->accessibleName(), QStringLiteral("Hard"));
        shown<Pressable>(&sheet, "place.level.1")->tap();
        QCOMPARE(sheet.selected(), 3);
        // The twist is retried rather than read at once, because the new text is not asserted to
        // be in place the moment the tap returns.
        QTRY_COMPARE(shownText(&sheet, "place.twist"), QStringLiteral("Three"));
        QCOMPARE(sheet.walkInLevel(), 3);
        // One level: no selector, its own number.
        PlaceSheet one(j(R"({"levels": [{"level": 2, "goals": ["a"]}]})"), 1);
        QVERIFY(!one.findChild<QWidget*>(QStringLiteral("place.levels")));
        QCOMPARE(one.walkInLevel(), 2);
        // No levels: no level part, the start level.
        PlaceSheet none(j(R"({"title": "T"})"), 1);
        // Without levels there is no level part at all, and walkInLevel falls back to the start
        // level passed in.
        QVERIFY(!none.findChild<QWidget*>(QStringLiteral("place.level")));
        QCOMPARE(none.walkInLevel(), 1);
        // Labels; a level without a number reads "Level 0" and selects 1.
        QCOMPARE(PlaceSheet::segmentLabel(1), QStringLiteral("Easy"));
        QCOMPARE(PlaceSheet::segmentLabel(4), QStringLiteral("Level 4"));
        // The start level 3 exists in the list, but tapping the first segment, which has no
        // number, selects 1.
        PlaceSheet odd(j(R"({"levels": [{"twist": "No number"}, {"level": 3}]})"), 3);
        QCOMPARE(odd.findChild<Pressable*>(QStringLiteral("place.level.0"))->accessibleName(), QStringLiteral("Level 0"));
        odd.findChild<Pressable*>(QStringLiteral("place.level.0"))->tap();
        QCOMPARE(odd.selected(), 1);
        // Goals read through the goal text rule, in the learner's language.
        App::I().setUser(Json{{"lang", "hi"}});
        PlaceSheet hindi(j(R"({"levels": [{"level": 1, "goals": [{"en": "Greet her", "hi": "नमस्ते कहें"}]}]})"), 1);
        QCOMPARE(hindi.findChild<PmText*>(QStringLiteral("place.goal"))->text(), QStringLiteral("नमस्ते कहें"));
        // The language is put back to English so that the later tests read the English texts.
        App::I().setUser(Json{{"lang", "en"}});
    }

    // Picking a level gives the twist and the goals their new texts in place: only the goal
    // rows the new level does not have go, and the focused segment keeps the focus.
    void aLevelPickKeepsTheSheet() {
        // The three levels have two goals, one goal and three goals, and only the first and third
        // have a twist, so each pick changes how many goal rows there are and whether the twist
        // panel shows.
        PlaceSheet sheet(j(R"({"title": "T", "levels": [{"level": 1, "twist": "One", "goals": ["a", "b"]},
            {"level": 2, "goals": ["c"]}, {"level": 3, "twist": "Three", "goals": ["d", "e", "f"]}]})"),
                         1);
        sheet.resize(420, 700);
        sheet.show();
        // An active window is needed so that keyboard focus is real, and checking that the tapped
        // segment keeps the focus means something.
        QApplication::setActiveWindow(&sheet);
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        struct Step {
            int segment;
            QString twist;  // "" when the panel is hidden
            QStringList goals;
            QStringList mayGo;
        };
        // Each step's mayGo lists the only goal row allowed to be destroyed, counted from the rows
        // left by the step before it: going from two goals to one may drop row 1, and from three
        // goals to two may drop row 2. The order of the steps therefore matters.
        const std::vector<Step> steps{
            {1, "", {"c"}, {"place.goalRow.1"}},
            {2, "Three", {"d", "e", "f"}, {}},
            {0, "One", {"a", "b"}, {"place.goalRow.2"}},
        };
        for (const Step& step : steps) {
            auto* seg = shown<Pressable>(&sheet, QStringLiteral("place.level.%1").arg(step.segment));
            const bool focused = keeps::focus(seg);
            // Every other widget of the sheet must survive the tap, and focus is checked only when
            // the segment could take it.
            const keeps::Report r = keeps::watch(&sheet, [&] { seg->tap(); }, {}, {.mayGo = step.mayGo, .checkFocus = focused});
            QVERIFY2(r.kept(), qPrintable(r.describe()));
            QCOMPARE(sheet.findChild<QWidget*>(QStringLiteral("place.twistPanel"))->isVisible(), !step.twist.isEmpty());
            if (!step.twist.isEmpty()) QCOMPARE(shownText(&sheet, "place.twist"), step.twist);
            QStringList goals;
            for (auto* g : sheet.findChildren<PmText*>(QStringLiteral("place.goal")))
                if (g->isVisible()) goals << g->text();
            QCOMPARE(goals, step.goals);
        }
    }

    void mapShowsDistrictsAndPills() {
        // Served with times -1, so the reloads below keep getting this town until the faults are
        // cleared.
        server_.fault(QStringLiteral("/api/town"), serve(j(kTown), 0, -1));
        auto nav = openTown();
        QTRY_VERIFY(screenOf(nav.get())->data().has_value());
        QCOMPARE(shown<PmText>(nav.get(), "town.line")->text(), QStringLiteral("District 1 of 4 · Le Centre"));
        // The bar shows the open district out of four: 1 / 4 = 0.25.
        QCOMPARE(shown<PmBar>(nav.get(), "town.bar")->value(), 0.25);
        auto* centre = shown(nav.get(), "town.district.1");
        QVERIFY(centre && centre->property("open").toBool());
        auto* pill = shown<town::Pill>(centre, "town.visited");
        // Place 7 has 4 visits and the café none, so one of the two places counts as visited; a
        // partly visited district gets the lilac background with violet ink.
        QCOMPARE(pill->text(), QStringLiteral("1 of 2 visited"));
        QCOMPARE(pill->background(), Pm::lilac);
        QCOMPARE(pill->ink(), Pm::violet);
        // The "done" pill carries the visit count and appears only on visited places, so the café
        // has none.
        QCOMPARE(shown<town::Pill>(shown(centre, "town.place.7"), "town.done")->text(), QStringLiteral("✓ done ×4"));
        QVERIFY(!shown(shown(centre, "town.place.cafe"), "town.done"));
        // Le Marché is the first locked district, so it shows the town's unlock_hint, while La
        // Gare's single place "z" gives the count text.
        QCOMPARE(shown<PmText>(shown(nav.get(), "town.district.2"), "town.note")->text(), QStringLiteral("Finish 2 more places in Le Centre to open Le Marché."));
        QCOMPARE(shown<PmText>(shown(nav.get(), "town.district.3"), "town.note")->text(),
                 QStringLiteral("1 places waiting for you. Finish the district before this one to open it."));
        QCOMPARE(shown<PmText>(shown(nav.get(), "town.district.4"), "town.note")->text(), QStringLiteral("Opening soon"));
        QCOMPARE(shown<PmText>(shown(nav.get(), "town.district.4"), "town.lockSign")->text(), QStringLiteral("🔒"));
        pictures::shoot(nav.get(), "town-districts");
        // Every place visited: mint with dark green.
        Json all = j(kTown);
        // Giving the café one visit makes both places visited, which turns the pill mint.
        all["districts"][0]["places"][1]["times"] = 1;
        // The earlier fault is cleared first, so that its endless answer cannot serve the reload
        // instead of the new town.
        server_.clearFaults();
        server_.fault(QStringLiteral("/api/town"), serve(all, 0, -1));
        screenOf(nav.get())->reloadSoon();
        // The pill is looked up again on each retry and read only when it exists, since the reload
        // may not have finished when a retry runs.
        QTRY_COMPARE(shown<town::Pill>(shown(nav.get(), "town.district.1"), "town.visited") ? shown<town::Pill>(shown(nav.get(), "town.district.1"), "town.visited")->text()
                                                                                            : QString(),
                     QStringLiteral("2 of 2 visited"));
        QCOMPARE(shown<town::Pill>(shown(nav.get(), "town.district.1"), "town.visited")->background(), Pm::mint);
        // No districts at all.
        server_.clearFaults();
        // A districts list with no objects in it leaves nothing to draw, so the screen shows its
        // empty text.
        server_.fault(QStringLiteral("/api/town"), serve(j(R"({"districts": [1, "x"]})"), 0, -1));
        screenOf(nav.get())->reloadSoon();
        QTRY_VERIFY(shown(nav.get(), "town.emptyText"));
        QCOMPARE(shown<PmText>(nav.get(), "town.emptyText")->text(), QStringLiteral("The town is still waking up. Come back in a moment."));
    }

    // A finished place's row is laid out as an unfinished one: its "✓ done" pill keeps its own
    // width and the text column keeps the row's, in the phone and the wide width alike.
    void finishedPlaceRowsKeepTheirWidth_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 420;
        QTest::newRow("wide") << 1200;
    }
    void finishedPlaceRowsKeepTheirWidth() {
        QFETCH(int, width);
        server_.fault(QStringLiteral("/api/town"), serve(j(kTown), 0, -1));
        auto nav = openTown(width);
        QTRY_VERIFY(shown(nav.get(), "town.place.7"));
        // Pending events are processed so that the rows have their final layout before their
        // widths are compared.
        QApplication::processEvents();
        auto* done = shown(nav.get(), "town.place.7");
        auto* fresh = shown(nav.get(), "town.place.cafe");
        QVERIFY(shown(done, "town.done"));
        auto* doneTitle = shown<PmText>(done, "town.placeTitle");
        auto* freshTitle = shown<PmText>(fresh, "town.placeTitle");
        QCOMPARE(doneTitle->width(), freshTitle->width());
        // The title must fill more than half of the row, and it must fit on one line at its own
        // width.
        QVERIFY2(doneTitle->width() > done->width() / 2, qPrintable(QString::number(doneTitle->width())));
        QCOMPARE(doneTitle->lines(doneTitle->width()).size(), 1);
        auto* pill = shown(done, "town.done");
        // The pill is neither stretched nor squeezed: it keeps the width its own size hint asks
        // for.
        QCOMPARE(pill->width(), pill->sizeHint().width());
    }

    // A reload in which places change keeps their tiles and shows the change on them: the
    // focused tile keeps the keyboard through a new visit count; a place that goes hands
    // its focus to the tile that takes its place.
    void reloadKeepsThePlaceTiles() {
        // Each load here is served once, and every reload below sets its own fault before it asks.
        server_.fault(QStringLiteral("/api/town"), serve(j(kTown)));
        auto nav = openTown();
        QApplication::setActiveWindow(nav.get());
        QVERIFY(QTest::qWaitForWindowActive(nav.get()));
        TownScreen* town = screenOf(nav.get());
        QTRY_VERIFY(shown(nav.get(), "town.place.cafe"));
        auto* cafe = shown<Pressable>(nav.get(), "town.place.cafe");
        // The café tile takes the keyboard, so the watch below also checks that the focus survives
        // the reload.
        QVERIFY(keeps::focus(cafe));
        // Back from the café: one visit more, three goals.
        Json visited = j(kTown);
        visited["districts"][0]["places"][1]["times"] = 1;
        visited["districts"][0]["places"][1]["best_goals"] = 3;
        server_.fault(QStringLiteral("/api/town"), serve(visited));
        const int before = town->generation();
        // The watch waits until a newer generation has arrived and no reload is pending, and it
        // requires every widget to survive, since no mayGo is given.
        const keeps::Report r = keeps::watch(
            town, [&] { town->reloadSoon(); }, [&] { return town->generation() > before && !town->reloadPending(); });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        // The same Pressable pointer proves that the tile was updated in place, not rebuilt.
        QCOMPARE(shown<Pressable>(nav.get(), "town.place.cafe"), cafe);
        QCOMPARE(shown<town::Pill>(cafe, "town.done")->text(), QStringLiteral("✓ done ×1"));
        QCOMPARE(shown<town::Pill>(nav.get(), "town.visited")->text(), QStringLiteral("2 of 2 visited"));
        // The café closes: the bakery above it takes the keyboard.
        Json gone = visited;
        // Removing index 1 removes the café, so the bakery above it is the tile that should get
        // the focus.
        gone["districts"][0]["places"].erase(1);
        server_.fault(QStringLiteral("/api/town"), serve(gone));
        const int again = town->generation();
        town->reloadSoon();
        QTRY_VERIFY(town->generation() > again && !shown(nav.get(), "town.place.cafe"));
        QTRY_COMPARE(screentest::focusName(), QStringLiteral("town.place.7"));
    }

    void firstLoadErrorAndRetry() {
        // The one-shot 500 carries a message, which the problem view must show as it stands.
        server_.fault(QStringLiteral("/api/town"), Json{{"status", 500}, {"body", R"({"message": "The map is being redrawn."})"}, {"times", 1}});
        auto nav = openTown();
        QTRY_VERIFY(shown<PmProblem>(nav.get(), "town.problem"));
        QCOMPARE(shown<PmProblem>(nav.get(), "town.problem")->message(), QStringLiteral("The map is being redrawn."));
        shown<PmButton>(shown(nav.get(), "town.problem"), "retry")->tap();
        // The one-shot fault has been used up, so the retry reaches the server's own answer, which
        // has a district 1.
        QTRY_VERIFY(screenOf(nav.get())->data().has_value());
        QVERIFY(!shown(nav.get(), "town.problem"));
        QVERIFY(shown(nav.get(), "town.district.1"));
    }

    void loadsMergeOvertakeAndFailQuietly() {
        auto nav = openTown();
        QTRY_VERIFY(screenOf(nav.get())->data().has_value());
        server_.clearLog();
        // Three changes within 80 ms: one load.
        App::I().setUser(*App::I().user());
        QTest::qWait(20);
        App::I().setUser(*App::I().user());
        QTest::qWait(20);
        App::I().setUser(*App::I().user());
        QTRY_COMPARE(townGets(), 1);
        QTest::qWait(200);
        QCOMPARE(townGets(), 1);
        // A slow load overtaken by a newer one: only the newer shows.
        server_.fault(QStringLiteral("/api/town"), serve(j(R"({"town": "Old", "districts": []})"), 600));
        screenOf(nav.get())->reloadSoon();
        // Waiting for the second GET makes sure the slow request is already in flight before the
        // newer one is asked for.
        QTRY_COMPARE(townGets(), 2);
        server_.fault(QStringLiteral("/api/town"), serve(j(R"({"town": "New", "districts": []})")));
        screenOf(nav.get())->reloadSoon();
        QTRY_COMPARE(TownScreen::townName(*screenOf(nav.get())->data()), QStringLiteral("New"));
        // Waiting 700 ms, past the slow answer's arrival, shows that the late, older answer is
        // dropped rather than shown over the newer one.
        QTest::qWait(700);
        QCOMPARE(TownScreen::townName(*screenOf(nav.get())->data()), QStringLiteral("New"));
        // A failed reload keeps the map and shows no error.
        server_.fault(QStringLiteral("/api/town"), Json{{"status", 500}, {"body", "{}"}, {"times", 1}});
        const int g = screenOf(nav.get())->generation();
        screenOf(nav.get())->reloadSoon();
        // A failed reload still moves the generation forward and records an error, but the map
        // keeps its data and no problem view appears.
        QTRY_VERIFY(screenOf(nav.get())->generation() > g && screenOf(nav.get())->error().has_value());
        QCOMPARE(TownScreen::townName(*screenOf(nav.get())->data()), QStringLiteral("New"));
        QVERIFY(!shown(nav.get(), "town.problem"));
        // Gone: no load after it.
        screenOf(nav.get())->reloadSoon();
        nav.reset();
        server_.clearLog();
        App::I().setUser(*App::I().user());
        QTest::qWait(200);
        QCOMPARE(townGets(), 0);
    }

    // In the wide layout the place sheet sits over the town's panel, centred on it, and
    // not over the link column beside it.
    void placeSheetSitsOverTheTownPanelInTheWideLayout() {
        server_.fault(QStringLiteral("/api/town"), serve(j(kTown), 0, -1));
        // At 1400 px wide the shell shows the link column beside the tab panel, and tab 1 shows
        // the town's places.
        Shell shell;
        shell.resize(1400, 820);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        QVERIFY(shell.showsLinkColumn());
        shell.goTo(1);
        QTRY_VERIFY(shown(&shell, "town.place.7") && shown(&shell, "town.place.7")->isVisible());
        shown<Pressable>(&shell, "town.place.7")->tap();
        PlaceSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = shown<PlaceSheet>(&shell, "placeSheet")) != nullptr);
        // The navigator's animation must finish before the geometry is measured, or the sheet
        // would be caught on its way in.
        QVERIFY(QTest::qWaitFor([&] { return !shell.navigator()->isAnimating(); }, 3000));
        auto* panel = shown(&shell, "tabPanel");
        QVERIFY(panel);
        const QRect panelBox(panel->mapTo(&shell, QPoint(0, 0)), panel->size());
        const QRect sheetBox(sheet->mapTo(&shell, QPoint(0, 0)), sheet->size());
        QVERIFY2(panelBox.contains(sheetBox), "the sheet straddles the town panel and the link column");
        // The sheet is centred on the panel within 1 px to allow for rounding, and its bottom edge
        // matches the panel's.
        QVERIFY(qAbs(sheetBox.center().x() - panelBox.center().x()) <= 1);
        QCOMPARE(sheetBox.bottom(), panelBox.bottom());
        QVERIFY(shell.navigator()->handleBack());
        QTRY_VERIFY(!shown(&shell, "placeSheet"));
    }

    void walkInSendsThePlaceAndReloadsAfter() {
        server_.fault(QStringLiteral("/api/town"), serve(j(kTown), 0, -1));
        auto nav = openTown();
        QTRY_VERIFY(shown(nav.get(), "town.place.7"));
        // A dismissed sheet starts nothing.
        shown<Pressable>(nav.get(), "town.place.7")->tap();
        QTRY_VERIFY(shown(nav.get(), "placeSheet"));
        QVERIFY(nav->handleBack());
        QTRY_VERIFY(!shown(nav.get(), "placeSheet"));
        QTest::qWait(50);
        QVERIFY(server_.requests(QStringLiteral("/api/sessions"), QStringLiteral("POST")).empty());
        // Times 4 starts at level 3; the id 7 goes out as "7".
        shown<Pressable>(nav.get(), "town.place.7")->tap();
        PlaceSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = shown<PlaceSheet>(nav.get(), "placeSheet")) != nullptr);
        // Four visits select level 3, by the same rule that the startLevel rows pin.
        QCOMPARE(sheet->selected(), 3);
        QCOMPARE(shown<PmText>(sheet, "place.visited")->text(), QStringLiteral("You have been here 4 times · best: 3 of 4 goals"));
        shown<PmButton>(sheet, "place.walkIn")->tap();
        QTRY_VERIFY(qobject_cast<ConversationScreen*>(nav->top()));
        QTRY_COMPARE(server_.requests(QStringLiteral("/api/sessions"), QStringLiteral("POST")).size(), size_t(1));
        // The numeric place id goes out as the text "7", together with the selected level.
        QCOMPARE(qs(server_.requests(QStringLiteral("/api/sessions"), QStringLiteral("POST"))[0]["body"].dump()),
                 QStringLiteral(R"({"kind":"scene","ref":"7","level":3})"));
        // The conversation closes: the session refreshes and the town loads again.
        server_.clearLog();
        // Closing the conversation brings the town back; exactly one GET follows, and the 200 ms
        // wait shows that no second one is made.
        nav->close(nav->top());
        QTRY_VERIFY(townGets() >= 1);
        QTest::qWait(200);
        QCOMPARE(townGets(), 1);
    }
};

PM_TEST_MAIN(TestTown)
#include "tst_town.moc"
