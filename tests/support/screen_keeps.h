#pragma once
// Checks that a screen keeps what the learner has through an action (a tap, a reload, a new
// state): runs the action, waits until it is done and reports what the change threw away.
//
// watch() notes every widget under the screen, the focused control and the scroll of each
// scroll area, and reports the widgets destroyed, a focus that moved and a scroll that
// jumped:
//
//     const keeps::Report r = keeps::watch(screen, [&] { tap(screen, "voice-note"); }, [&] { return done; });
//     QVERIFY2(r.kept(), qPrintable(r.describe()));
//
// Rows that really went (an item removed from the list) are named in Options::mayGo. A kit
// shadow (PmShadow, a sibling of its widget) goes with its widget and is not counted apart.
//
// place() scrolls the page to the middle, notes which content sits where in the view (and
// which field has the focus), runs the action and compares:
//
//     QCOMPARE(keeps::place(screen, [&] { tap(screen, "exam:tcf"); }, [&] { return !screen->busy(); }), QString());

#include <QAbstractScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace keeps {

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

struct PlaceOptions {
    QString scroll;         // the page's scroll area by object name; "" for the tallest under the screen
    QString focus;          // a field to give the focus before the action; "" to leave the focus alone
    bool sideways = false;  // a row that scrolls sideways (a chip row): its middle, and places along x
    int timeoutMs = 8000;
};

// "" when the same content sits at the same place in the view afterwards (within 2 px) and
// the focused field (if any) still has the focus; otherwise what moved.
QString place(QWidget* screen, const std::function<void()>& action, const std::function<bool()>& done = {}, const PlaceOptions& options = {});

// The page's scroll area as place() finds it.
QAbstractScrollArea* pageOf(QWidget* screen, const QString& name = {});

}  // namespace keeps
