#pragma once
// Checks that a screen shows a new state by updating the widgets that stay: notes every
// widget under the screen, the focused control and the scroll of each scroll area, runs the
// action, waits until it is done and reports what the change threw away.
//
//     const keepcheck::Report r = keepcheck::watch(screen, [&] { tap(screen, "voice-note"); }, [&] { return done; });
//     QVERIFY2(r.kept(), qPrintable(r.describe()));
//
// Rows that really went (an item removed from the list) are named in Options::mayGo. A kit
// shadow (PmShadow, a sibling of its widget) goes with its widget and is not counted apart.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace keepcheck {

struct Options {
    QStringList mayGo;        // object names of widgets (and their insides) that may be destroyed
    bool checkFocus = true;   // the control focused before the action still has the focus after
    bool checkScroll = true;  // every scroll area that stayed keeps its offset (within 2 px)
    int timeoutMs = 8000;
    int settleMs = 120;  // late layouts and deferred deletes after the action is done
};

struct Report {
    int widgets = 0;                  // widgets under the screen before the action
    int destroyed = 0;                // of those, destroyed by the action (mayGo left out)
    int created = 0;                  // widgets under the screen after the action that were not there before
    QStringList destroyedNames;       // the named ones among the destroyed, first few
    QString focusBefore, focusAfter;  // object names ("" when nothing under the screen had it)
    bool focusKept = true;
    QStringList scrollMoved;  // "area: 216 → 0"
    int entrances = 0;        // the kit's entrances (Pop, CountUp, PmBar, PmRing) still on their way once the action is done
    QString late;             // "" when the action ended in time

    bool kept() const { return late.isEmpty() && destroyed == 0 && focusKept && scrollMoved.isEmpty(); }
    QString describe() const;
};

Report watch(QWidget* screen, const std::function<void()>& action, const std::function<bool()>& done = {}, const Options& options = {});

// Gives w the keyboard focus and waits until it has it; false when it takes none.
bool focus(QWidget* w);

}  // namespace keepcheck
