#pragma once
// Drives the first-run flow inside a real start gate against the stand-in server:
// opens the app as a fresh guest, finds what is shown by object name and taps it.

#include "app/base/json.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class Gate;
class Navigator;
class OnboardingScreen;
class PmButton;
class TestServer;
namespace platform {
class Registry;
}

namespace onbtest {

// The shown widget of a type with an object name (hidden and dying ones skipped), or null.
template <class T = QWidget>
T* shown(QWidget* root, const QString& name = {}) {
    if (!root) return nullptr;
    for (T* w : root->findChildren<T*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Taps the shown Pressable with that name; false when none is shown or it ignores taps.
bool tap(QWidget* root, const QString& name);

// Waits (at most ms) until that Pressable takes a tap, and taps it once.
bool tapWhenReady(QWidget* root, const QString& name, int ms = 5000);

// The text of the toast on screen, or "".
QString toastText(QWidget* inside);
bool toastIsError(QWidget* inside);

struct Flow {
    std::unique_ptr<QWidget> window;
    Gate* gate = nullptr;
    Navigator* root = nullptr;               // the window-wide stack, as the app has it
    platform::Registry* registry = nullptr;  // the fakes, for a test to add more
    OnboardingScreen* screen() const;
    // The system back request (what Esc and Alt+Left send); true when taken.
    bool back() const;
    // A bottom sheet is on the stack.
    bool sheetOpen() const;
    PmButton* next() const;  // the steps frame's bottom button
};

// Points Api at the server, installs fresh fakes (optionally with a stored token) and
// opens a window of that size holding the gate; waits until onboarding (or the shell) shows.
Flow open(TestServer& server, const QString& token = {}, QSize size = {420, 860});

// Waits until the flow shows a step (and, on the steps frame, has rebuilt).
bool waitForStep(const Flow& app, int step);
// Waits until the tutors are on step 2.
bool waitForTutors(const Flow& app);

// Waits until the gate shows the shell: the profile's save and the whole main frame with
// its first page, slow by nature on a loaded machine.
bool waitForShell(const Flow& app);
// From the welcome page to a step by the plain path (name typed, the shown tutor, the
// goal's defaults, starting from zero); false when it got stuck on the way.
bool walkTo(const Flow& app, int step, const QString& name = QStringLiteral("Lou"));

}  // namespace onbtest
