#pragma once
// What assistive technology (a screen reader, through the desktop's accessibility bus)
// and the keyboard get from the kit's painted components: pressables as buttons, choices,
// toggles or tabs with a press action that taps them; texts as labels or headings; the
// lazy list as a list; a bottom sheet as a dialog; bars and rings as progress with their
// value. Tab reaches a pressable that has an action, Space or Return presses it, and a
// ring shows on it while the keyboard focus is there.

#include <Qt>

#include <functional>

namespace kit {
class Pressable;
}  // namespace kit

class QAccessibleEvent;
class QEvent;
class QWidget;

// Installs the kit's interfaces and the focus ring; once is enough, later calls do nothing.
void pmInstallAccessibility();

// What a pressable is presented as. Auto: a button while it has an action, else a plain
// text or group; Button: a button even without one (then disabled).
enum class PmRole { Auto, Button, Choice, Toggle, Tab };
void pmSetRole(kit::Pressable* p, PmRole role);
PmRole pmRole(const kit::Pressable* p);
// The state of a choice, toggle or tab.
void pmSetChecked(kit::Pressable* p, bool checked);
bool pmChecked(const kit::Pressable* p);

// What the kit tells assistive technology (a state changed) goes to watch too, while one is
// set: Qt passes it on only while a reader listens, a watch (a test, a trace) sees it always.
void pmWatchAccessibility(std::function<void(QAccessibleEvent*)> watch);

// The corner radius of the focus ring; negative: half the height (a pill or a circle).
void pmSetFocusRadius(kit::Pressable* p, double radius);
double pmFocusRadius(const kit::Pressable* p);
// The ring drawn on w now (only while the keyboard focus is on it), or null.
QWidget* pmFocusRing(const QWidget* w);

// Whether the learner's last move was made with the keyboard (a key, or a press from an
// assistive technology) rather than with a pointer (a click, a touch); true until the first.
// A ring shows only on a control the focus reaches while this holds: the reason a focus is
// given for says what moved it, never by which hand.
bool pmKeyboardHand();
// Notes the hand of an input event (a key, a press of the pointer; other events change
// nothing). The kit's focus watch and the navigation note every event they see.
void pmNoteInput(const QEvent* e);
// The reason to give the focus for on the learner's behalf (a step that goes on, a control
// that replaces the focused one): Tab's after a key, so that the ring shows where the
// keyboard goes on; another after a pointer, so that none shows.
Qt::FocusReason pmHandReason();

// A press from the keyboard or an assistive technology: the tap, when the control takes
// taps, is enabled and shown, and the press gate lets it through. False when refused.
bool pmPress(kit::Pressable* p);
// Whether such a press on w may run now: the navigation installs it (w not under a sheet,
// its page not still coming in).
void pmSetPressGate(std::function<bool(const QWidget* w)> gate);
