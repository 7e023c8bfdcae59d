/*
 * Checks that a screen keeps the view's place through an action. kept() finds the page's scroll
 * area with pageOf(), may focus a named field, scrolls to the middle, and notes up to four named
 * widgets lying wholly in view with marks(). It then runs the action, waits through settle(),
 * finds each mark again by object name and index, and compares where it sits. Marks are matched by
 * name rather than by pointer, so a page that rebuilds its widgets under the same names can still
 * be checked. The result is empty when nothing moved more than 2 px; otherwise each change, joined
 * by "; ".
 */
#include "tests/support/place_check.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace placecheck {

namespace {

// A widget to follow through the action. It is found again afterwards by name and index, not by
// pointer.
struct Mark {
    QString name;
    int index = 0;  // among the shown widgets of that name in the content, in tree order
    int top = 0;    // in the viewport, along the axis the area scrolls on
};

// Every shown widget of that name under content, in findChildren order: the same order marks()
// counts in, so a Mark's index picks the same position.
std::vector<QWidget*> shownNamed(QWidget* content, const QString& name) {
    std::vector<QWidget*> out;
    for (QWidget* w : content->findChildren<QWidget*>(name))
        if (w->isVisible()) out.push_back(w);
    return out;
}

// Only a QScrollArea has a content widget. Any other kind of area gives null, and kept() then
// reports that it has no content.
QWidget* contentOf(QAbstractScrollArea* area) {
    auto* s = qobject_cast<QScrollArea*>(area);
    return s ? s->widget() : nullptr;
}

// Named widgets lying wholly in the view, the first few from its top.
int along(QWidget* w, QWidget* view, bool sideways) {
    // The widget's top-left in the view's coordinates, on the scrolling axis; negative when it
    // lies before the view's start.
    const QPoint at = w->mapTo(view, QPoint(0, 0));
    return sideways ? at.x() : at.y();
}

// For example, with a 600 px view, a widget at 550 that is 80 px long ends at 630 and is skipped.
// So is one at -40.
std::vector<Mark> marks(QAbstractScrollArea* area, bool sideways) {
    std::vector<Mark> out;
    QWidget* content = contentOf(area);
    if (!content) return out;
    QWidget* view = area->viewport();
    QHash<QString, int> seen;
    for (QWidget* w : content->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->objectName().isEmpty()) continue;
        // The index is counted before the in-view test, so off-screen widgets of the same name
        // still count. This keeps it aligned with shownNamed().
        const int index = seen[w->objectName()]++;
        const int start = along(w, view, sideways);
        const int length = sideways ? w->width() : w->height();
        if (start < 0 || start + length > (sideways ? view->width() : view->height()) || length <= 0) continue;
        out.push_back({w->objectName(), index, start});
    }
    // Sorted by position and cut to four: the four widgets nearest the view's leading edge.
    std::sort(out.begin(), out.end(), [](const Mark& a, const Mark& b) { return a.top < b.top; });
    if (out.size() > 4) out.resize(4);
    return out;
}

// Empty on success, otherwise the reason. With no done predicate, this only waits the fixed 120
// ms.
QString settle(const std::function<bool()>& done, int timeoutMs) {
    if (done && !QTest::qWaitFor(done, timeoutMs)) return QStringLiteral("the action did not end in time");
    QTest::qWait(120);  // late layouts and the place's own second pass
    return {};
}

QScrollBar* barOf(QAbstractScrollArea* a, bool sideways) { return sideways ? a->horizontalScrollBar() : a->verticalScrollBar(); }

}  // namespace

// With a name, this returns the first visible area of that name. Without one, it returns the
// visible area whose vertical bar has the greatest maximum; the vertical bar is used even for a
// sideways check. Returns null when no area is visible.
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

QString kept(QWidget* screen, const std::function<void()>& action, const std::function<bool()>& done, const Options& options) {
    if (!screen) return QStringLiteral("no screen");
    QAbstractScrollArea* area = nullptr;
    // Polled because the page may appear or fill late. The area is picked again on each poll.
    if (!QTest::qWaitFor(
            [&] {
                area = pageOf(screen, options.scroll);
                return area && barOf(area, options.sideways)->maximum() > 0;
            },
            options.timeoutMs))
        return QStringLiteral("the page does not overflow its view: nothing to keep");
    QPointer<QWidget> field;
    if (!options.focus.isEmpty()) {
        // When several visible fields share the name, the last one found is used.
        for (QWidget* w : screen->findChildren<QWidget*>(options.focus))
            if (w->isVisible()) field = w;
        if (!field) return QStringLiteral("no field ") + options.focus;
        field->setFocus(Qt::OtherFocusReason);
        if (!QTest::qWaitFor([&] { return field && field->hasFocus(); }, 2000)) return QStringLiteral("the field takes no focus");
    }
    QScrollBar* bar = barOf(area, options.sideways);
    // For example, a maximum of 1200 asks for 600. The value is read back after the wait because
    // the bar may settle elsewhere.
    bar->setValue(bar->maximum() / 2);
    QTest::qWait(60);
    const int offset = bar->value();
    if (offset <= 0) return QStringLiteral("could not scroll the page");
    const std::vector<Mark> before = marks(area, options.sideways);
    if (before.empty()) return QStringLiteral("no named content in view to follow");

    action();
    if (const QString late = settle(done, options.timeoutMs); !late.isEmpty()) return late;

    // Looked up again, since the action may have replaced the scroll area.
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
        // The focus is checked by object name and by being under the screen, so a rebuilt field
        // with the same name still passes.
        if (!focus || focus->objectName() != options.focus || !screen->isAncestorOf(focus))
            moved << QStringLiteral("the focus left %1 (now on %2)").arg(options.focus, focus ? focus->objectName() : QStringLiteral("nothing"));
    }
    return moved.join(QStringLiteral("; "));
}

}  // namespace placecheck
