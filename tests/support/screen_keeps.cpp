/*
 * Implements the keeps checks. watch() snapshots every widget under the screen as a guarded
 * pointer (it turns null once the widget is destroyed), plus the scroll offsets of shown areas and
 * the focused widget. It then runs the action, waits for done and a settle window, flushes
 * deferred deletes and compares. place() finds the page's scroll area, scrolls it to the middle
 * and waits until the named content in view holds still. After the action and a settle window it
 * finds the area again and checks that each noted widget, matched by name and index, sits at the
 * same place.
 */
#include "tests/support/screen_keeps.h"

#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/shadow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

using namespace kit;

namespace keeps {

namespace {

// Walks from w up through its parents, stopping before screen, so the screen's own name never
// counts; an empty list short-circuits to false.
bool underMayGo(const QWidget* w, const QWidget* screen, const QStringList& mayGo) {
    if (mayGo.isEmpty()) return false;
    for (const QWidget* p = w; p && p != screen; p = p->parentWidget())
        if (mayGo.contains(p->objectName())) return true;
    return false;
}

// A widget as it was before the action; the name is copied because a destroyed widget can no
// longer be asked.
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
    // A Pop's value below 1 means it is still rising in.
    if (auto* pop = qobject_cast<Pop*>(w)) return pop->value() < 1;
    if (auto* count = qobject_cast<CountUp*>(w)) return count->entering();
    if (auto* bar = qobject_cast<PmBar*>(w)) return bar->entering();
    if (auto* ring = qobject_cast<PmRing*>(w)) return ring->entering();
    return false;
}

// Scroll offsets before the action; the guarded pointer lets an area destroyed by the action be
// skipped rather than compared.
struct ScrollNote {
    QPointer<QAbstractScrollArea> area;
    QString name;
    int x = 0, y = 0;
};

// Empty only for null, so focusBefore is empty when nothing under the screen had the focus, and
// that turns the focus check off.
QString nameOf(const QWidget* w) {
    if (!w) return {};
    if (!w->objectName().isEmpty()) return w->objectName();
    return QString::fromLatin1(w->metaObject()->className());
}

// The defaulted equality compares name, index and top, which is what the stillness check in
// place() needs.
struct Mark {
    QString name;
    int index = 0;  // among the shown widgets of that name in the content, in tree order
    int top = 0;    // in the viewport, along the axis the area scrolls on
    bool operator==(const Mark&) const = default;
};

// Uses the same tree order and the same isVisible test as marks(), so a Mark's index picks the
// same widget again when the tree is unchanged.
std::vector<QWidget*> shownNamed(QWidget* content, const QString& name) {
    std::vector<QWidget*> out;
    for (QWidget* w : content->findChildren<QWidget*>(name))
        if (w->isVisible()) out.push_back(w);
    return out;
}

// Only a QScrollArea has a content widget; any other scroll area gives null, and place() then
// finds no content to follow.
QWidget* contentOf(QAbstractScrollArea* area) {
    auto* s = qobject_cast<QScrollArea*>(area);
    return s ? s->widget() : nullptr;
}

// Named widgets lying wholly in the view, the first few from its top.
int along(QWidget* w, QWidget* view, bool sideways) {
    // w's top-left in the viewport's coordinates; it is negative when w starts above or left of
    // the view.
    const QPoint at = w->mapTo(view, QPoint(0, 0));
    return sideways ? at.x() : at.y();
}

// Example: a view 760 high and shown named widgets with tops 400, 20, -10, 200, 700 (height 100)
// and 40. The one at -10 starts above the view and the one at 700 ends past it, so the marks kept
// are 20, 40, 200 and 400.
std::vector<Mark> marks(QAbstractScrollArea* area, bool sideways) {
    std::vector<Mark> out;
    QWidget* content = contentOf(area);
    if (!content) return out;
    QWidget* view = area->viewport();
    QHash<QString, int> seen;
    for (QWidget* w : content->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->objectName().isEmpty()) continue;
        // The index is counted before the in-view test, so it is the position among all shown
        // widgets of that name, as shownNamed() lists them.
        const int index = seen[w->objectName()]++;
        const int start = along(w, view, sideways);
        const int length = sideways ? w->width() : w->height();
        // A zero-size widget cannot be followed and is skipped.
        if (start < 0 || start + length > (sideways ? view->width() : view->height()) || length <= 0) continue;
        out.push_back({w->objectName(), index, start});
    }
    std::sort(out.begin(), out.end(), [](const Mark& a, const Mark& b) { return a.top < b.top; });
    if (out.size() > 4) out.resize(4);
    return out;
}

// With no done condition this only waits the window.
QString settle(const std::function<bool()>& done, int timeoutMs) {
    if (done && !QTest::qWaitFor(done, timeoutMs)) return QStringLiteral("the action did not end in time");
    // A window to watch rather than a condition: late layouts and the place's own second pass
    // may move the content a little after the action is done.
    QTest::qWait(120);
    return {};
}

QScrollBar* barOf(QAbstractScrollArea* a, bool sideways) { return sideways ? a->horizontalScrollBar() : a->verticalScrollBar(); }

}  // namespace

// Problems are joined with "; ". The summary with created widgets and entrances appears only when
// there are none, since those counts do not affect kept().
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
    // Waits up to 2 s, because the focus can arrive through the event loop rather than at once.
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
    // All descendants are noted, hidden ones too, so a hidden widget thrown away also counts.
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
    // A focus outside the screen is treated as none, which leaves focusBefore empty and the focus
    // unchecked.
    if (focused && !screen->isAncestorOf(focused)) focused = nullptr;
    r.focusBefore = nameOf(focused);

    action();
    if (done && !QTest::qWaitFor(done, options.timeoutMs)) r.late = QStringLiteral("the action did not end in time");
    // Not a wait for a condition but a window to watch: what the change throws away a little
    // later (a deferred delete, a timer's rebuild) counts as much as what goes at once.
    QTest::qWait(options.settleMs);
    // Flushes deleteLater'd widgets now, so they show as destroyed in the loop below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    for (const Noted& n : noted) {
        if (n.widget || n.mayGo) continue;
        // A shadow whose target is gone (or that had none) went with its widget and is not
        // counted.
        if (n.shadow && !n.shadowOf) continue;
        ++r.destroyed;
        // Every loss is counted, but at most eight names are listed. Only names starting in lower
        // case are listed, which leaves out the class names that nameOf gives unnamed widgets.
        if (r.destroyedNames.size() < 8 && !n.name.isEmpty() && n.name.front().isLower()) r.destroyedNames << n.name;
    }
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        if (!before.contains(w)) ++r.created;
        // Entrances are counted over every widget now under the screen, whether new or kept.
        if (entering(w)) ++r.entrances;
    }
    if (options.checkFocus && !r.focusBefore.isEmpty()) {
        QWidget* now = QApplication::focusWidget();
        r.focusAfter = nameOf(now);
        // False as well when the focused widget was destroyed, because the guarded pointer is then
        // null.
        r.focusKept = focused && now == focused;
    }
    if (options.checkScroll)
        for (const ScrollNote& s : scrolls) {
            if (!s.area || !s.area->isVisible()) continue;
            const int x = s.area->horizontalScrollBar()->value(), y = s.area->verticalScrollBar()->value();
            // Each axis may drift 2 px: 216,0 → 216,2 is kept, 216,0 → 0,0 is reported.
            if (std::abs(x - s.x) > 2 || std::abs(y - s.y) > 2) r.scrollMoved << QStringLiteral("%1: %2,%3 → %4,%5").arg(s.name).arg(s.x).arg(s.y).arg(x).arg(y);
        }
    return r;
}

// With a name, the first shown area of that name wins. Without one, the shown area with the
// largest vertical maximum wins (the first of equals), even for a sideways check.
QAbstractScrollArea* pageOf(QWidget* screen, const QString& name) {
    QAbstractScrollArea* best = nullptr;
    for (auto* a : screen->findChildren<QAbstractScrollArea*>()) {
        if (!a->isVisible()) continue;
        if (!name.isEmpty()) {
            if (a->objectName() == name) return a;
            continue;
        }
        if (!best || a->verticalScrollBar()->maximum() > best->verticalScrollBar()->maximum()) best = a;
    }
    return best;
}

QString place(QWidget* screen, const std::function<void()>& action, const std::function<bool()>& done, const PlaceOptions& options) {
    if (!screen) return QStringLiteral("no screen");
    QAbstractScrollArea* area = nullptr;
    // pageOf runs again on each poll, because the area or its overflow may appear only after a
    // late layout.
    if (!QTest::qWaitFor(
            [&] {
                area = pageOf(screen, options.scroll);
                return area && barOf(area, options.sideways)->maximum() > 0;
            },
            options.timeoutMs))
        return QStringLiteral("the page does not overflow its view: nothing to keep");
    QPointer<QWidget> field;
    if (!options.focus.isEmpty()) {
        // The last shown match wins.
        for (QWidget* w : screen->findChildren<QWidget*>(options.focus))
            if (w->isVisible()) field = w;
        if (!field) return QStringLiteral("no field ") + options.focus;
        field->setFocus(Qt::OtherFocusReason);
        if (!QTest::qWaitFor([&] { return field && field->hasFocus(); }, 2000)) return QStringLiteral("the field takes no focus");
    }
    QScrollBar* bar = barOf(area, options.sideways);
    // The middle leaves room for content to move either way; a maximum of 800 puts the bar at 400.
    bar->setValue(bar->maximum() / 2);
    // The view at rest after the scroll: the same named content at the same places on two
    // passes of the event loop (rows made as they come into view are laid out by then).
    std::vector<Mark> before;
    // The first poll compares against an empty list, so at least two polls with equal, non-empty
    // marks are needed. On timeout, before holds the last poll's marks and the checks below judge
    // them.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            std::vector<Mark> now = marks(area, options.sideways);
            const bool still = !now.empty() && now == before;
            before = std::move(now);
            return still;
        },
        2000));
    const int offset = bar->value();
    if (offset <= 0) return QStringLiteral("could not scroll the page");
    if (before.empty()) return QStringLiteral("no named content in view to follow");

    action();
    if (const QString late = settle(done, options.timeoutMs); !late.isEmpty()) return late;

    // Looked up again because the action may have replaced the scroll area.
    area = pageOf(screen, options.scroll);
    if (!area) return QStringLiteral("the page's scroll area is gone");
    QWidget* content = contentOf(area);
    if (!content) return QStringLiteral("the page has no content");
    QStringList moved;
    for (const Mark& m : before) {
        const auto now = shownNamed(content, m.name);
        if (m.index >= int(now.size())) {
            moved << QStringLiteral("%1[%2] is gone").arg(m.name).arg(m.index);
            continue;
        }
        const int top = along(now[size_t(m.index)], area->viewport(), options.sideways);
        // Example: label[1] noted at top 120 and now at 300 is reported with both offsets.
        if (std::abs(top - m.top) > 2)
            moved << QStringLiteral("%1[%2] moved from %3 to %4 in the view (offset %5 → %6)")
                         .arg(m.name)
                         .arg(m.index)
                         .arg(m.top)
                         .arg(top)
                         .arg(offset)
                         .arg(barOf(area, options.sideways)->value());
    }
    if (!options.focus.isEmpty()) {
        QWidget* focus = QApplication::focusWidget();
        // Any shown widget of that name under the screen satisfies this, not only the one focused
        // before.
        if (!focus || focus->objectName() != options.focus || !screen->isAncestorOf(focus))
            moved << QStringLiteral("the focus left %1 (now on %2)").arg(options.focus, focus ? focus->objectName() : QStringLiteral("nothing"));
    }
    // Empty when nothing moved, which is what callers compare against.
    return moved.join(QStringLiteral("; "));
}

}  // namespace keeps
