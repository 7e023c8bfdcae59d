// Renders the welcome page, every step and the sign-in sheet, narrow and wide, and checks
// that each picture shows something. With PM_SHOTS_DIR set, the pictures are written
// there as PNG files:
//     PM_SHOTS_DIR=/tmp/shots build/tests/tst_onboarding_pictures

#include "app/ui/kit/text.h"
#include "app/screens/first_run/onboarding.h"
#include "app/screens/first_run/level_check.h"
#include "tests/support/devserver.h"
#include "tests/support/onboarding_driver.h"
#include "tests/support/pictures.h"

#include <QLineEdit>
#include <QTest>

using namespace onbtest;

class TestOnboardingPictures : public QObject {
    Q_OBJECT
    TestServer server_;

    // After the entrances and the cross-fade.
    void shoot(const Flow& f, const QString& name) { pictures::shoot(f.window.get(), name); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { server_.reset(); }

    void everyPage_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 420;
        QTest::newRow("wide") << 1280;
    }
    void everyPage() {
        QFETCH(int, width);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        Flow f = open(server_);
        f.window->resize(width, 820);
        QVERIFY(waitForTutors(f));
        shoot(f, tag + "-0-welcome");
        QVERIFY(tap(f.window.get(), "haveAccount"));
        shoot(f, tag + "-sign-in");
        QVERIFY(f.back());
        QTRY_VERIFY(!shown<QWidget>(f.window.get(), "signInSheet"));
        QVERIFY(tap(f.window.get(), "commencer"));
        shown<QLineEdit>(f.window.get(), "nameField")->setText(QStringLiteral("Priya"));
        shoot(f, tag + "-1-name");
        QVERIFY(tap(f.window.get(), "next"));
        shoot(f, tag + "-2-tutor");
        QVERIFY(tap(f.window.get(), "next"));
        shoot(f, tag + "-3-goal");
        QVERIFY(tap(f.window.get(), "dateBox"));
        QTRY_VERIFY(shown<QWidget>(f.window.get(), "datePicker"));
        shoot(f, tag + "-3-date-sheet");
        QVERIFY(tap(f.window.get(), "dateChoose"));
        QTRY_VERIFY(!f.sheetOpen());
        shoot(f, tag + "-3-goal-dated");
        QVERIFY(tap(f.window.get(), "next"));
        shoot(f, tag + "-4-choose");
        QVERIFY(tap(f.window.get(), "checkMyLevel"));
        QTRY_COMPARE(f.screen()->levelCheck()->phase(), LevelCheck::Phase::Quiz);
        shoot(f, tag + "-4-quiz");
        QVERIFY(tap(f.window.get(), "option0"));
        QTest::qWait(100);
        shoot(f, tag + "-4-answered");
        QVERIFY(f.back());
        QVERIFY(tap(f.window.get(), "startFromZero"));
        QVERIFY(tap(f.window.get(), "speed-0.9"));
        shoot(f, tag + "-5-speed");
    }
};

PM_TEST_MAIN(TestOnboardingPictures)
#include "tst_onboarding_pictures.moc"
