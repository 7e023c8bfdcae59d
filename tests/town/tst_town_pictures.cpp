// Pictures of the town against the stand-in, in the phone's frame and the wide one: the map
// with its districts, and a place's sheet with its level row, after a level was picked.
//     PM_SHOTS_DIR=/tmp/shots build/tests/tst_town_pictures

#include "app/screens/frame/shell.h"
#include "app/screens/town/place_sheet.h"
#include "app/screens/town/town.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_speech.h"
#include "tests/support/pictures.h"
#include "tests/support/screen_fixture.h"

#include <QTest>

using namespace kit;

using screentest::shown;

class TestTownPictures : public QObject {
    Q_OBJECT
    TestServer server_;

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { screentest::startGuest(server_); }

    void mapAndPlaceSheet_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("name");
        QTest::newRow("phone") << 420 << "town";
        QTest::newRow("wide") << 1280 << "town-wide";
    }
    void mapAndPlaceSheet() {
        QFETCH(int, width);
        QFETCH(QString, name);
        Shell shell;
        shell.resize(width, 880);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        shell.goTo(1);
        QTRY_VERIFY_WITH_TIMEOUT(shown(&shell, "town.place.cafe") && shown(&shell, "town.place.cafe")->isVisible(), 10000);
        pictures::shoot(&shell, name + QStringLiteral("-1-map"));
        shown<Pressable>(&shell, "town.place.cafe")->tap();
        PlaceSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = shown<PlaceSheet>(&shell, "placeSheet")) != nullptr);
        auto* hard = shown<Pressable>(sheet, "place.level.2");
        QVERIFY(hard);
        hard->tap();
        QCOMPARE(sheet->selected(), 3);
        pictures::shoot(&shell, name + QStringLiteral("-2-sheet"));
    }
};

PM_TEST_MAIN(TestTownPictures)
#include "tst_town_pictures.moc"
