// The picture dictionary keeps the learner's place: opening a word leaves the grid where it
// was with the tapped tile in view, the open card does not pop again at each keystroke, and
// the theme row stays where it was scrolled to when a theme is tapped.

#include "app/base/async.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/dictionary/dictionary.h"
#include "app/screens/frame/nav.h"
#include "app/ui/kit/chip_row.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/image.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_keeps.h"

#include <QLineEdit>
#include <QSet>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <map>
#include <memory>

using namespace kit;

using screentest::find;

namespace {

// The shown pressable named with prefix lying wholly in area's view, nearest its start.
Pressable* firstInView(QAbstractScrollArea* area, const QString& prefix, bool sideways) {
    Pressable* best = nullptr;
    int bestAt = 1 << 30;
    for (auto* p : area->findChildren<Pressable*>()) {
        if (!p->isVisible() || !p->objectName().startsWith(prefix)) continue;
        const QRect r(p->mapTo(area->viewport(), QPoint(0, 0)), p->size());
        if (!area->viewport()->rect().contains(r)) continue;
        const int at = sideways ? r.x() : r.y();
        if (at < bestAt) {
            bestAt = at;
            best = p;
        }
    }
    return best;
}

bool inView(QAbstractScrollArea* area, QWidget* w) { return w && area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size())); }

}  // namespace

class TestDictionaryPlace : public QObject {
    Q_OBJECT
    TestServer server_;
    std::unique_ptr<Navigator> nav_;

    QWidget* openScreen() {
        nav_ = screentest::stack(420, 760);
        pmDetach(Nav::dictionary(nav_->first()));
        QWidget* s = nav_->top();
        (void)QTest::qWaitFor([&] { return find(s, QStringLiteral("dictionary.body")) != nullptr; }, 10000);
        (void)pictures::settle(s, 0);
        return s;
    }
    QAbstractScrollArea* grid(QWidget* s) { return find<QAbstractScrollArea>(s, QStringLiteral("dictionary.scroll")); }
    PmChipRow* themes(QWidget* s) { return find<PmChipRow>(s, QStringLiteral("dictionary.themes")); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        screentest::startGuest(server_);
        PmImage::clearCache();
    }
    void cleanup() {
        nav_.reset();
        QTest::qWait(0);
    }

    // The tile tapped stays in view, in the same grid, and the list did not move.
    void openingAWordKeepsTheGrid() {
        QWidget* s = openScreen();
        QPointer<QAbstractScrollArea> area = grid(s);
        QPointer<Pressable> tapped;
        const QString moved = keeps::place(
            s,
            [&] {
                tapped = firstInView(area, QStringLiteral("dictionary.tile."), false);
                QVERIFY(tapped);
                tapped->tap();
            },
            [&] { return find(s, QStringLiteral("dictionary.detail")) != nullptr; }, {.scroll = QStringLiteral("dictionary.scroll")});
        QCOMPARE(moved, QString());
        QCOMPARE(grid(s), area.data());
        QVERIFY(tapped && tapped->property("open").toBool());
        QVERIFY(inView(area, tapped));
        // Another word: only its tile is marked open.
        QPointer<Pressable> next = firstInView(area, QStringLiteral("dictionary.tile."), false);
        if (next == tapped) {
            for (auto* p : area->findChildren<Pressable*>())
                if (p != tapped && p->objectName().startsWith(QLatin1String("dictionary.tile.")) && inView(area, p)) next = p;
        }
        QVERIFY(next && next != tapped);
        next->tap();
        QTRY_VERIFY(next->property("open").toBool());
        QVERIFY(!tapped->property("open").toBool());
        QVERIFY(inView(area, next));
    }

    // Typing while a word is open keeps its card as it is: no second entrance.
    void theOpenCardStaysWhileTyping() {
        QWidget* s = openScreen();
        static_cast<Pressable*>(firstInView(grid(s), QStringLiteral("dictionary.tile."), false))->tap();
        QTRY_VERIFY(find<Pop>(s, QStringLiteral("dictionary.detailPop")));
        QPointer<Pop> card = find<Pop>(s, QStringLiteral("dictionary.detailPop"));
        QTRY_COMPARE(card->phase(), Pop::Phase::done);
        auto* field = find<QLineEdit>(s, QStringLiteral("dictionary.search"));
        QApplication::setActiveWindow(s->window());
        field->setFocus();
        for (const QString& key : {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("f")}) {
            QTest::keyClicks(field, key);
            QTest::qWait(20);
            QVERIFY(card);
            QCOMPARE(card->phase(), Pop::Phase::done);
            QVERIFY(card->isVisible());
        }
        QVERIFY(field->hasFocus());
        QCOMPARE(field->text(), QStringLiteral("caf"));
    }

    // Tapping a theme far along the row leaves the row where it was.
    void theThemeRowKeepsItsPlace() {
        QWidget* s = openScreen();
        PmChipRow* row = themes(s);
        QVERIFY(row);
        QString chosen;
        const QString moved = keeps::place(
            s,
            [&] {
                Pressable* chip = firstInView(row, QStringLiteral("dictionary.theme."), true);
                QVERIFY(chip);
                chosen = chip->objectName();
                chip->tap();
            },
            [&] {
                auto* c = find(s, chosen);
                return c && c->property("selected").toBool();
            },
            {.scroll = QStringLiteral("dictionary.themes"), .sideways = true});
        QCOMPARE(moved, QString());
        QCOMPARE(themes(s), row);
        QVERIFY(row->moreBefore());
    }

    // The row is reached with a plain wheel and shows a fade where it is cut.
    void theThemeRowTakesTheWheel() {
        QWidget* s = openScreen();
        PmChipRow* row = themes(s);
        QTRY_VERIFY(row->horizontalScrollBar()->maximum() > 0);
        QVERIFY(row->moreAfter());
        QVERIFY(!row->moreBefore());
        const QPointF at(row->viewport()->width() / 2.0, row->viewport()->height() / 2.0);
        QWheelEvent e(at, row->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(row->viewport(), &e);
        QVERIFY(row->horizontalScrollBar()->value() > 0);
        QVERIFY(row->moreBefore());
    }

    void pictureAfterOpeningAWordScrolledDown() {
        QWidget* s = openScreen();
        auto* area = grid(s);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
        QTRY_VERIFY(firstInView(area, QStringLiteral("dictionary.tile."), false));
        firstInView(area, QStringLiteral("dictionary.tile."), false)->tap();
        QTRY_VERIFY(find(s, QStringLiteral("dictionary.detail")));
        QVERIFY(area->verticalScrollBar()->value() > 0);
        pictures::shoot(nav_.get(), "dictionary-after-open-scrolled");
    }

    // Typing in the search, clearing it and choosing a theme keep every tile of a word that
    // stays in the list, the focus in the field and the theme row where it was scrolled.
    void aNewListKeepsTheTilesThatStay_data() {
        QTest::addColumn<QStringList>("steps");  // text typed ("" clears), or "theme" for a chip far along
        QTest::newRow("a keystroke") << QStringList{"a"};
        QTest::newRow("the next keystroke narrows") << QStringList{"a", "r"};
        QTest::newRow("the search cleared") << QStringList{"ca", ""};
        QTest::newRow("another theme") << QStringList{"theme"};
        QTest::newRow("a theme after a search") << QStringList{"e", "", "theme"};
    }
    void aNewListKeepsTheTilesThatStay() {
        QFETCH(QStringList, steps);
        QWidget* s = openScreen();
        auto* screen = qobject_cast<DictionaryScreen*>(s);
        QVERIFY(screen && screen->frame()->data());
        const std::vector<Json> all = asMaps(field(*screen->frame()->data(), "themes"));
        QApplication::setActiveWindow(s->window());
        auto* box = find<QLineEdit>(s, QStringLiteral("dictionary.search"));
        QVERIFY(keeps::focus(box));
        PmChipRow* row = themes(s);
        QTRY_VERIFY(row->horizontalScrollBar()->maximum() > 0);
        row->horizontalScrollBar()->setValue(row->horizontalScrollBar()->maximum());
        for (const QString& step : steps) {
            QString theme;
            std::vector<Json> next;
            if (step == QLatin1String("theme")) {
                Pressable* chip = firstInView(row, QStringLiteral("dictionary.theme."), true);
                QVERIFY(chip && !chip->property("selected").toBool());
                theme = chip->objectName().mid(QStringLiteral("dictionary.theme.").size());
                for (const Json& t : all)
                    if (str(field(t, "id")) == theme) next = asMaps(field(t, "words"));
            } else {
                next = DictionaryScreen::search(all, step.isEmpty() ? QString() : box->text() + step);
                if (step.isEmpty()) next = asMaps(field(all.front(), "words"));
            }
            // The tiles of words that leave the list may go; every other widget stays.
            QSet<QString> staying;
            for (const Json& w : next) staying.insert(QStringLiteral("dictionary.tile.") + str(field(w, "id")));
            QStringList mayGo;
            for (auto* t : s->findChildren<Pressable*>())
                if (t->objectName().startsWith(QLatin1String("dictionary.tile.")) && !staying.contains(t->objectName()))
                    mayGo << t->objectName() << t->objectName() + QStringLiteral(".shadow");
            const keeps::Report r = keeps::watch(s,
                                                 [&] {
                                                     if (!theme.isEmpty()) static_cast<Pressable*>(find(s, QStringLiteral("dictionary.theme.") + theme))->tap();
                                                     else if (step.isEmpty()) box->clear();
                                                     else QTest::keyClicks(box, step);
                                                 },
                                                 {}, {.mayGo = mayGo});
            QVERIFY2(r.kept(), qPrintable(step + QStringLiteral(": ") + r.describe()));
            QVERIFY(box->hasFocus());
            // Each tile shown stands at its word's place in the new list; the first row is there.
            int firsts = 0;
            for (auto* t : find(s, QStringLiteral("dictionary.grid"))->findChildren<Pressable*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (t->isHidden()) continue;
                const size_t i = size_t(t->y() / (196 + 10) * 2 + (t->x() > 0 ? 1 : 0));
                QVERIFY2(i < next.size(), qPrintable(t->objectName()));
                QCOMPARE(t->objectName(), QStringLiteral("dictionary.tile.") + str(field(next[i], "id")));
                if (i < 2) ++firsts;
            }
            QCOMPARE(firsts, int(std::min<size_t>(2, next.size())));
        }
    }
};

PM_TEST_MAIN(TestDictionaryPlace)
#include "tst_dictionary_place.moc"
