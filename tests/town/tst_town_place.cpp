// The town map keeps the learner's place through its reloads: the same panel at the same
// height in the view, and no entrance played again except by a panel that is new.

#include "app/screens/town/town.h"
#include "app/screens/town/town_parts.h"
#include "app/session/state.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

// A town with enough open places to be taller than the view.
Json townMap(bool secondOpen) {
    // Eight places fill the first district; with "times" at i % 2 the odd ones (1, 3, 5, 7) carry
    // one visit, so the map starts at 4 of 8 visited.
    Json places = Json::array();
    for (int i = 0; i < 8; ++i) places.push_back(Json{{"id", i}, {"title", "Place " + std::to_string(i)}, {"place", "Le lieu"}, {"character", "Lou"}, {"times", i % 2}});
    Json districts = Json::array();
    districts.push_back(Json{{"id", 1}, {"name", "Le Centre"}, {"level", "A1"}, {"open", true}, {"places", places}});
    // The second district stays shut and empty unless secondOpen, when it gets one place whose id
    // is a string ("m1") rather than a number.
    Json second = Json{{"id", 2}, {"name", "Le Marché"}, {"level", "A2"}, {"open", secondOpen}, {"places", Json::array()}};
    if (secondOpen) second["places"] = Json::array({Json{{"id", "m1"}, {"title", "Market"}, {"place", "Le marché"}, {"times", 0}}});
    districts.push_back(second);
    // "open" follows the districts that are open: 1 with the second shut, 2 with it open.
    return Json{{"town", "Parlemontier"}, {"open", secondOpen ? 2 : 1}, {"districts", districts}};
}

// The reply handed to server_.fault for /api/town in these tests: status 200 with the map dumped
// as its body.
Json serveAlways(const Json& body) { return Json{{"status", 200}, {"body", body.dump()}, {"times", -1}}; }

// The rises shown now that still have their entrance to play (faded or low).
QStringList rising(QWidget* root) {
    QStringList out;
    // Only visible rises count; a rise whose child has no PmEffect is never reported.
    for (auto* r : root->findChildren<town::Rise*>()) {
        if (!r->isVisible()) continue;
        auto* e = qobject_cast<PmEffect*>(r->child()->graphicsEffect());
        // An entrance is still to play while the child is faded (opacity below 1) or sits below
        // its place (offset y above 0), e.g. "town.district.2" right after that district opens.
        if (e && (e->opacity() < 1 || e->offset().y() > 0)) out << r->child()->objectName();
    }
    return out;
}

}  // namespace

class TestTownPlace : public QObject {
    Q_OBJECT
    TestServer server_;
    std::unique_ptr<Navigator> nav_;

    TownScreen* open() {
        // Assigning a new navigator destroys any earlier one, and with it the earlier screen.
        nav_ = std::make_unique<Navigator>(new TownScreen);
        nav_->resize(420, 560);
        nav_->show();
        auto* s = static_cast<TownScreen*>(nav_->first());
        // Reset before connecting, so ended_ counts the loads of this screen only; tests snapshot
        // it and wait for it to grow.
        ended_ = 0;
        connect(s, &TownScreen::loadEnded, this, [this] { ++ended_; });
        // QVERIFY and QTRY_VERIFY end with a bare return on failure, which cannot compile in a
        // function returning a pointer, so each runs inside a lambda returning void.
        [&] { QTRY_VERIFY(s->data().has_value()); }();
        [&] { QVERIFY(pictures::settle(nav_.get(), 0)); }();  // the first entrances
        return s;
    }
    // Number of loadEnded signals since the last open().
    int ended_ = 0;

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        server_.startGuestSession();
        // Speech is faked for each test, and every test starts from the map with the second
        // district shut.
        harness::installFakes()->add(QString::fromLatin1(platform::kSpeech), new FakeSpeech);
        server_.fault(QStringLiteral("/api/town"), serveAlways(townMap(false)));
    }
    void cleanup() {
        // The navigator and its screen go before the faults are cleared, so no reload of this
        // screen can reach the next test's map.
        nav_.reset();
        server_.clearFaults();
    }

    // A reload after a change of the learner's state, or with a changed map.
    void aReloadKeepsThePlace_data() {
        QTest::addColumn<bool>("changed");
        QTest::newRow("same map") << false;
        QTest::newRow("a place done meanwhile") << true;
    }
    void aReloadKeepsThePlace() {
        QFETCH(bool, changed);
        TownScreen* s = open();
        // Snapshot of ended_: the wait below needs a load that ended after the change, not the one
        // from open().
        const int g = ended_;
        const QString moved = keeps::place(
            s,
            [&] {
                if (changed) {
                    Json t = townMap(false);
                    // Place 6 goes from 0 visits to 3, so its tile changes while the rest of the
                    // map stays.
                    t["districts"][0]["places"][6]["times"] = 3;
                    // Cleared first so only the changed map answers /api/town.
                    server_.clearFaults();
                    server_.fault(QStringLiteral("/api/town"), serveAlways(t));
                }
                // Setting the same user again is the change of state; the wait that follows
                // expects it to bring a reload.
                App::I().setUser(*App::I().user());
            },
            [&] { return ended_ > g && !s->reloadPending(); });
        QCOMPARE(moved, QString());
        QCOMPARE(rising(s), QStringList());
    }

    // Only a district that opened makes its entrance.
    void onlyNewPanelsRiseIn() {
        TownScreen* s = open();
        // After open() settled, the first entrances are over and nothing is left to rise.
        QCOMPARE(rising(s), QStringList());
        server_.clearFaults();
        server_.fault(QStringLiteral("/api/town"), serveAlways(townMap(true)));
        const int g = ended_;
        s->reloadSoon();
        // Waits until the reloaded data gives 2 for the district, as the "open": 2 of
        // townMap(true) says.
        QTRY_VERIFY(ended_ > g && s->data() && TownScreen::district(*s->data()) == 2);
        // The panel of the district that opened is the only one still making its entrance.
        QCOMPARE(rising(s), QStringList{QStringLiteral("town.district.2")});
    }

    void pictureAfterAReloadScrolledDown() {
        TownScreen* s = open();
        auto* page = keeps::pageOf(s);
        QVERIFY(page);
        // Half the scroll range leaves the view neither at the top nor at the bottom.
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum() / 2);
        const int g = ended_;
        s->reloadSoon();
        QTRY_VERIFY(ended_ > g);
        // A short pause lets the reload lay out before the scroll position is checked and the
        // picture is taken.
        QTest::qWait(100);
        QVERIFY(keeps::pageOf(s)->verticalScrollBar()->value() > 0);
        pictures::shoot(nav_.get(), "town-after-reload-scrolled");
    }

    // A reload updates the map in place: scrolled down with a place focused, nothing that
    // stays is made again; a place done meanwhile gets a new tile, a district that opens
    // a new panel, and nothing else goes.
    void aReloadKeepsTheWidgets_data() {
        QTest::addColumn<int>("change");  // 0 none, 1 a place done, 2 the second district opens, 3 it is renamed
        QTest::addColumn<QStringList>("mayGo");
        QTest::newRow("same map") << 0 << QStringList{};
        QTest::newRow("a place done meanwhile") << 1 << QStringList{"town.place.6"};
        QTest::newRow("a district opens") << 2 << QStringList{"town.districtRise.2"};
        QTest::newRow("a shut district reads anew") << 3 << QStringList{};
    }
    void aReloadKeepsTheWidgets() {
        QFETCH(int, change);
        QFETCH(QStringList, mayGo);
        TownScreen* s = open();
        QApplication::setActiveWindow(nav_.get());
        auto* page = keeps::pageOf(s);
        QVERIFY(page);
        // A third of the way down, with place 4 focused below, so both the scroll and the focus
        // have to survive the reload.
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum() / 3);
        QVERIFY(keeps::focus(s->findChild<QWidget*>(QStringLiteral("town.place.4"))));
        Json t = townMap(change == 2);
        // As in aReloadKeepsThePlace: only place 6 gains visits.
        if (change == 1) t["districts"][0]["places"][6]["times"] = 3;
        if (change == 3) {
            t["districts"][1]["name"] = "Le Port";
            t["districts"][1]["level"] = "B1";
            // The district stays shut but now reads "Opening soon"; its panel has to be updated,
            // not replaced, since mayGo is empty for this row.
            t["districts"][1]["soon"] = true;
        }
        server_.clearFaults();
        server_.fault(QStringLiteral("/api/town"), serveAlways(t));
        const int g = ended_;
        const keeps::Report r = keeps::watch(
            s, [&] { s->reloadSoon(); }, [&] { return ended_ > g && !s->reloadPending(); }, {.mayGo = mayGo});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(rising(s), change == 2 ? QStringList{QStringLiteral("town.district.2")} : QStringList());
        if (change == 1) {
            auto* done = s->findChild<QWidget*>(QStringLiteral("town.place.6"));
            QVERIFY(done && done->findChild<QWidget*>(QStringLiteral("town.done")));
            // The starting 4 visited places (1, 3, 5, 7) plus place 6 make 5 of 8.
            QCOMPARE(s->findChild<QWidget*>(QStringLiteral("town.visited"))->accessibleName(), QStringLiteral("5 of 8 visited"));
        }
        if (change == 3) {
            auto* shut = s->findChild<QWidget*>(QStringLiteral("town.district.2"));
            QCOMPARE(shut->findChild<PmText*>(QStringLiteral("town.districtName"))->text(), QStringLiteral("Le Port"));
            QCOMPARE(shut->findChild<town::Pill*>(QStringLiteral("town.level"))->text(), QStringLiteral("B1"));
            QCOMPARE(shut->findChild<PmText*>(QStringLiteral("town.note"))->text(), QStringLiteral("Opening soon"));
        }
        // The places in the reply's order, top to bottom.
        QWidget* prev = nullptr;
        for (int i = 0; i < 8; ++i) {
            auto* tile = s->findChild<QWidget*>(QStringLiteral("town.place.%1").arg(i));
            QVERIFY(tile && tile->isVisible());
            // Each tile's top, mapped into the screen, lies strictly below the one before,
            // following ids 0 to 7 as the reply lists them.
            if (prev) QVERIFY(tile->mapTo(s, QPoint()).y() > prev->mapTo(s, QPoint()).y());
            prev = tile;
        }
    }
};

PM_TEST_MAIN(TestTownPlace)
#include "tst_town_place.moc"
