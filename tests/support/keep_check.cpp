/*
 * Checks that an action on a screen updates the widgets the screen already had instead of
 * rebuilding them. watch first holds every widget under the screen in a QPointer and notes each
 * visible scroll area's offsets and the focused widget. It then runs the action, waits for done,
 * lets layouts settle and flushes deferred deletes, so that a widget released with deleteLater is
 * truly gone. Comparing against the notes fills a Report, whose describe names each problem or,
 * when there is none, gives the counts.
 */
#include "tests/support/keep_check.h"

#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/shadow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <cstdlib>
#include <vector>

using namespace kit;

namespace keepcheck {

namespace {

// True when w or any ancestor below screen has an object name listed in mayGo.
bool underMayGo(const QWidget* w, const QWidget* screen, const QStringList& mayGo) {
    if (mayGo.isEmpty()) return false;
    for (const QWidget* p = w; p && p != screen; p = p->parentWidget())
        if (mayGo.contains(p->objectName())) return true;
    return false;
}

// The QPointer becomes null once its widget is destroyed, and that null is how watch counts
// destruction.
struct Noted {
    QPointer<QWidget> widget;
    QString name;
    bool mayGo = false;
    // A kit shadow lies beside its widget (a sibling) and goes with it: its widget's going
    // is what counts. One that went while its widget stayed was thrown away.
    bool shadow = false;
    QPointer<QWidget> shadowOf;
};

// An entrance of the kit still on its way: a Pop rising in, a count-up counting from 0, a
// bar or a ring filling from nothing.
bool entering(QWidget* w) {
    if (!w->isVisible()) return false;
    if (auto* pop = qobject_cast<Pop*>(w)) return pop->value() < 1;
    if (auto* count = qobject_cast<CountUp*>(w)) return count->entering();
    if (auto* bar = qobject_cast<PmBar*>(w)) return bar->entering();
    if (auto* ring = qobject_cast<PmRing*>(w)) return ring->entering();
    return false;
}

struct ScrollNote {
    QPointer<QAbstractScrollArea> area;
    QString name;
    int x = 0, y = 0;
};

// A null widget gives an empty name, which turns the focus check off.
QString nameOf(const QWidget* w) {
    if (!w) return {};
    if (!w->objectName().isEmpty()) return w->objectName();
    return QString::fromLatin1(w->metaObject()->className());
}

}  // namespace

QString Report::describe() const {
    QStringList out;
    if (!late.isEmpty()) out << late;
    if (destroyed > 0) out << QStringLiteral("%1 of %2 widgets destroyed (%3)").arg(destroyed).arg(widgets).arg(destroyedNames.join(QStringLiteral(", ")));
    if (!focusKept) out << QStringLiteral("the focus moved from %1 to %2").arg(focusBefore, focusAfter.isEmpty() ? QStringLiteral("nothing") : focusAfter);
    if (!scrollMoved.isEmpty()) out << QStringLiteral("scroll moved: ") + scrollMoved.join(QStringLiteral(", "));
    if (out.isEmpty()) out << QStringLiteral("kept (%1 widgets, %2 new, %3 entrances)").arg(widgets).arg(created).arg(entrances);
    return out.join(QStringLiteral("; "));
}

bool focus(QWidget* w) {
    if (!w) return false;
    w->setFocus(Qt::TabFocusReason);
    return QTest::qWaitFor([&] { return w->hasFocus(); }, 2000);
}

Report watch(QWidget* screen, const std::function<void()>& action, const std::function<bool()>& done, const Options& options) {
    Report r;
    if (!screen) {
        r.late = QStringLiteral("no screen");
        return r;
    }
    std::vector<Noted> noted;
    QSet<const QWidget*> before;
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        Noted n{w, nameOf(w), underMayGo(w, screen, options.mayGo)};
        if (auto* shadow = qobject_cast<PmShadow*>(w)) {
            n.shadow = true;
            n.shadowOf = shadow->target();
        }
        noted.push_back(n);
        before.insert(w);
    }
    r.widgets = int(noted.size());
    std::vector<ScrollNote> scrolls;
    for (auto* a : screen->findChildren<QAbstractScrollArea*>())
        if (a->isVisible()) scrolls.push_back({a, nameOf(a), a->horizontalScrollBar()->value(), a->verticalScrollBar()->value()});
    QPointer<QWidget> focused = QApplication::focusWidget();
    // Focus outside the screen is not the screen's to keep, so it counts as none.
    if (focused && !screen->isAncestorOf(focused)) focused = nullptr;
    r.focusBefore = nameOf(focused);

    action();
    // A late action is reported, but the comparison still runs.
    if (done && !QTest::qWaitFor(done, options.timeoutMs)) r.late = QStringLiteral("the action did not end in time");
    QTest::qWait(options.settleMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    for (const Noted& n : noted) {
        if (n.widget || n.mayGo) continue;
        // A shadow whose widget went, or that never had one, is skipped; its widget's own entry is
        // what counts.
        if (n.shadow && !n.shadowOf) continue;
        ++r.destroyed;
        // Keeps at most 8 names, and only those starting in lower case. A widget without an object
        // name goes by its class name, such as QLabel, and is left out.
        if (r.destroyedNames.size() < 8 && !n.name.isEmpty() && n.name.front().isLower()) r.destroyedNames << n.name;
    }
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        if (!before.contains(w)) ++r.created;
        if (entering(w)) ++r.entrances;
    }
    if (options.checkFocus && !r.focusBefore.isEmpty()) {
        QWidget* now = QApplication::focusWidget();
        r.focusAfter = nameOf(now);
        // False when the focused widget was destroyed, because its QPointer is then null.
        r.focusKept = focused && now == focused;
    }
    if (options.checkScroll)
        for (const ScrollNote& s : scrolls) {
            if (!s.area || !s.area->isVisible()) continue;
            const int x = s.area->horizontalScrollBar()->value(), y = s.area->verticalScrollBar()->value();
            // A change of up to 2 px counts as kept: 216 → 218 passes, but 216 → 219 is reported.
            if (std::abs(x - s.x) > 2 || std::abs(y - s.y) > 2) r.scrollMoved << QStringLiteral("%1: %2,%3 → %4,%5").arg(s.name).arg(s.x).arg(s.y).arg(x).arg(y);
        }
    return r;
}

}  // namespace keepcheck
