// The settings page keeps the learner's place: a choice, the exam date and saving the
// account, taken while scrolled down, show the new state with the same content at the same
// height in the view and the focus where it was, on the widgets that were there: the page
// is built once, and no widget of it is thrown away.

#include "tests/settings/settings_fixture.h"

#include "app/screens/settings/parts.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/effect.h"
#include "tests/support/pictures.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace settingstest;

namespace {

const Json kUser = Json{{"name", "Camille"}, {"job", "Nurse"}, {"tutor", "elise"}, {"onboarded", true}};

}  // namespace

class TestSettingsPlace : public QObject {
    Q_OBJECT
    TestServer server_;

    // The page, shorter than its content, once its tutors have come.
    Page open() {
        signIn(server_, kUser);
        Page p = openSettings();
        p.nav->resize(440, 620);
        [&] { QTRY_VERIFY(p.screen && p.screen->tutorList()); }();
        // The sections' entrance.
        [&] {
            QTRY_VERIFY([&] {
                for (auto* e : p.screen->findChildren<PmEffect*>())
                    if (e->opacity() < 1 || !e->offset().isNull()) return false;
                return true;
            }());
        }();
        server_.clearLog();
        return p;
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }

    void aChoiceKeepsThePlace_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("exam") << "exam:tcf";
        QTest::newRow("target") << "target:9";
        QTest::newRow("speed") << "speed:1";
        QTest::newRow("language") << "lang:hi";
    }
    void aChoiceKeepsThePlace() {
        QFETCH(QString, control);
        Page p = open();
        const QString moved = keeps::place(
            p.screen, [&] { QVERIFY(tap(p.screen, control)); }, [&] { return idle(p) && !puts(server_).empty(); });
        QCOMPARE(moved, QString());
        QCOMPARE(puts(server_).size(), size_t(1));
    }

    // The name field keeps the focus and its cursor through a choice saved meanwhile.
    void theFocusedFieldKeepsItsFocusAndCursor() {
        Page p = open();
        QApplication::setActiveWindow(p.nav.get());
        auto* name = shown<QLineEdit>(p.screen, "nameField");
        QVERIFY(name);
        const QString moved = keeps::place(
            p.screen,
            [&] {
                name->setCursorPosition(3);
                QVERIFY(tap(p.screen, "exam:tcf"));
            },
            [&] { return idle(p) && !puts(server_).empty(); }, {.focus = QStringLiteral("nameField")});
        QCOMPARE(moved, QString());
        QCOMPARE(name->cursorPosition(), 3);
    }

    void theExamDateKeepsThePlace() {
        Page p = open();
        QCOMPARE(keeps::place(p.screen, [&] { p.screen->setPendingDate(QStringLiteral("2027-03-15")); }), QString());
        QCOMPARE(keeps::place(
                     p.screen, [&] { QVERIFY(tap(p.screen, "saveDate")); }, [&] { return idle(p) && !puts(server_).empty(); }),
                 QString());
        QCOMPARE(qs(puts(server_).back().dump()), QStringLiteral(R"({"target_date":"2027-03-15"})"));
    }

    void savingTheAccountKeepsThePlace() {
        Page p = open();
        const QString moved = keeps::place(
            p.screen,
            [&] {
                shown<QLineEdit>(p.screen, "emailField")->setText(QStringLiteral("camille@example.test"));
                shown<QLineEdit>(p.screen, "passwordField")->setText(QStringLiteral("secret77"));
                QVERIFY(tap(p.screen, "saveClaim"));
            },
            [&] { return idle(p) && shown<QWidget>(p.screen, "signedInEmail"); });
        QCOMPARE(moved, QString());
    }

    // A choice taken from the keyboard, scrolled down: the busy state and the record of the
    // reply are shown on the same widgets, the chosen control keeps the focus, the page
    // stays where it was and is never built again.
    void aChoiceKeepsEveryWidget_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("exam") << "exam:tcf";
        QTest::newRow("target") << "target:9";
        QTest::newRow("speed") << "speed:1";
        QTest::newRow("language") << "lang:hi";
        QTest::newRow("tutor") << "tutor:lefevre";
    }
    void aChoiceKeepsEveryWidget() {
        QFETCH(QString, control);
        Page p = open();
        QCOMPARE(p.screen->builds(), 1);
        QApplication::setActiveWindow(p.nav.get());
        auto* page = keeps::pageOf(p.screen);
        QVERIFY(page);
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum() / 2);
        auto* target = shown<QWidget>(p.screen, control);
        QVERIFY(keeps::focus(target));
        bool sawBusy = false;
        const keeps::Report r = keeps::watch(
            p.screen, [&] { QTest::keyClick(target, Qt::Key_Space); },
            [&] {
                sawBusy = sawBusy || p.screen->busy();
                return idle(p) && !puts(server_).empty();
            });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QVERIFY(sawBusy);
        QCOMPARE(puts(server_).size(), size_t(1));
        QCOMPARE(p.screen->builds(), 1);
    }

    // The pending date, its save and the account saved (a guest becomes a member): the
    // same widgets show each new state.
    void theDateAndTheAccountKeepEveryWidget() {
        Page p = open();
        QApplication::setActiveWindow(p.nav.get());
        auto* name = shown<QLineEdit>(p.screen, "nameField");
        QVERIFY(keeps::focus(name));
        keeps::Report r = keeps::watch(p.screen, [&] { p.screen->setPendingDate(QStringLiteral("2027-03-15")); });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QVERIFY(shown<QWidget>(p.screen, "clearDate"));
        r = keeps::watch(
            p.screen, [&] { QVERIFY(tap(p.screen, "saveDate")); }, [&] { return idle(p) && !puts(server_).empty(); });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QVERIFY(shown<QWidget>(p.screen, "bookedNote"));
        r = keeps::watch(
            p.screen,
            [&] {
                shown<QLineEdit>(p.screen, "emailField")->setText(QStringLiteral("camille@example.test"));
                shown<QLineEdit>(p.screen, "passwordField")->setText(QStringLiteral("secret77"));
                QVERIFY(tap(p.screen, "saveClaim"));
            },
            [&] { return idle(p) && shown<QWidget>(p.screen, "signedInEmail"); }, {.checkFocus = false});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QVERIFY(!shown<QWidget>(p.screen, "emailField"));
        QVERIFY(!shown<QWidget>(p.screen, "guestNote"));
        QCOMPARE(p.screen->builds(), 1);
    }

    // What the learner sees after a choice taken far down the page.
    void pictureAfterAChoiceScrolledDown() {
        Page p = open();
        auto* page = keeps::pageOf(p.screen);
        QVERIFY(page);
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum() * 2 / 3);
        QVERIFY(tap(p.screen, "target:9"));
        QTRY_VERIFY(idle(p) && !puts(server_).empty());
        QTest::qWait(300);
        QVERIFY(page->verticalScrollBar()->value() > 0);
        pictures::shoot(p.nav.get(), "settings-after-choice-scrolled");
    }
};

PM_TEST_MAIN(TestSettingsPlace)
#include "tst_settings_place.moc"
