// Talking, end to end against the stand-in: Today's "At the bakery" step opens the
// conversation; each goal is reached by asking for ideas, choosing "Say this" and saying
// the idea aloud (espeak-ng into a virtual microphone, heard by the stand-in speech-to-text
// service); the replay shows the mission done and Today's session holds the experience.
// Then the tutor call: one spoken turn, leaving by the sheet, and the replay. Without
// PulseAudio or espeak-ng a recorder fed from a PCM fixture stands in. Last, the tutor
// call with the keyboard alone in the wide frame.

#include "app/base/api.h"
#include "app/screens/conversation/conversation.h"
#include "app/screens/conversation/replay.h"
#include "app/screens/frame/shell.h"
#include "app/session/state.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/road.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace kit;

using road::shown;

class TestTalkRoad : public QObject {
    Q_OBJECT
    Road road_;
    TestServer& server_ = road_.server();

    // Says fr through the microphone button; returns the turn request the page sent.
    Json sayAloud(ConversationScreen* page, const QString& fr) {
        road_.script(fr);
        const QString turnPath = QStringLiteral("/api/sessions/%1/turn").arg(*page->sessionId());
        const size_t before = server_.requests(turnPath, QStringLiteral("POST")).size();
        if (!road_.sayInto(page, fr)) return nullptr;
        if (!road_.heardSpeech()) return nullptr;
        if (!QTest::qWaitFor([&] { return server_.requests(turnPath, QStringLiteral("POST")).size() > before; }, 15000)) return nullptr;
        return server_.requests(turnPath, QStringLiteral("POST")).back();
    }

private slots:
    void initTestCase() {
        Road::Options options;
        options.speechFinishMs = 20;
        options.user = Json{{"onboarded", true}, {"tutor", "amina"}};
        QVERIFY2(road_.start(options), qPrintable(road_.error()));
    }
    void cleanupTestCase() { road_.stop(); }

    void bakeryFromTodayToTheReplay() {
        const auto owned = road_.openShell();
        QVERIFY(owned);
        Shell& shell = *owned;
        Navigator* nav = shell.navigator();
        const qint64 xpBefore = asInt(field(*App::I().user(), "xp"));
        Pressable* step = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (auto* p : shell.findChildren<Pressable*>(QStringLiteral("step")))
                    if (p->accessibleName() == QLatin1String("At the bakery")) step = p;
                return step != nullptr;
            },
            10000));
        step->tap();
        QPointer<ConversationScreen> page;
        QVERIFY(QTest::qWaitFor([&] { return (page = qobject_cast<ConversationScreen*>(nav->top())) && page->micState() == MicState::ready; }, 10000));
        QCOMPARE(page->kind, QStringLiteral("scene"));
        QCOMPARE(page->ref.value_or(""), QStringLiteral("boulangerie"));
        QCOMPARE(page->level, 1);
        QCOMPARE(str(field(page->meta(), "character")), QStringLiteral("Madame Roux"));
        QCOMPARE(page->goals().size(), size_t(4));

        for (int goal = 0; goal < 4; ++goal) {
            QVERIFY(QTest::qWaitFor([&] { return page && page->micState() == MicState::ready; }, 10000));
            shown<Pressable>(page, QStringLiteral("talk.ideas"))->tap();
            QVERIFY(QTest::qWaitFor([&] { return page->ideas() && shown(page, QStringLiteral("talk.idea.0")); }, 5000));
            const QString fr = str(field((*page->ideas())[0], "fr"));
            shown<Pressable>(shown(page, QStringLiteral("talk.idea.0")), QStringLiteral("talk.sayIdea"))->tap();
            QVERIFY(page->guide().has_value());
            QCOMPARE(page->status(), QStringLiteral("Tap the orange button and say it"));
            const Json sent = sayAloud(page, fr);
            QVERIFY2(!sent.is_null(), qPrintable(fr + QStringLiteral(": ") + road_.error()));
            QCOMPARE(qs(sent["body"].value("text", std::string())), fr);
            QVERIFY(sent["body"].value("spoken_seconds", 0.0) > 0);
            QVERIFY(sent["body"]["spoken_seconds"].is_number_float());
            const QString expected = QStringLiteral("✓ ") + goalTextFor(page->goals()[size_t(goal)]);
            QVERIFY(QTest::qWaitFor([&] { return Toast::current(&shell) && Toast::current(&shell)->text() == expected; }, 10000));
        }
        QPointer<ReplayScreen> replay;
        QVERIFY(QTest::qWaitFor([&] { return (replay = qobject_cast<ReplayScreen*>(nav->top())) != nullptr; }, 15000));
        QCOMPARE(shown<PmText>(replay, QStringLiteral("replay.headline"))->text(), QStringLiteral("Mission réussie !"));
        QCOMPARE(shown<PmText>(replay, QStringLiteral("replay.goals"))->text(), QStringLiteral("4 of 4"));
        QCOMPARE(shown<PmText>(replay, QStringLiteral("replay.sign"))->text(), QStringLiteral("🥐"));
        QVERIFY(shown(replay, QStringLiteral("replay.gift")));
        const qint64 xp = asInt(field(replay->data, "xp"));
        QCOMPARE(xp, qint64(30));
        shown<PmButton>(replay, QStringLiteral("replay.see"))->tap();
        QTRY_VERIFY(shown(replay, QStringLiteral("replay.page")));
        shown<PmButton>(replay, QStringLiteral("replay.done"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return nav->depth() == 1; }, 5000));
        QTRY_COMPARE(asInt(field(*App::I().user(), "xp")), xpBefore + xp);
    }

    void tutorCallOneTurnThenLeave() {
        const auto owned = road_.openShell();
        QVERIFY(owned);
        Shell& shell = *owned;
        Navigator* nav = shell.navigator();
        Pressable* tutor = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (tutor = shown<Pressable>(&shell, QStringLiteral("tutorButton"))) != nullptr; }, 10000));
        tutor->tap();
        QPointer<ConversationScreen> page;
        QVERIFY(QTest::qWaitFor([&] { return (page = qobject_cast<ConversationScreen*>(nav->top())) && page->micState() == MicState::ready; }, 10000));
        QCOMPARE(page->kind, QStringLiteral("tutor"));
        QCOMPARE(str(field(page->meta(), "character")), QStringLiteral("Amina"));
        QVERIFY(page->partnerLine().contains(QStringLiteral("tu t'appelles")));
        const QString fr = QStringLiteral("Je m'appelle Sam.");
        const Json sent = sayAloud(page, fr);
        QVERIFY(!sent.is_null());
        QCOMPARE(qs(sent["body"].value("text", std::string())), fr);
        QVERIFY(QTest::qWaitFor([&] { return page->micState() == MicState::ready; }, 10000));
        QCOMPARE(page->done()[0], true);
        shown<Pressable>(page, QStringLiteral("talk.close"))->tap();
        QWidget* sheet = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (sheet = shown(nav, QStringLiteral("talk.leaveSheet"))) != nullptr; }, 5000));
        shown<Pressable>(sheet, QStringLiteral("talk.leaveFinish"))->tap();
        QPointer<ReplayScreen> replay;
        QVERIFY(QTest::qWaitFor([&] { return (replay = qobject_cast<ReplayScreen*>(nav->top())) != nullptr; }, 15000));
        QCOMPARE(shown<PmText>(replay, QStringLiteral("replay.goals"))->text(), QStringLiteral("1 of 4"));
        QCOMPARE(shown<PmText>(replay, QStringLiteral("replay.headline"))->text(), QStringLiteral("Bien joué !"));
        shown<PmButton>(replay, QStringLiteral("replay.back"))->tap();
        QVERIFY(QTest::qWaitFor([&] { return nav->depth() == 1; }, 5000));
    }

    // The tutor call with the keyboard alone, in the wide frame: the microphone is at most
    // three Tabs from the page's arrival; "Type" opens the field, a typed turn is answered
    // and the keyboard is back in the field for the next; Esc asks before leaving, the
    // sheet holds the keyboard and its "Stay" gives it back to the page.
    void tutorCallByKeyboard() {
        const auto owned = road_.openShell(1280, 820);
        QVERIFY(owned);
        Shell& shell = *owned;
        QApplication::setActiveWindow(&shell);
        QVERIFY(QTest::qWaitForWindowActive(&shell));
        Navigator* nav = shell.navigator();
        auto* call = shown<Pressable>(&shell, QStringLiteral("sidebarTutor"));
        QVERIFY(call);
        call->setFocus(Qt::TabFocusReason);  // where Tab through the sidebar ends
        key(&shell, Qt::Key_Return);
        QPointer<ConversationScreen> page;
        QVERIFY(QTest::qWaitFor([&] { return (page = qobject_cast<ConversationScreen*>(nav->top())) && page->micState() == MicState::ready; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !nav->isAnimating(); }, 5000));
        QVERIFY2(page->isAncestorOf(QApplication::focusWidget()), qPrintable(focusName()));
        QVERIFY2(tabTo(&shell, page, QStringLiteral("talk.mic"), 3), qPrintable(trail_.join(", ")));
        QVERIFY2(tabTo(&shell, page, QStringLiteral("talk.type"), 12), qPrintable(trail_.join(", ")));
        key(&shell, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return shown<QWidget>(page, QStringLiteral("talk.input")) != nullptr; }, 3000));
        QVERIFY2(tabTo(&shell, page, QStringLiteral("talk.input"), 12, true) || tabTo(&shell, page, QStringLiteral("talk.input"), 12), qPrintable(trail_.join(", ")));
        const QString turnPath = QStringLiteral("/api/sessions/%1/turn").arg(*page->sessionId());
        const size_t before = server_.requests(turnPath, QStringLiteral("POST")).size();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Je m'appelle Sam."));
        key(&shell, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return server_.requests(turnPath, QStringLiteral("POST")).size() > before; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return page->micState() == MicState::ready; }, 10000));
        QCOMPARE(page->heard().isEmpty(), false);
        QCOMPARE(focusName(), QStringLiteral("talk.input"));
        // Leaving asks first; the question keeps Tab, and staying gives the page the keyboard.
        key(&shell, Qt::Key_Escape);
        QWidget* sheet = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (sheet = shown(nav, QStringLiteral("talk.leaveSheet"))) != nullptr && !nav->isAnimating(); }, 5000));
        for (int i = 0; i < 6; ++i) {
            key(&shell, Qt::Key_Tab);
            QVERIFY2(sheet->isAncestorOf(QApplication::focusWidget()), qPrintable(focusName()));
        }
        QVERIFY2(tabTo(&shell, sheet, QStringLiteral("talk.leaveStay"), 6), qPrintable(trail_.join(", ")));
        key(&shell, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !shown(nav, QStringLiteral("talk.leaveSheet")) && !nav->isAnimating(); }, 5000));
        QCOMPARE(nav->top(), page.data());
        QVERIFY2(page->isAncestorOf(QApplication::focusWidget()), qPrintable(focusName()));
        nav->pop();
        QVERIFY(QTest::qWaitFor([&] { return nav->depth() == 1; }, 5000));
    }

private:
    QStringList trail_;
    static QString focusName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("nothing"); }
    // Sends a key where the keyboard would: to the focused widget, else the window.
    static void key(QWidget* window, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at ? at : window, Qt::Key(k), mods);
        QCoreApplication::processEvents();  // a control that takes no press passes the focus on
    }
    // Tabs (backwards when told) at most `most` times until the control of that name inside
    // within has the focus.
    bool tabTo(QWidget* window, const QWidget* within, const QString& name, int most, bool backwards = false) {
        trail_.clear();
        for (int i = 0;; ++i) {
            QWidget* at = QApplication::focusWidget();
            if (at && at->objectName() == name && within->isAncestorOf(at) && at->isVisible()) return true;
            if (i == most) return false;
            if (backwards) key(window, Qt::Key_Backtab, Qt::ShiftModifier);
            else key(window, Qt::Key_Tab);
            trail_ << focusName();
        }
    }

    static QString goalTextFor(const Json& goal) { return str(field(goal, "en")); }
};

PM_TEST_MAIN(TestTalkRoad)
#include "tst_talk_road.moc"
