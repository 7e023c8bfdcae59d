// The notebook's practice with the keyboard alone, wide (the sidebar beside the page) and
// narrow, against the stand-in server: "Practise" hands the keyboard to the first sentence's
// microphone (not to the back arrow, where one Return would end the practice), the verdict to
// its "Next", "Next" to the next sentence's microphone, and "Done" back to "Practise", each
// with its ring.

#include "app/screens/activity/say_practice.h"
#include "app/screens/frame/shell.h"
#include "app/screens/notebook/notebook.h"
#include "app/speech/speech_check.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/navigator.h"
#include "tests/support/key_walk.h"
#include "tests/support/road.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace kit;

using road::find;
using screentest::focusName;

namespace {

// Builds one notebook item. Only "said" and "better" carry the index, so the two items stay
// distinct while sharing kind, place, date, meaning and reason.
Json mistake(int i) {
    Json it = Json::object();
    it["kind"] = "grammar";
    it["where"] = "At the café";
    it["date"] = "14 Dec";
    it["said"] = "Je veux un café " + std::to_string(i);
    it["better"] = "Je voudrais un café " + std::to_string(i);
    it["meaning"] = "I would like a coffee";
    it["why"] = "More polite.";
    return it;
}

}  // namespace

// Runs each data row on a fresh shell, reached first through the sidebar and then through the
// narrow navigator, and follows focus through a two-sentence practice.
class TestNotebookKeysRoad : public QObject {
    Q_OBJECT
    Road road_;
    // Replaced for each data row and reset in cleanup(), so no focus or navigation state carries
    // over from one row to the next.
    std::unique_ptr<Shell> shell_;
    // The lambda reads shell_ at each call rather than capturing a pointer once, because every row
    // swaps in a new shell.
    keywalk::Walk walk_{[this] { return static_cast<QWidget*>(shell_.get()); }};

    Navigator* nav() const { return shell_->navigator(); }

private slots:
    void initTestCase() {
        QVERIFY2(road_.start({.speechFinishMs = 10}), qPrintable(road_.error()));
        Json items = Json::array();
        for (int i = 0; i < 2; ++i) items.push_back(mistake(i));
        const Json reply{{"items", items}, {"kinds", Json{{"grammar", 2}}}};
        // GET /api/notebook always answers 200 with these two grammar items, and "kinds" counts
        // both, so the practice has exactly two sentences.
        road_.server().fault(QStringLiteral("/api/notebook"), Json{{"status", 200}, {"body", reply.dump()}, {"method", "GET"}});
    }
    void cleanupTestCase() {
        shell_.reset();
        road_.stop();
    }
    void cleanup() { shell_.reset(); }

    void practiceByKeyboard_data() {
        QTest::addColumn<bool>("wide");
        QTest::newRow("wide") << true;
        QTest::newRow("narrow") << false;
    }
    void practiceByKeyboard() {
        QFETCH(bool, wide);
        // 1280 wide shows the sidebar. 420 wide leaves only the navigator's own notebook link.
        shell_ = road_.openShell(wide ? 1280 : 420, wide ? 820 : 880);
        QVERIFY(keywalk::activate(shell_.get()));
        if (wide) {
            // In the wide layout the sidebar row must accept focus directly. In the narrow layout,
            // focus is walked to the link, with 80 as the bound given to reaches().
            auto* row = find<Pressable>(shell_.get(), QStringLiteral("sideLink_notebook"));
            QVERIFY(row && keeps::focus(row));
        } else {
            QVERIFY(QTest::qWaitFor([&] { return find(shell_.get(), QStringLiteral("link_notebook")) != nullptr; }, 10000));
            QVERIFY2(walk_.reaches(nav(), QStringLiteral("link_notebook"), 80), walk_.why(QStringLiteral("link_notebook")).constData());
        }
        walk_.key(Qt::Key_Return);
        QPointer<NotebookScreen> screen;
        // QPointer turns a destroyed screen into null, so the wait cannot touch a dangling
        // pointer. The Practise control must exist before focus is walked.
        QVERIFY(QTest::qWaitFor([&] { return (screen = qobject_cast<NotebookScreen*>(nav()->top())) && find(screen, QStringLiteral("notebook.practise")); }, 10000));
        // Focus is walked only after the navigator has stopped animating the push.
        QVERIFY(QTest::qWaitFor([&] { return !nav()->isAnimating(); }, 5000));
        QVERIFY2(walk_.reaches(screen, QStringLiteral("notebook.practise"), 3), walk_.why(QStringLiteral("notebook.practise")).constData());
        walk_.key(Qt::Key_Return);

        for (int i = 0; i < 2; ++i) {
            QPointer<SayPractice> say;
            // Sentence i appears as "notebook.say.i" only once the previous sentence's "Next" has
            // been pressed.
            QVERIFY(QTest::qWaitFor([&] { return (say = road::shown<SayPractice>(screen, QStringLiteral("notebook.say.%1").arg(i))) != nullptr; }, 3000));
            QVERIFY2(keywalk::Walk::lands(say, QStringLiteral("sayPractice.mic")), keywalk::at(QStringLiteral("sentence %1").arg(i)).constData());
            const QString fr = QStringLiteral("Je voudrais un café %1").arg(i);
            road_.script(fr);
            walk_.key(Qt::Key_Space);
            QVERIFY2(QTest::qWaitFor([&] { return say && say->speechCheck()->state() == MicState::recording; }, 15000), qPrintable(fr));
            QVERIFY2(road_.speak(fr), qPrintable(road_.error()));
            // The second Space ends the recording. The wait then holds until a verdict exists.
            walk_.key(Qt::Key_Space);
            QVERIFY2(QTest::qWaitFor([&] { return say && bool(say->check()); }, 15000), qPrintable(fr));
            QVERIFY2(keywalk::Walk::lands(say, QStringLiteral("sayPractice.next")), keywalk::at(QStringLiteral("verdict %1").arg(i)).constData());
            // On the second pass this Return acts as "Done" and closes the practice.
            walk_.key(Qt::Key_Return);
        }
        // "Done": back on the list, where the practice began.
        QVERIFY2(keywalk::Walk::lands(screen, QStringLiteral("notebook.practise")), keywalk::at(QStringLiteral("done")).constData());
        // The practice ended without leaving the notebook, which is still the navigator's top
        // screen.
        QCOMPARE(nav()->top(), screen.data());
    }
};

PM_TEST_MAIN(TestNotebookKeysRoad)
#include "tst_notebook_keys_road.moc"
