#pragma once
// Checks that a screen keeps the learner's place through an action or a reload: scrolls its
// page to the middle, notes which content sits where in the view (and which field has the
// focus), runs the action, waits until it is done, and compares.
//
//     QCOMPARE(placecheck::kept(screen, [&] { tap(screen, "exam:tcf"); }, [&] { return !screen->busy(); }), QString());

#include <QAbstractScrollArea>
#include <QString>
#include <QWidget>

#include <functional>

namespace placecheck {

struct Options {
    QString scroll;         // the page's scroll area by object name; "" for the tallest under the screen
    QString focus;          // a field to give the focus before the action; "" to leave the focus alone
    bool sideways = false;  // a row that scrolls sideways (a chip row): its middle, and places along x
    int timeoutMs = 8000;
};

// "" when the same content sits at the same place in the view afterwards (within 2 px) and
// the focused field (if any) still has the focus; otherwise what moved.
QString kept(QWidget* screen, const std::function<void()>& action, const std::function<bool()>& done = {}, const Options& options = {});

// The page's scroll area as kept() finds it.
QAbstractScrollArea* pageOf(QWidget* screen, const QString& name = {});

}  // namespace placecheck
