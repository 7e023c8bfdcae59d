/*
 * Drives a screen with the keyboard alone. Keys go to the focused widget, or else to the window. A
 * Walk presses Tab towards a named control and records each focus it passes in trail, and the
 * helpers turn the current focus into failure messages.
 */
#include "tests/support/key_walk.h"

#include "app/ui/kit/accessible.h"
#include "tests/support/screen_fixture.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace keywalk {

using screentest::focusName;

QWidget* focused() { return QApplication::focusWidget(); }

bool named(const QWidget* w, const QString& name) {
    if (!w) return false;
    // A trailing '*' matches by prefix, so "row*" matches both "row" and "row-3".
    return name.endsWith(QLatin1Char('*')) ? w->objectName().startsWith(name.chopped(1)) : w->objectName() == name;
}

bool isOn(const QWidget* within, const QString& name) {
    QWidget* f = focused();
    return named(f, name) && (!within || within->isAncestorOf(f)) && f->isVisible();
}

QByteArray lost(const QString& want) { return (QStringLiteral("the focus is on ") + focusName() + QStringLiteral(", not ") + want).toUtf8(); }

QByteArray unringed(const QString& want) {
    QWidget* f = focused();
    if (!named(f, want)) return lost(want);
    return pmFocusRing(f) ? QByteArray() : (want + QStringLiteral(" has the focus without its ring")).toUtf8();
}

QByteArray at(const QString& step) { return (step + QStringLiteral(": the focus is on ") + focusName()).toUtf8(); }

bool activate(QWidget* window) {
    if (!window) return false;
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// findChildren searches at every depth, so nested rings count too.
int rings(const QWidget* window) { return int(window->findChildren<QWidget*>(QStringLiteral("pmFocusRing")).size()); }

void frames() {
    QTest::addColumn<bool>("wide");
    QTest::newRow("wide") << true;
    QTest::newRow("narrow") << false;
}

void Walk::key(int k, Qt::KeyboardModifiers mods) const {
    QTest::keyClick(focused() ? focused() : window_(), Qt::Key(k), mods);
    // Lets the focus move that the key caused before the caller looks.
    QCoreApplication::processEvents();
}

int Walk::tabs(const QWidget* within, const QString& name, int most, bool backwards) {
    // trail starts with where the focus was and gains one entry per key.
    trail = QStringList{focusName()};
    for (int taken = 0;; ++taken) {
        // Checked before each key, so the result is 0 when the focus is already there. With most =
        // 3, at most 3 keys are sent and the fourth check decides.
        if (isOn(within, name)) return taken;
        if (taken == most) return -1;
        if (backwards) key(Qt::Key_Backtab, Qt::ShiftModifier);
        else key(Qt::Key_Tab);
        trail << focusName();
    }
}

bool Walk::lands(const QWidget* within, const QString& name, int ms) {
    return QTest::qWaitFor([&] { return isOn(within, name) && pmFocusRing(focused()); }, ms);
}

QByteArray Walk::missed(const QString& name) const {
    // Only the first 40 stops are listed, so a long walk keeps the message short.
    return (name + QStringLiteral(" not reached; Tab went through: ") + trail.mid(0, 40).join(QStringLiteral(", "))).toUtf8();
}

QByteArray Walk::why(const QString& what) const { return (what + QStringLiteral(": Tab went through ") + trail.join(QStringLiteral(", "))).toUtf8(); }

}  // namespace keywalk
