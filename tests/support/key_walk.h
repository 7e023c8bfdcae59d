#pragma once
// The keyboard alone, as a learner uses it in the road suites: a key goes where the keyboard
// sends it (the focused control, else the window), a walk of Tabs remembers where it went,
// and a failed step names the control that has the focus.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class QWidget;

namespace keywalk {

// From where a page arrives, its main control is at most this many Tabs away.
constexpr int kArrivalTabs = 3;
// A walk that goes further than this has lost its way.
constexpr int kMaxTabs = 120;

QWidget* focused();
// w is named so: exactly, or by a prefix that ends in '*'.
bool named(const QWidget* w, const QString& name);
// The focus is on a shown control of that name inside within (anywhere when within is null).
bool isOn(const QWidget* within, const QString& name);
// Says which control has the focus when it should be on want.
QByteArray lost(const QString& want);
// Empty when want has the focus with its ring drawn; else what is wrong.
QByteArray unringed(const QString& want);
// "step: the focus is on …".
QByteArray at(const QString& step);
// The window takes the keyboard, as the learner's active window does: false when it never does.
bool activate(QWidget* window);
// How many focus rings window holds now.
int rings(const QWidget* window);
// The two frames as a test's data: beside the sidebar ("wide"), and the phone's ("narrow").
void frames();

class Walk {
public:
    explicit Walk(std::function<QWidget*()> window) : window_(std::move(window)) {}

    // A key where the keyboard sends it; then the events it causes (a control that takes no
    // press passes the focus on).
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) const;
    // Tab (or Shift+Tab) at most `most` times until the focus is on that control inside
    // within: the Tabs it took, or -1 (trail says where Tab went).
    int tabs(const QWidget* within, const QString& name, int most = kMaxTabs, bool backwards = false);
    bool reaches(const QWidget* within, const QString& name, int most, bool backwards = false) { return tabs(within, name, most, backwards) >= 0; }
    // Waits until the focus comes to that control inside within, with its ring drawn.
    static bool lands(const QWidget* within, const QString& name, int ms = 5000);
    // "name not reached; Tab went through: …".
    QByteArray missed(const QString& name) const;
    // "what: Tab went through …".
    QByteArray why(const QString& what) const;

    QStringList trail;

    // For a suite that names its window at each step.
    static void keyTo(QWidget* window, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Walk([window] { return window; }).key(k, mods);
    }
    static bool tabTo(QWidget* window, const QString& name, int most) {
        return Walk([window] { return window; }).reaches(nullptr, name, most);
    }

private:
    std::function<QWidget*()> window_;
};

}  // namespace keywalk
