// The town, end to end against the stand-in: the Town tab, Le Centre, the café's sheet,
// "Walk in →", one typed turn and one spoken through the virtual microphone (espeak-ng;
// a fixture recorder without PulseAudio), finishing, the replay, "Back to town", and the
// map showing the visit without a manual reload.

#include "app/base/api.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/conversation/replay.h"
#include "app/screens/frame/shell.h"
#include "app/screens/town/place_sheet.h"
#include "app/screens/town/town.h"
#include "app/screens/town/town_parts.h"
#include "app/session/state.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/road.h"

#include <QPointer>
#include <QTest>

using namespace kit;

using road::shown;

class TestTownRoad : public QObject {
    Q_OBJECT
    Road road_;

private slots:
    // Starts the fixture once for the suite; on failure, road_.error() gives the reason in the
    // test log.
    void initTestCase() { QVERIFY2(road_.start({.speechFinishMs = 20}), qPrintable(road_.error())); }
    void cleanupTestCase() { road_.stop(); }

    void cafeFromTheMapAndBack() {
        const auto owned = road_.openShell();
        QVERIFY(owned);
        Shell& shell = *owned;
        Navigator* nav = shell.navigator();
        shell.goTo(1);
        TownScreen* town = shell.findChild<TownScreen*>();
        QVERIFY(town);
        // Waits for both the town data and the café tile, because the districts can only be read
        // once the data has arrived.
        QVERIFY(QTest::qWaitFor([&] { return town->data().has_value() && shown(town, QStringLiteral("town.place.cafe")); }, 10000));
        auto* centre = shown(town, QStringLiteral("town.district.1"));
        QCOMPARE(shown<PmText>(centre, QStringLiteral("town.districtName"))->text(), QStringLiteral("Le Centre"));
        // The count before the visit, so the check at the end can show it rising from 0 to 1.
        QCOMPARE(shown<town::Pill>(centre, QStringLiteral("town.visited"))->text(), QStringLiteral("0 of 4 visited"));
        shown<Pressable>(town, QStringLiteral("town.place.cafe"))->tap();
        PlaceSheet* sheet = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (sheet = shown<PlaceSheet>(nav, QStringLiteral("placeSheet"))) != nullptr; }, 5000));
        QCOMPARE(sheet->selected(), 1);
        QCOMPARE(shown<PmText>(sheet, QStringLiteral("place.twist"))->text(), QStringLiteral("Karim is calm and the café is quiet."));
        shown<PmButton>(sheet, QStringLiteral("place.walkIn"))->tap();
        QPointer<ConversationScreen> page;
        // QPointer clears itself if the page is deleted, so later waits never touch a dead page.
        // The wait ends only when the conversation is on top and its microphone is ready.
        QVERIFY(QTest::qWaitFor([&] { return (page = qobject_cast<ConversationScreen*>(nav->top())) && page->micState() == MicState::ready; }, 10000));
        QCOMPARE(page->ref.value_or(""), QStringLiteral("cafe"));

        // One typed turn.
        page->setTyping(true);
        page->setTypedText(QStringLiteral("Je voudrais un café au lait, s'il vous plaît."));
        page->sendTyped();
        // Waits until the microphone is ready again and the first entry of done() is true, so the
        // typed turn has been answered before speaking.
        QVERIFY(QTest::qWaitFor([&] { return page->micState() == MicState::ready && page->done().value(0); }, 10000));
        // One spoken turn.
        const QString fr = QStringLiteral("Sur place, s'il vous plaît.");
        // The same sentence is scripted and then spoken, so the check after the turn can compare
        // heard() with it exactly.
        road_.script(fr);
        QVERIFY2(road_.sayInto(page, fr), qPrintable(road_.error()));
        QVERIFY2(road_.heardSpeech(), qPrintable(road_.error()));
        // The spoken turn gets a longer wait than the typed one, and it must mark the second entry
        // of done().
        QVERIFY(QTest::qWaitFor([&] { return page->micState() == MicState::ready && page->done().value(1); }, 15000));
        QCOMPARE(page->heard(), fr);

        // Finish by the sheet, then the replay and "Back to town".
        shown<Pressable>(page, QStringLiteral("talk.close"))->tap();
        QWidget* leave = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (leave = shown(nav, QStringLiteral("talk.leaveSheet"))) != nullptr; }, 5000));
        shown<Pressable>(leave, QStringLiteral("talk.leaveFinish"))->tap();
        QPointer<ReplayScreen> replay;
        QVERIFY(QTest::qWaitFor([&] { return (replay = qobject_cast<ReplayScreen*>(nav->top())) != nullptr; }, 15000));
        // Two turns completed two goals, which gives "2 of 4".
        QCOMPARE(shown<PmText>(replay, QStringLiteral("replay.goals"))->text(), QStringLiteral("2 of 4"));
        shown<PmButton>(replay, QStringLiteral("replay.back"))->tap();
        // A depth of 1 means the replay and the conversation are gone and only the root is left.
        QVERIFY(QTest::qWaitFor([&] { return nav->depth() == 1; }, 5000));

        // The map shows the visit by itself.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The tile and its pill are looked up again on each poll, and a missing pill just
                // means "not yet", because the pill appears only once the visit is counted.
                auto* done = shown<town::Pill>(shown(town, QStringLiteral("town.place.cafe")), QStringLiteral("town.done"));
                return done && done->text() == QStringLiteral("✓ done ×1");
            },
            10000));
        // The district's count rose from 0 to 1 after the single visit.
        QCOMPARE(shown<town::Pill>(shown(town, QStringLiteral("town.district.1")), QStringLiteral("town.visited"))->text(), QStringLiteral("1 of 4 visited"));
    }
};

PM_TEST_MAIN(TestTownRoad)
#include "tst_town_road.moc"
