// The lesson list: groups in the server's order with their done counts, the proposed
// lesson's marks and its scroll into the middle, and the reloads after a lesson.

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/text.h"
#include "app/screens/frame/nav.h"
#include "app/ui/navigator.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/lessons/lesson.h"
#include "app/screens/lessons/lessons.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

#include <memory>

using namespace kit;

using screentest::find;
using screentest::texts;

namespace {

// Path of the lesson list; serve() replaces its reply and listGets() counts the GETs made on it,
// which is how the tests tell that a load or a reload happened.
const QString kList = QStringLiteral("/api/lessons");

// Builds one lesson entry for a list reply; titles come from the id, so id "a1-x" gives "Title
// a1-x" and "Titre a1-x". An empty id leaves out the "id" key, and a discarded level leaves out
// the "level" key, while nullptr stores a JSON null.
Json row(const std::string& id, Json level, int n, bool done = false) {
    Json l = Json::object();
    if (!id.empty()) l["id"] = id;
    if (!level.is_discarded()) l["level"] = std::move(level);
    l["n"] = n;
    l["title_en"] = "Title " + id;
    l["title_fr"] = "Titre " + id;
    l["done"] = done;
    return l;
}

}  // namespace

// Each test opens a fresh Navigator on the lessons screen against the running TestServer, and
// shapes the list through faults that replace the server's own replies.
class TestLessons : public QObject {
    Q_OBJECT
    TestServer server_;
    // Owned here and reset in cleanup(), so no screen, timer or animation outlives its test.
    std::unique_ptr<Navigator> nav_;

    // A fault with status 200 and the given body on GETs of the list. With times=1 followed by a
    // second serve(), the first load sees the first reply and later loads see the second, which
    // backFromLessonKeepsTheList and the reload test rely on.
    void serve(const Json& reply, int times = -1) { server_.fault(kList, Json{{"status", 200}, {"body", reply.dump()}, {"method", "GET"}, {"times", times}}); }
    size_t listGets() { return server_.requests(kList, QStringLiteral("GET")).size(); }
    // The session refresh the list is expected to ask for after a lesson closes; the tests count
    // these GETs to check it happens once per close.
    size_t homeGets() { return server_.requests(QStringLiteral("/api/home"), QStringLiteral("GET")).size(); }

    // Opens the lessons screen at 420 wide and the given height, then waits up to 10 s for its
    // first data. It returns nullptr when the top is not a LessonsScreen or no data came, so each
    // caller checks the result.
    LessonsScreen* open(int height = 820) {
        nav_ = std::make_unique<Navigator>(new QWidget);
        nav_->resize(420, height);
        nav_->show();
        pmDetach(Nav::lessons(nav_->first()));
        auto* screen = qobject_cast<LessonsScreen*>(nav_->top());
        if (!screen || !QTest::qWaitFor([&] { return screen->frame()->data().has_value(); }, 10000)) return nullptr;
        return screen;
    }

    // Rows are named "lessons.row.<id>". This is null for a row that was never built (far away in
    // a long list) or that went away on a reload.
    QWidget* rowOf(QWidget* screen, const QString& id) { return find(screen, QStringLiteral("lessons.row.") + id); }
    // The list's glide to its proposed row is over (or was never due).
    static bool glided(QWidget* screen) {
        // A missing timer counts as done. A running animation anywhere under the screen counts as
        // not done, so an unrelated running animation also holds the check back.
        if (auto* timer = find<QTimer>(screen, QStringLiteral("lessons.scrollTimer")); timer && timer->isActive()) return false;
        for (auto* a : screen->findChildren<QVariantAnimation*>())
            if (a->state() == QAbstractAnimation::Running) return false;
        return true;
    }

private slots:
    // The server starts once for the whole class.
    void initTestCase() { QVERIFY(server_.start()); }
    // Each test gets a new guest session and the server's own list, such as a0-bonjour proposed,
    // unless it adds faults.
    void init() {
        server_.startGuestSession();
        server_.clearFaults();
    }
    void cleanup() {
        nav_.reset();
        // qWait(0) processes events, including posted deletions, so the old navigator's widgets
        // are gone before the next test starts.
        QTest::qWait(0);
    }

    // Only A0 to B2 have their own titles. C1, C2, an empty level and the lower case "a1" all fall
    // back to "Lessons", so the match is case-sensitive.
    void levelTitles_data() {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("title");
        QTest::newRow("A0") << "A0"
                            << "The very beginning";
        QTest::newRow("A1") << "A1"
                            << "First steps";
        QTest::newRow("A2") << "A2"
                            << "Everyday life";
        QTest::newRow("B1") << "B1"
                            << "Speaking freely";
        QTest::newRow("B2") << "B2"
                            << "Going further";
        QTest::newRow("C1") << "C1"
                            << "Lessons";
        QTest::newRow("C2") << "C2"
                            << "Lessons";
        QTest::newRow("empty") << ""
                               << "Lessons";
        QTest::newRow("lower case") << "a1"
                                    << "Lessons";
    }
    void levelTitles() {
        QFETCH(QString, level);
        QFETCH(QString, title);
        QCOMPARE(LessonsScreen::levelTitle(level), title);
    }

    // Groups follow the server's order, whatever the table's; counts and bars per group.
    void groupsInServerOrder() {
        // The A1 rows are split by A0 and C1 rows in the reply. "none" has no level key and "nul"
        // has a null level, and both land in one group with an empty chip. The last two entries
        // are not objects and get no row.
        Json lessons = Json::array({row("a1-x", "A1", 1, true), row("a0-x", "A0", 1), row("a1-y", "A1", 2), row("c1-x", "C1", 1), row("a1-z", "A1", 3),
                                    row("none", Json::value_t::discarded, 1), row("nul", nullptr, 2), Json("not a lesson"), Json(4)});
        serve(Json{{"lessons", lessons}, {"next", "a0-x"}});
        LessonsScreen* screen = open();
        QVERIFY(screen);
        QCOMPARE(texts(screen, QStringLiteral("lessons.intro")),
                 QStringList{QStringLiteral("Short lessons, about five minutes each. Listen, say it aloud, then a quick check.")});
        // A1 comes first because it appears first in the reply; C1 and the levelless group both
        // take the fallback title.
        QCOMPARE(texts(screen, QStringLiteral("lessons.levelTitle")), (QStringList{"First steps", "The very beginning", "Lessons", "Lessons"}));
        QStringList chips;
        for (auto* c : screen->findChildren<PmChip*>(QStringLiteral("lessons.levelChip"))) chips << c->text();
        QCOMPARE(chips, (QStringList{"A1", "A0", "C1", ""}));
        // A1 has three rows and one is done, so "1 of 3" and a bar at 1/3. The levelless group
        // counts "none" and "nul", so "0 of 2".
        QCOMPARE(texts(screen, QStringLiteral("lessons.count")), (QStringList{"1 of 3", "0 of 1", "0 of 1", "0 of 2"}));
        QCOMPARE(find<PmBar>(screen, QStringLiteral("lessons.bar.A1"))->value(), 1.0 / 3);
        QCOMPARE(find<PmBar>(screen, QStringLiteral("lessons.bar.A0"))->value(), 0.0);
        // Rows keep the reply's order inside their group: the A1 rows come before A0's.
        QStringList order;
        // The filter on object name skips other Pressables on the screen. The expected order keeps
        // a1-y and a1-z with a1-x even though a0-x came between them in the reply.
        for (auto* r : screen->findChildren<Pressable*>()) {
            const QString id = r->property("lessonId").toString();
            if (r->objectName().startsWith(QStringLiteral("lessons.row."))) order << id;
        }
        QCOMPARE(order, (QStringList{"a1-x", "a1-y", "a1-z", "a0-x", "c1-x", "none", "nul"}));
    }

    // Replies that carry no usable lesson array: an empty one, none at all, a string, and a
    // top-level array instead of an object.
    void emptyListShowsNoteOnly_data() {
        QTest::addColumn<QString>("reply");
        QTest::newRow("empty list") << R"({"lessons":[],"next":"a0-x"})";
        QTest::newRow("missing") << R"({})";
        QTest::newRow("not a list") << R"({"lessons":"many"})";
        QTest::newRow("not a map") << R"([1,2,3])";
    }
    void emptyListShowsNoteOnly() {
        QFETCH(QString, reply);
        // The reply text goes out as the body unchanged, so the top-level array case reaches the
        // screen as written.
        server_.fault(kList, Json{{"status", 200}, {"body", ss(reply)}, {"method", "GET"}});
        LessonsScreen* screen = open();
        QVERIFY(screen);
        // With nothing to list, the screen shows only the note; the intro is absent and the top
        // bar keeps its title.
        QCOMPARE(find<GmNote>(screen, QStringLiteral("gmNote"))->text(), QStringLiteral("There are no lessons yet. Please come back soon."));
        QVERIFY(!find(screen, QStringLiteral("lessons.intro")));
        QCOMPARE(find<GmTopBar>(screen, QStringLiteral("topBar"))->title(), QStringLiteral("Lessons"));
    }

    // Which row is proposed: the lesson whose id is "next"; an empty or missing "next" proposes none.
    void highlight_data() {
        // Two sentinel values tell the test to drop the key or to send null, since both differ
        // from sending an empty string.
        QTest::addColumn<QString>("next");  // "(missing)" for no key, "(null)" for null
        QTest::addColumn<QStringList>("proposed");
        QTest::newRow("a lesson") << "a0-b" << QStringList{"a0-b"};
        QTest::newRow("done and proposed") << "a0-done" << QStringList{"a0-done"};
        QTest::newRow("unknown") << "zz" << QStringList{};
        QTest::newRow("missing") << "(missing)" << QStringList{};
        QTest::newRow("null") << "(null)" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void highlight() {
        QFETCH(QString, next);
        QFETCH(QStringList, proposed);
        // The third row has no "id" key. The "empty" case shows that an empty "next" still
        // proposes nothing, not even a row without an id.
        Json lessons = Json::array({row("a0-done", "A0", 1, true), row("a0-b", "A0", 2), row("", "A0", 3)});
        Json reply = Json{{"lessons", lessons}};
        if (next == "(null)") reply["next"] = nullptr;
        else if (next != "(missing)") reply["next"] = ss(next);
        serve(reply);
        LessonsScreen* screen = open();
        QVERIFY(screen);
        QStringList marked;
        for (auto* r : screen->findChildren<Pressable*>())
            if (r->objectName().startsWith(QStringLiteral("lessons.row.")) && r->property("proposed").toBool()) marked << r->property("lessonId").toString();
        QCOMPARE(marked, proposed);
        // At most one start chip exists, and only on the proposed row.
        QCOMPARE(int(screen->findChildren<PmChip*>(QStringLiteral("lessons.start")).size()), int(proposed.size()));
        // A proposed row shows the start chip in place of the chevron; each other row shows the
        // chevron.
        for (const QString& id : {QStringLiteral("a0-done"), QStringLiteral("a0-b")}) {
            QWidget* r = rowOf(screen, id);
            const bool isProposed = proposed.contains(id);
            QCOMPARE(bool(find(r, QStringLiteral("lessons.start"))), isProposed);
            QCOMPARE(bool(find(r, QStringLiteral("lessons.chevron"))), !isProposed);
        }
        // Done wins over proposed for the badge.
        QCOMPARE(rowOf(screen, "a0-done")->findChild<QWidget*>("lessons.badge")->accessibleName(), QStringLiteral("✓"));
        // A row that is not done shows its number n, here 2, as its badge.
        QCOMPARE(rowOf(screen, "a0-b")->findChild<QWidget*>("lessons.badge")->accessibleName(), QStringLiteral("2"));
    }

    // 350 ms after opening, the proposed row glides to the middle of the view.
    void proposedScrolledToCentre() {
        // Fourteen rows in two levels at a height of 600, with l11 in the A2 group proposed.
        Json lessons = Json::array();
        for (int i = 1; i <= 14; ++i) lessons.push_back(row("l" + std::to_string(i), i <= 7 ? "A1" : "A2", i));
        serve(Json{{"lessons", lessons}, {"next", "l11"}});
        LessonsScreen* screen = open(600);
        QVERIFY(screen);
        auto* scroll = find<QScrollArea>(screen, QStringLiteral("lessons.scroll"));
        QVERIFY(scroll);
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        // Still at 0 150 ms before the delay ends. The margin keeps timer jitter from failing the
        // check before the glide is due.
        QTest::qWait(LessonsScreen::kScrollDelayMs - 150);
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        QTRY_VERIFY(glided(screen));
        QWidget* r = rowOf(screen, "l11");
        // The middle of the row, mapped into the viewport, must lie within 2 px of the viewport's
        // middle.
        const int centre = r->mapTo(scroll->viewport(), QPoint(0, r->height() / 2)).y();
        QVERIFY2(qAbs(centre - scroll->viewport()->height() / 2) <= 2, qPrintable(QString::number(centre)));
    }

    // A long list builds the rows near the view, the proposed one among them, and glides to it.
    void longListBuildsRowsNearTheView() {
        Json lessons = Json::array();
        // Six hundred rows, 300 per level, with l450 in the second level proposed.
        for (int i = 1; i <= 600; ++i) lessons.push_back(row("l" + std::to_string(i), i <= 300 ? "A1" : "A2", i));
        serve(Json{{"lessons", lessons}, {"next", "l450"}});
        LessonsScreen* screen = open(600);
        QVERIFY(screen);
        int built = 0;
        for (auto* r : screen->findChildren<Pressable*>())
            if (r->objectName().startsWith(QStringLiteral("lessons.row."))) ++built;
        // Only rows near the view are built. Fewer than 100 of 600 shows that rows far off are
        // left out, while the proposed row is built early so the glide has a target.
        QVERIFY2(built < 100, qPrintable(QString::number(built)));
        QVERIFY(rowOf(screen, "l1"));
        QVERIFY(rowOf(screen, "l450") && rowOf(screen, "l450")->property("proposed").toBool());
        QVERIFY(!rowOf(screen, "l600"));
        QTRY_VERIFY(glided(screen));
        auto* scroll = find<QScrollArea>(screen, QStringLiteral("lessons.scroll"));
        QWidget* r = rowOf(screen, "l450");
        const int centre = r->mapTo(scroll->viewport(), QPoint(0, r->height() / 2)).y();
        QVERIFY2(qAbs(centre - scroll->viewport()->height() / 2) <= 2, qPrintable(QString::number(centre)));
        // Retried, since the rows around l450 are built only after the glide brings them near the
        // view.
        QTRY_VERIFY(rowOf(screen, "l455"));  // its neighbours, once in view
        // Scrolling to the bottom must build the last row and show it.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTRY_VERIFY(rowOf(screen, "l600") && rowOf(screen, "l600")->isVisible());
    }

    // Leaving within 350 ms cancels the pending scroll.
    void leavingCancelsScroll() {
        Json lessons = Json::array();
        // One level of fourteen rows, with l12 proposed, so a glide is due after opening.
        for (int i = 1; i <= 14; ++i) lessons.push_back(row("l" + std::to_string(i), "A1", i));
        serve(Json{{"lessons", lessons}, {"next", "l12"}});
        LessonsScreen* screen = open(600);
        QVERIFY(screen);
        QPointer<QTimer> timer = find<QTimer>(screen, QStringLiteral("lessons.scrollTimer"));
        // The data is already in when open() returns, so the glide's timer is pending at that
        // point.
        QVERIFY(timer && timer->isActive());
        QPointer<QScrollArea> scroll = find<QScrollArea>(screen, QStringLiteral("lessons.scroll"));
        // Popping before the delay runs out must stop the glide from ever moving the list.
        nav_->pop();
        QTest::qWait(LessonsScreen::kScrollDelayMs + 300);
        // The timer may already be deleted, so a null QPointer passes as well as an inactive
        // timer.
        QVERIFY(!timer || !timer->isActive());
        QVERIFY(!scroll || scroll->verticalScrollBar()->value() == 0);
        QTRY_VERIFY(!timer);  // gone with the list
    }

    // Back from a lesson: the session is refreshed and the list loaded again, with a fresh state.
    void reloadAfterLessonCloses() {
        // The server's own list, loaded once.
        LessonsScreen* screen = open();
        QVERIFY(screen);
        QCOMPARE(listGets(), size_t(1));
        QWidget* proposed = nullptr;
        for (auto* r : screen->findChildren<Pressable*>())
            if (r->property("proposed").toBool()) proposed = r;
        QVERIFY(proposed);
        QCOMPARE(proposed->property("lessonId").toString(), QStringLiteral("a0-bonjour"));
        // The second tap must not push a second lesson. The depth stays at 3 after a further 100
        // ms, so only one lesson sits on top of the list.
        static_cast<Pressable*>(proposed)->tap();
        static_cast<Pressable*>(proposed)->tap();  // one lesson, however many taps
        QTRY_COMPARE(nav_->depth(), 3);
        QTest::qWait(100);
        QCOMPARE(nav_->depth(), 3);
        auto* lesson = qobject_cast<LessonScreen*>(nav_->top());
        QVERIFY(lesson);
        QCOMPARE(lesson->id(), QStringLiteral("a0-bonjour"));
        // Opening a lesson does not reload the list.
        QCOMPARE(listGets(), size_t(1));
        // Closing the lesson must bump the generation by exactly one, with one more list GET and
        // one /api/home GET.
        const int generation = screen->frame()->generation();
        nav_->pop();
        QTRY_COMPARE(listGets(), size_t(2));
        QTRY_COMPARE(screen->frame()->generation(), generation + 1);
        QCOMPARE(homeGets(), size_t(1));
        QTRY_VERIFY(screen->frame()->data().has_value());
        QVERIFY(rowOf(screen, "a0-bonjour"));
    }

    // A lesson replaced by its next lesson: the list reloads at the replacement, and again
    // when the replacing lesson closes, so its marks are never stale.
    void reloadAroundNextLesson() {
        // A lesson with no phrases and no quiz, so after Start it reaches its end quickly and
        // offers the next lesson.
        server_.fault(QStringLiteral("/api/lessons/a0-bonjour"),
                      Json{{"status", 200}, {"body", R"({"title_en":"Saying hello","phrases":[],"quiz":[]})"}, {"method", "GET"}});
        LessonsScreen* screen = open();
        QVERIFY(screen);
        static_cast<Pressable*>(rowOf(screen, "a0-bonjour"))->tap();
        QTRY_COMPARE(nav_->depth(), 3);
        QWidget* lesson = nav_->top();
        QTRY_VERIFY(find(lesson, QStringLiteral("lesson.start")));
        find<PmButton>(lesson, QStringLiteral("lesson.start"))->tap();
        QTRY_VERIFY_WITH_TIMEOUT(find(lesson, QStringLiteral("lesson.nextLesson")), 10000);
        // The next lesson replaces the current one. The list reloads once right away (a second
        // GET) with the session refreshed, and shows a0-bonjour done and a0-presenter proposed.
        find<PmButton>(lesson, QStringLiteral("lesson.nextLesson"))->tap();

        QTRY_COMPARE(listGets(), size_t(2));
        QCOMPARE(homeGets(), size_t(1));
        QTRY_VERIFY(screen->frame()->data().has_value());
        QTRY_VERIFY(rowOf(screen, "a0-bonjour"));
        QCOMPARE(rowOf(screen, "a0-bonjour")->property("done").toBool(), true);
        QCOMPARE(rowOf(screen, "a0-presenter")->property("proposed").toBool(), true);
        QCOMPARE(texts(screen, QStringLiteral("lessons.count")).value(0), QStringLiteral("1 of 3"));

        auto* second = qobject_cast<LessonScreen*>(nav_->top());
        QVERIFY(second);
        QCOMPARE(second->id(), QStringLiteral("a0-presenter"));
        // While the second lesson stays open, waiting shows no further reload.
        QTest::qWait(100);
        QCOMPARE(listGets(), size_t(2));
        nav_->pop();
        // Closing the second lesson reloads once more and refreshes the session a second time. The
        // 200 ms wait after it shows no duplicate load.
        QTRY_COMPARE(listGets(), size_t(3));
        QCOMPARE(homeGets(), size_t(2));
        QTest::qWait(200);
        QCOMPARE(listGets(), size_t(3));
    }

    // Back from a lesson with the same list: the rows stay, the lesson done shows its tick,
    // the next one its mark, its level its count; the list centres the newly proposed lesson
    // and the keyboard, given back to the lesson done, goes on to it with its ring.
    void backFromLessonKeepsTheList() {
        // Twenty rows, l1 to l10 in A1 and l11 to l20 in A2, with the first `done` of them done.
        auto listed = [](int done, const std::string& next) {
            Json lessons = Json::array();
            for (int i = 1; i <= 20; ++i) lessons.push_back(row("l" + std::to_string(i), i <= 10 ? "A1" : "A2", i, i <= done));
            return Json{{"lessons", lessons}, {"next", next}};
        };
        // The first load sees 14 done with l15 proposed; every later load sees 15 done with l16
        // proposed. l15 opens as an empty lesson.
        serve(listed(14, "l15"), 1);
        serve(listed(15, "l16"));
        server_.fault(QStringLiteral("/api/lessons/l15"), Json{{"status", 200}, {"body", R"({"title_en":"Fifteen","phrases":[],"quiz":[]})"}, {"method", "GET"}});
        LessonsScreen* screen = open(600);
        QVERIFY(screen);
        auto* scroll = find<QScrollArea>(screen, QStringLiteral("lessons.scroll"));
        QTRY_VERIFY(glided(screen));  // glided to the proposed row
        QPointer<QWidget> row15 = rowOf(screen, "l15"), row16 = rowOf(screen, "l16");
        QVERIFY(row15 && row16);
        const int y = scroll->verticalScrollBar()->value();
        // The first glide moved the list down to l15, so y is above 0 and the later glide to l16
        // can be told apart from it.
        QVERIFY(y > 0);
        QTRY_VERIFY(!nav_->arriving(screen));
        // The keyboard's road: the window has the keys, so focus changes come in with rings.
        QApplication::setActiveWindow(nav_.get());
        QVERIFY(QTest::qWaitForWindowActive(nav_.get()));
        if (QWidget* was = QApplication::focusWidget()) was->clearFocus();
        QVERIFY(keeps::focus(row15));
        QVERIFY(pmFocusRing(row15));
        // keeps::watch runs the first lambda and waits for the second; r must report the watch
        // kept. The options let pmFocusRing widgets go away and leave focus and scroll out of the
        // check, since both change here on purpose.
        const auto r = keeps::watch(
            screen,
            [&] {
                // Space on the focused row opens its lesson as a tap would. The pop waits until
                // the navigator stops animating.
                QTest::keyClick(row15, Qt::Key_Space);
                QVERIFY(QTest::qWaitFor([&] { return qobject_cast<LessonScreen*>(nav_->top()) != nullptr; }, 5000));
                QVERIFY(QTest::qWaitFor([&] { return !nav_->isAnimating(); }, 5000));
                nav_->pop();
            },
            [&] {
                // The end state: the list is back on top after its second GET, l15 is done, the
                // focus has moved on to l16 and the glide is over.
                return nav_->top() == screen && listGets() == 2 && screen->frame()->data().has_value() && row15 && row15->property("done").toBool() && row16 &&
                       row16->hasFocus() && glided(screen);
            },
            // A ring lives while its control has the focus.
            {.mayGo = {"pmFocusRing"}, .checkFocus = false, .checkScroll = false});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QVERIFY(pmFocusRing(row16));
        // The list glided further down, to l16, and centred it.
        QVERIFY(scroll->verticalScrollBar()->value() > y);
        const int centre = row16->mapTo(scroll->viewport(), QPoint(0, row16->height() / 2)).y();
        QVERIFY2(qAbs(centre - scroll->viewport()->height() / 2) <= 2, qPrintable(QString::number(centre)));
        QCOMPARE(find(row15, QStringLiteral("lessons.badge"))->accessibleName(), QStringLiteral("✓"));
        QVERIFY(!row15->property("proposed").toBool() && !find(row15, QStringLiteral("lessons.start"))->isVisible());
        QVERIFY(row16->property("proposed").toBool() && find(row16, QStringLiteral("lessons.start"))->isVisible());
        QVERIFY(!find(row16, QStringLiteral("lessons.chevron"))->isVisible());
        // A1 has all ten done; A2 has l11 to l15 done, so "5 of 10". The bar's shown value is
        // retried until it reaches 0.5.
        QCOMPARE(texts(screen, QStringLiteral("lessons.count")), (QStringList{"10 of 10", "5 of 10"}));
        QTRY_COMPARE(find<PmBar>(screen, QStringLiteral("lessons.bar.A2"))->shown(), 0.5);
    }

    // A reload keeps the list: the row of a lesson that stays in its level is the same widget,
    // in the reply's new order; a lesson that went or moved to another level has its row go
    // (a focused one hands the focus to the row that takes its place), a new one gets a row.
    void reloadKeepsTheRowsOfTheLessonsThatStay_data() {
        // Each row is one second reply, given as ids with their levels side by side.
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("levels");
        QTest::addColumn<bool>("kept");        // b's row is the same widget
        QTest::addColumn<QString>("focused");  // the lesson whose row has the focus after, from b's
        QTest::newRow("same") << QStringList{"a", "b", "c"} << QStringList{"A1", "A1", "A2"} << true << "b";
        QTest::newRow("one more") << QStringList{"a", "b", "c", "d"} << QStringList{"A1", "A1", "A2", "A2"} << true << "b";
        // With b gone, the focus falls to a; with only c left, in "level gone", it falls to c.
        QTest::newRow("one gone") << QStringList{"a", "c"} << QStringList{"A1", "A2"} << false << "a";
        QTest::newRow("reordered") << QStringList{"b", "a", "c"} << QStringList{"A1", "A1", "A2"} << true << "b";
        QTest::newRow("moved level") << QStringList{"a", "b", "c"} << QStringList{"A1", "A2", "A2"} << false << "a";
        QTest::newRow("level gone") << QStringList{"c"} << QStringList{"A2"} << false << "c";
        QTest::newRow("new level first") << QStringList{"z", "a", "b", "c"} << QStringList{"A0", "A1", "A1", "A2"} << true << "b";
    }
    void reloadKeepsTheRowsOfTheLessonsThatStay() {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, levels);
        QFETCH(bool, kept);
        QFETCH(QString, focused);
        // The first load has a and b in A1 and c in A2, with a proposed. The second load is built
        // from the row data, all done and with "next" empty, so no row is proposed after the
        // reload.
        serve(Json{{"lessons", {row("a", "A1", 1), row("b", "A1", 2), row("c", "A2", 3)}}, {"next", "a"}}, 1);
        Json lessons = Json::array();
        for (int i = 0; i < ids.size(); ++i) lessons.push_back(row(ids[i].toStdString(), levels[i].toStdString(), i + 1, true));
        serve(Json{{"lessons", lessons}, {"next", ""}});
        LessonsScreen* screen = open();
        QVERIFY(screen);
        // The frame's body is held so the test can check that the reload reuses it rather than
        // building a new one.
        QPointer<QWidget> body = screen->frame()->body(), a = rowOf(screen, "a"), b = rowOf(screen, "b"), c = rowOf(screen, "c");
        QVERIFY(body && a && b && c);
        QTRY_VERIFY(!nav_->arriving(screen));
        QVERIFY(keeps::focus(b));
        const int generation = screen->frame()->generation();
        // A reload by hand, with b focused. It ends when the generation has moved on and data is
        // present.
        screen->frame()->reload();
        QTRY_VERIFY(screen->frame()->generation() > generation && screen->frame()->data().has_value());
        // Retried, because a row that goes may be deleted only after the new data has arrived.
        QTRY_COMPARE(bool(b), kept);
        QCOMPARE(screen->frame()->body(), body.data());
        // a's row survives only if a is still in the reply and still in A1.
        QCOMPARE(bool(a), ids.contains("a") && levels[ids.indexOf("a")] == QLatin1String("A1"));
        QCOMPARE(bool(c), ids.contains("c"));
        for (const QString& id : ids) {
            QWidget* r = rowOf(screen, id);
            QVERIFY2(r && r->isVisibleTo(screen) && r->property("done").toBool() && !r->property("proposed").toBool(), qPrintable(id));
        }
        // The levels and their rows stand in the reply's order, down the page.
        auto inOrder = [&] {
            // Each row's top, in the reply's order, must sit strictly below the previous one. It
            // is retried while the layout settles.
            int y = -1;
            for (const QString& id : ids) {
                const int at = rowOf(screen, id)->mapTo(screen, QPoint(0, 0)).y();
                if (at <= y) return false;
                y = at;
            }
            return true;
        };
        QTRY_VERIFY(inOrder());
        levels.removeDuplicates();
        // One "lessons.level.<L>" widget for each distinct level, and as many "lessons.rows."
        // containers as there are levels; "level gone" leaves just one.
        for (const QString& level : levels) QVERIFY2(find(screen, QStringLiteral("lessons.level.") + level), qPrintable(level));
        QTRY_COMPARE(int(screen->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^lessons\\.rows\\."))).size()), int(levels.size()));
        QTRY_COMPARE(screen->window()->focusWidget(), rowOf(screen, focused));
    }

    void failedLoadAndTryAgain() {
        // A single 500 whose message the frame shows as its error. The retry then gets the
        // server's own list, since the fault was used up.
        server_.fault(kList, Json{{"status", 500}, {"body", R"({"message":"No list today."})"}, {"times", 1}});
        // Opened by hand, because open() would wait for data that never arrives and return
        // nullptr.
        nav_ = std::make_unique<Navigator>(new QWidget);
        nav_->show();
        pmDetach(Nav::lessons(nav_->first()));
        auto* screen = qobject_cast<LessonsScreen*>(nav_->top());
        QVERIFY(screen);
        QTRY_VERIFY(screen->frame()->error());
        QCOMPARE(*screen->frame()->error(), QStringLiteral("No list today."));
        screen->frame()->reload();
        QTRY_VERIFY(screen->frame()->data().has_value());
        QVERIFY(rowOf(screen, "a0-bonjour"));
    }
};

PM_TEST_MAIN(TestLessons)
#include "tst_lessons.moc"
