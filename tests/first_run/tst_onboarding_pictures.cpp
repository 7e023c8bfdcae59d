// Renders the welcome page, every step and the sign-in sheet, narrow and wide, and checks
// that each picture shows something. With PM_SHOTS_DIR set, the pictures are written
// there as PNG files:
//     PM_SHOTS_DIR=/tmp/shots build/tests/tst_onboarding_pictures

#include "app/ui/kit/text.h"
#include "app/screens/first_run/onboarding.h"
#include "app/screens/first_run/level_check.h"
#include "tests/support/anim_driver.h"
#include "tests/support/devserver.h"
#include "tests/support/onboarding_driver.h"
#include "tests/support/pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <cmath>

using namespace onbtest;

class TestOnboardingPictures : public QObject {
    Q_OBJECT
    TestServer server_;

    // After the entrances and the cross-fade.
    void shoot(const Flow& f, const QString& name) { pictures::shoot(f.window.get(), name); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { server_.reset(); }

    void firstFrames_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow") << QSize(420, 820);
        QTest::newRow("small") << QSize(800, 600);
        QTest::newRow("wide") << QSize(1280, 820);
    }
    void firstFrames() {
        // The welcome page as the program opens on it, in a window already at its size: what
        // reaches the screen (the window's backing store), not a fresh rendering, at its
        // first frames and once its entrances are under way. It must be what its widgets draw
        // now: nothing of the splash under it, no smear of the entrances, no stale strip.
        QFETCH(QSize, size);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        Flow f = open(server_, {}, size);
        QVERIFY(f.screen());
        QWidget* w = f.window.get();
        // The animations move by this clock's frames alone, so that what the window shows and
        // what its widgets draw are of the same moment however late a busy machine paints.
        TestAnimationDriver clock;
        int waited = 0;
        for (int ms : {0, 120, 350, 900}) {
            if (ms > 0) clock.advance(ms - waited);
            else QCoreApplication::sendPostedEvents();  // its first frame, as the loop paints it next
            waited = ms;
            const QImage onScreen = QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage drawn = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
            pictures::save(onScreen, tag + QStringLiteral("-0-welcome-first-%1ms").arg(ms));
            QCOMPARE(onScreen.size(), drawn.size());
            // The leaves and the zoom move between the last frame and now: a few pixels.
            int differ = 0;
            for (int y = 0; y < drawn.height(); y += 2)
                for (int x = 0; x < drawn.width(); x += 2) {
                    const QRgb a = onScreen.pixel(x, y), b = drawn.pixel(x, y);
                    if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 48) ++differ;
                }
            const double share = differ / (double(drawn.width() / 2) * (drawn.height() / 2));
            QVERIFY2(share < 0.03, qPrintable(QStringLiteral("at %1 ms, %2 % of the screen is not what the page draws").arg(ms).arg(share * 100, 0, 'f', 1)));
        }
    }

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
        // The questions come from the stand-in, slow on a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(f.screen()->levelCheck()->phase(), LevelCheck::Phase::Quiz, 15000);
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
