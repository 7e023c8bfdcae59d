// The town with the keyboard alone against the stand-in, in the wide frame beside the sidebar
// and in the phone's frame: the Town tab opens from its sidebar row or tab with Return, Tab
// reaches a place, Return opens its sheet, the level row is one stop whose arrows choose the
// level, "Walk in →" starts the talk, and after the talk, its replay and the map's reload
// that shows the new visit, the keyboard is back on the same tile, with its ring.

#include "app/screens/conversation/conversation.h"
#include "app/screens/frame/shell.h"
#include "app/screens/town/place_sheet.h"
#include "app/screens/town/town.h"
#include "app/screens/town/town_parts.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/navigator.h"
#include "tests/support/key_walk.h"
#include "tests/support/road.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace kit;

using road::shown;
using screentest::focusName;

namespace {

// How often the café was done, from its tile; 0 before the first visit.
int visits(const QWidget* town) {
    auto* done = shown<town::Pill>(shown(town, QStringLiteral("town.place.cafe")), QStringLiteral("town.done"));
    if (!done) return 0;
    return done->text().section(QStringLiteral("×"), 1).toInt();
}

}  // namespace

class TestTownKeysRoad : public QObject {
    Q_OBJECT
    Road road_;
    std::unique_ptr<Shell> shell_;
    keywalk::Walk walk_{[this] { return static_cast<QWidget*>(shell_.get()); }};

    Navigator* nav() const { return shell_->navigator(); }
    bool settled() {
        return QTest::qWaitFor([&] { return !nav()->isAnimating(); }, 5000);
    }
    TownScreen* town() const { return qobject_cast<TownScreen*>(shell_->tabScreen(1)); }

private slots:
    void initTestCase() {
        QVERIFY2(road_.start({.speechFinishMs = 20, .microphone = false}), qPrintable(road_.error()));
        shell_ = road_.openShell(1280, 820);
        QVERIFY(keywalk::activate(shell_.get()));
    }
    void cleanupTestCase() {
        shell_.reset();
        road_.stop();
    }

    void placeTalkAndBack_data() {
        QTest::addColumn<bool>("wide");
        QTest::newRow("wide") << true;
        QTest::newRow("narrow") << false;
    }
    void placeTalkAndBack() {
        QFETCH(bool, wide);
        if (shell_->isWide() != wide) shell_->resize(wide ? 1280 : 420, wide ? 820 : 880);
        QVERIFY(QTest::qWaitFor([&] { return shell_->isWide() == wide; }, 5000));
        // The Town tab from the sidebar's row or the tab bar, with the keyboard.
        const QString tab = wide ? QStringLiteral("sideTabTown") : QStringLiteral("barTabTown");
        QVERIFY2(walk_.tabs(shell_.get(), tab) >= 0, walk_.missed(tab).constData());
        walk_.key(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return town()->isVisible() && town()->data() && shown(town(), QStringLiteral("town.place.cafe")); }, 10000));
        const int before = visits(town());

        QVERIFY2(walk_.tabs(town(), QStringLiteral("town.place.cafe")) >= 0, walk_.missed(QStringLiteral("town.place.cafe")).constData());
        QPointer<QWidget> tile = keywalk::focused();
        walk_.key(Qt::Key_Return);
        QPointer<PlaceSheet> sheet;
        QVERIFY(QTest::qWaitFor([&] { return (sheet = shown<PlaceSheet>(nav(), QStringLiteral("placeSheet"))) && settled(); }, 5000));
        // The level row is one stop, on the chosen level; the arrows move the choice and
        // the keyboard with it; the next Tab leaves the row for "Walk in →".
        const QString chosen = QStringLiteral("place.level.%1").arg(sheet->selected() - 1);
        QVERIFY2(walk_.tabs(sheet, chosen, 6) >= 0, walk_.missed(chosen).constData());
        const int level = sheet->selected();
        walk_.key(Qt::Key_Right);
        QCOMPARE(sheet->selected(), level + 1);
        QVERIFY2(keywalk::unringed(QStringLiteral("place.level.%1").arg(level)).isEmpty(), keywalk::unringed(QStringLiteral("place.level.%1").arg(level)).constData());
        walk_.key(Qt::Key_Left);
        QCOMPARE(sheet->selected(), level);
        walk_.key(Qt::Key_Tab);
        QVERIFY2(keywalk::isOn(sheet, QStringLiteral("place.walkIn")), keywalk::lost(QStringLiteral("place.walkIn")).constData());
        walk_.key(Qt::Key_Return);

        // The talk: one typed line, then close, "finish" and the replay's back, by keys.
        QPointer<ConversationScreen> talk = road_.conversationOnTop(*nav());
        QVERIFY2(talk, qPrintable(road_.error()));
        QVERIFY(settled());
        talk->setTyping(true);
        talk->setTypedText(QStringLiteral("Je voudrais un café au lait, s'il vous plaît."));
        talk->sendTyped();
        QVERIFY(QTest::qWaitFor([&] { return talk->micState() == MicState::ready && !talk->heard().isEmpty(); }, 10000));
        QVERIFY2(walk_.tabs(talk, QStringLiteral("talk.close")) >= 0, walk_.missed(QStringLiteral("talk.close")).constData());
        walk_.key(Qt::Key_Return);
        QPointer<QWidget> leave;
        QVERIFY(QTest::qWaitFor([&] { return (leave = shown(nav(), QStringLiteral("talk.leaveSheet"))) && settled(); }, 5000));
        QVERIFY2(walk_.tabs(leave, QStringLiteral("talk.leaveFinish")) >= 0, walk_.missed(QStringLiteral("talk.leaveFinish")).constData());
        walk_.key(Qt::Key_Return);
        QPointer<QWidget> replay;
        QVERIFY(QTest::qWaitFor([&] { return (replay = nav()->top()) && replay->inherits("ReplayScreen") && settled(); }, 15000));
        QVERIFY2(walk_.tabs(replay, QStringLiteral("replay.back")) >= 0, walk_.missed(QStringLiteral("replay.back")).constData());
        walk_.key(Qt::Key_Return);

        // The map reloads with the new visit on the same tile, which keeps the keyboard.
        QVERIFY(QTest::qWaitFor([&] { return nav()->depth() == 1 && settled() && visits(town()) == before + 1; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !town()->reloadPending(); }, 2000));
        QTest::qWait(50);
        QCOMPARE(shown(town(), QStringLiteral("town.place.cafe")), tile.data());
        QVERIFY2(keywalk::unringed(QStringLiteral("town.place.cafe")).isEmpty(), keywalk::unringed(QStringLiteral("town.place.cafe")).constData());
    }
};

PM_TEST_MAIN(TestTownKeysRoad)
#include "tst_town_keys_road.moc"
