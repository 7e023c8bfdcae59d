// What assistive technology and the keyboard get from the kit: each kind of control's
// role, name, state and press action (and that pressing it does what a tap does), texts,
// the lazy list, progress and sheets; Tab order, Space and Return, the focus ring, and the
// guards that keep a press from the keyboard to what a finger could reach.

#include "app/ui/kit/accessible.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/date_picker.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/lazy.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/seg.h"
#include "app/ui/kit/sheet_panel.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/navigator.h"
#include "tests/support/harness.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QCalendarWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

using namespace kit;

namespace {

QAccessibleInterface* face(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

bool hasPress(QAccessibleInterface* i) {
    auto* a = i ? i->actionInterface() : nullptr;
    return a && a->actionNames().contains(QAccessibleActionInterface::pressAction());
}

void pressThrough(QAccessibleInterface* i) { i->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); }

// Sends a key where the keyboard would: to the focused widget, else the window.
void key(QWidget* window, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(to, Qt::Key(k), mods);
    QCoreApplication::processEvents();  // a control that takes no press passes the focus on
}

// Counts the keyboard focus arriving on a widget, also for a moment only.
class FocusCounter : public QObject {
public:
    FocusCounter(QWidget* watched, int* count) : count_(count) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) ++*count_;
        return false;
    }

private:
    int* count_;
};

QWidget* showWindow(QWidget* w, QSize size = {360, 640}) {
    w->resize(size);
    w->show();
    QApplication::setActiveWindow(w);
    if (!QTest::qWaitForWindowActive(w)) return nullptr;
    // An activated window focuses its first control itself; the tests start from nothing.
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    return w;
}

}  // namespace

class TestKitAccessible : public QObject {
    Q_OBJECT

private slots:
    void init() { harness::installFakes(); }

    // Every kind of control: role, name, state, press action, and the tap's effect.
    void controls() {
        struct Case {
            const char* what;
            std::function<Pressable*(int& taps)> make;
            QAccessible::Role role;
            QString name;
            bool pressable;  // offers the press action
            bool disabled;
            bool checked = false;
        };
        const std::vector<Case> cases{
            {"button", [](int& n) { return new PmButton(QStringLiteral("Go"), [&n] { ++n; }); }, QAccessible::Button, QStringLiteral("Go"), true, false},
            {"busy button", [](int& n) { return new PmButton(QStringLiteral("Save"), [&n] { ++n; }, {.busy = true}); }, QAccessible::Button, QStringLiteral("Save"), true,
             true},
            {"button without action", [](int&) { return new PmButton(QStringLiteral("Send"), {}); }, QAccessible::Button, QStringLiteral("Send"), true, true},
            {"icon button", [](int& n) { return new GmIconButton(QStringLiteral("🔊"), {.onTap = [&n] { ++n; }, .label = QStringLiteral("Listen")}); },
             QAccessible::Button, QStringLiteral("Listen"), true, false},
            {"secondary button", [](int& n) { return new GmButton(QStringLiteral("Again"), [&n] { ++n; }); }, QAccessible::Button, QStringLiteral("Again"), true, false},
            {"secondary button without action", [](int&) { return new GmButton(QStringLiteral("Again"), {}); }, QAccessible::Button, QStringLiteral("Again"), true, true},
            {"chip with action", [](int& n) { return new PmChip(QStringLiteral("A1"), {.onTap = [&n] { ++n; }}); }, QAccessible::Button, QStringLiteral("A1"), true, false},
            {"chip without action", [](int&) { return new PmChip(QStringLiteral("Go"), {.selected = true}); }, QAccessible::StaticText, QStringLiteral("Go"), false, false},
            {"game chip not enabled", [](int& n) { return new GmChip(QStringLiteral("Hint"), {.onTap = [&n] { ++n; }, .enabled = false}); }, QAccessible::Button,
             QStringLiteral("Hint"), true, true},
            {"tappable card named by its texts",
             [](int& n) {
                 auto* card = new PmCard(nullptr, {.onTap = [&n] { ++n; }});
                 auto* title = new PmText(QStringLiteral("Bonjour"), Pm::text(15));
                 title->setAccessibleName({});
                 card->column()->addWidget(title);
                 card->column()->addWidget(new PmText(QStringLiteral("5 min"), Pm::text(12)));
                 return card;
             },
             QAccessible::Button, QStringLiteral("Bonjour 5 min"), true, false},
            {"card without action", [](int&) { return new PmCard(new PmText(QStringLiteral("Note"), Pm::text(14))); }, QAccessible::Grouping, QString(), false, false},
            {"pulse button not available",
             [](int& n) { return new PulseButton(new QWidget, {.enabled = false, .onTap = [&n] { ++n; }, .label = QStringLiteral("Start")}); }, QAccessible::Button,
             QStringLiteral("Start"), true, true},
            {"microphone", [](int& n) { return new MicButton(MicState::ready, [&n] { ++n; }); }, QAccessible::Button, QStringLiteral("Microphone"), true, false},
            {"choice, chosen",
             [](int& n) {
                 auto* p = new Pressable(new QWidget, [&n] { ++n; });
                 p->setAccessibleName(QStringLiteral("English"));
                 pmSetRole(p, PmRole::Choice);
                 pmSetChecked(p, true);
                 return p;
             },
             QAccessible::RadioButton, QStringLiteral("English"), true, false, true},
            {"choice, not chosen",
             [](int& n) {
                 auto* p = new Pressable(new QWidget, [&n] { ++n; });
                 p->setAccessibleName(QStringLiteral("Français"));
                 pmSetRole(p, PmRole::Choice);
                 return p;
             },
             QAccessible::RadioButton, QStringLiteral("Français"), true, false, false},
            {"toggle, on",
             [](int& n) {
                 auto* p = new Pressable(new QWidget, [&n] { ++n; });
                 p->setAccessibleName(QStringLiteral("Mon"));
                 pmSetRole(p, PmRole::Toggle);
                 pmSetChecked(p, true);
                 return p;
             },
             QAccessible::CheckBox, QStringLiteral("Mon"), true, false, true},
        };
        for (const Case& c : cases) {
            int taps = 0;
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            Pressable* control = c.make(taps);
            layout->addWidget(control);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QAccessibleInterface* i = face(control);
            QVERIFY2(i && i->isValid(), c.what);
            QVERIFY2(i->role() == c.role, qPrintable(QStringLiteral("%1: role 0x%2").arg(QLatin1String(c.what)).arg(int(i->role()), 0, 16)));
            QCOMPARE(i->text(QAccessible::Name), c.name);
            QVERIFY2(hasPress(i) == c.pressable, c.what);
            QVERIFY2(bool(i->state().disabled) == c.disabled, c.what);
            if (c.role == QAccessible::RadioButton || c.role == QAccessible::CheckBox) {
                QVERIFY2(i->state().checkable, c.what);
                QVERIFY2(bool(i->state().checked) == c.checked, c.what);
            }
            if (!c.pressable) continue;
            // The press action does what a tap does, and nothing when the control is disabled.
            pressThrough(i);
            QVERIFY2(taps == (c.disabled ? 0 : 1), c.what);
            if (c.disabled) continue;
            control->tap();
            QVERIFY2(taps == 2, c.what);
        }
    }

    // Tab stops only where a press does something: a pressable without an action (an info
    // card, a count chip) is no stop and no button. A busy control stays a stop, so that the
    // keyboard keeps it; a policy its owner sets is kept whatever the action.
    void onlyControlsWithAnActionAreStops() {
        struct Case {
            const char* what;
            std::function<Pressable*()> make;
            bool stop;
            QAccessible::Role role;
        };
        const auto nothing = [] {};
        const std::vector<Case> cases{
            {"card without action", [] { return new PmCard(new PmText(QStringLiteral("Note"), Pm::text(14))); }, false, QAccessible::Grouping},
            {"count chip", [] { return new GmChip(QStringLiteral("3 ✓"), {}); }, false, QAccessible::Grouping},
            {"chip without action", [] { return new PmChip(QStringLiteral("A1"), {}); }, false, QAccessible::StaticText},
            {"bare pressable", [] { return new Pressable(new QWidget, {}); }, false, QAccessible::Grouping},
            {"card with action", [=] { return new PmCard(new PmText(QStringLiteral("Open"), Pm::text(14)), {.onTap = nothing}); }, true, QAccessible::Button},
            {"busy button", [=] { return new PmButton(QStringLiteral("Save"), nothing, {.busy = true}); }, true, QAccessible::Button},
            {"key its owner keeps out of the order",
             [=] {
                 auto* key = new GmChip(QStringLiteral("é"), {});
                 key->setFocusPolicy(Qt::NoFocus);
                 key->setAction(nothing);
                 return key;
             },
             false, QAccessible::Button},
        };
        for (const Case& c : cases) {
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            Pressable* control = c.make();
            layout->addWidget(control);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY2(bool(control->focusPolicy() & Qt::TabFocus) == c.stop, c.what);
            QVERIFY2(face(control)->role() == c.role, qPrintable(QStringLiteral("%1: role 0x%2").arg(QLatin1String(c.what)).arg(int(face(control)->role()), 0, 16)));
        }
    }

    // A pressable given its action after it was built becomes a stop then, and a button;
    // without it again, Tab passes it by without it ever taking the focus.
    void aLaterActionMakesAStop() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new PmButton(QStringLiteral("Before"), [] {});
        auto* card = new PmCard(new PmText(QStringLiteral("Bonjour"), Pm::text(14)));
        auto* after = new PmButton(QStringLiteral("After"), [] {});
        for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(card), static_cast<QWidget*>(after)}) layout->addWidget(w);
        QVERIFY(showWindow(&window));
        int focusedCard = 0;
        FocusCounter counter(card, &focusedCard);
        const auto walk = [&] {
            before->setFocus(Qt::TabFocusReason);
            std::vector<QWidget*> seen;
            for (int i = 0; i < 2; ++i) {
                key(&window, Qt::Key_Tab);
                seen.push_back(QApplication::focusWidget());
            }
            return seen;
        };
        QCOMPARE(walk().front(), static_cast<QWidget*>(after));
        QCOMPARE(focusedCard, 0);
        QCOMPARE(face(card)->role(), QAccessible::Grouping);

        int taps = 0;
        card->setOnTap([&] { ++taps; });
        QCOMPARE(walk(), (std::vector<QWidget*>{card, after}));
        QCOMPARE(face(card)->role(), QAccessible::Button);
        before->setFocus(Qt::TabFocusReason);
        key(&window, Qt::Key_Tab);
        key(&window, Qt::Key_Space);
        QCOMPARE(taps, 1);

        card->setOnTap({});
        focusedCard = 0;
        QCOMPARE(walk().front(), static_cast<QWidget*>(after));
        QCOMPARE(focusedCard, 0);
        QCOMPARE(face(card)->role(), QAccessible::Grouping);
    }

    void tabIsAPageTabThatSaysWhetherItIsShown() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* tab = new Pressable(new QWidget, [] {});
        tab->setAccessibleName(QStringLiteral("Today"));
        pmSetRole(tab, PmRole::Tab);
        layout->addWidget(tab);
        window.show();
        QAccessibleInterface* i = face(tab);
        QCOMPARE(i->role(), QAccessible::PageTab);
        QVERIFY(i->state().selectable);
        QVERIFY(!i->state().selected);
        pmSetChecked(tab, true);
        QVERIFY(i->state().selected);
        QVERIFY(hasPress(i));
    }

    // A press action that starts a request holds the same single-action guard as a tap:
    // the button goes busy, and a second press (action or key) does nothing.
    void pressesHoldTheBusyGuard() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        int started = 0;
        QPointer<PmButton> button;
        button = new PmButton(QStringLiteral("Join"), [&] {
            ++started;
            button->setBusy(true);
        });
        layout->addWidget(button);
        QVERIFY(showWindow(&window));
        pressThrough(face(button));
        pressThrough(face(button));
        QCOMPARE(started, 1);
        QVERIFY(face(button)->state().disabled);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(started, 1);
        button->setBusy(false);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(started, 2);
    }

    // A held key repeats; it is still one press. A disabled or hidden control takes none.
    void keysPressOnceAndOnlyWhatShows() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        int taps = 0;
        auto* b = new PmButton(QStringLiteral("Next"), [&] { ++taps; });
        layout->addWidget(b);
        QVERIFY(showWindow(&window));
        b->setFocus(Qt::TabFocusReason);
        QTest::keyPress(b, Qt::Key_Space);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(b, &repeat);
        QApplication::sendEvent(b, &repeat);
        QTest::keyRelease(b, Qt::Key_Space);
        QCOMPARE(taps, 1);
        QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(taps, 2);
        // Space with a modifier is not a press.
        QTest::keyClick(b, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(taps, 2);
        b->setEnabled(false);
        pressThrough(face(b));
        QVERIFY(face(b)->state().disabled);
        b->setEnabled(true);
        b->hide();
        QVERIFY(!pmPress(b));
        QCOMPARE(taps, 2);
    }

    void textsAreLabelsAndTitlesHeadings() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* body = new PmText(QStringLiteral("Say it slowly."), Pm::text(14));
        auto* title = new PmText(QStringLiteral("Leçon terminée !"), Pm::display(26));
        auto* figure = new PmText(QStringLiteral("12"), Pm::display(14));
        auto* label = new PmLabel(QStringLiteral("Your plan"));
        for (QWidget* w : {static_cast<QWidget*>(body), static_cast<QWidget*>(title), static_cast<QWidget*>(figure), static_cast<QWidget*>(label)}) layout->addWidget(w);
        window.show();
        QCOMPARE(face(body)->role(), QAccessible::StaticText);
        QCOMPARE(face(body)->text(QAccessible::Name), QStringLiteral("Say it slowly."));
        QCOMPARE(face(title)->role(), QAccessible::Heading);
        QCOMPARE(face(title)->text(QAccessible::Name), QStringLiteral("Leçon terminée !"));
        QCOMPARE(face(figure)->role(), QAccessible::StaticText);
        QCOMPARE(face(label)->role(), QAccessible::StaticText);
        // The name follows the text.
        body->setText(QStringLiteral("Encore."));
        QCOMPARE(face(body)->text(QAccessible::Name), QStringLiteral("Encore."));
    }

    // Every row of a long list is a child a reader can reach, built or not yet.
    void lazyListRowsAreReachable() {
        QScrollArea area;
        area.setWidgetResizable(true);
        auto* list = new PmLazyList(&area, 500, [](int i) {
            auto* row = new PmButton(QStringLiteral("Row %1").arg(i), [] {});
            return row;
        });
        area.setWidget(list);
        area.resize(320, 400);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QAccessibleInterface* i = face(list);
        QCOMPARE(i->role(), QAccessible::List);
        QCOMPARE(i->childCount(), 500);
        QVERIFY(!list->rowAt(420));
        QAccessibleInterface* row = i->child(420);
        QVERIFY(row);
        QCOMPARE(row->role(), QAccessible::Button);
        QCOMPARE(row->text(QAccessible::Name), QStringLiteral("Row 420"));
        QCOMPARE(i->indexOfChild(row), 420);
        QCOMPARE(i->indexOfChild(i->child(3)), 3);
        QVERIFY(!i->child(500));
        QCOMPARE(row->parent()->object(), list);
    }

    void progressGivesItsValue() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new PmBar(0.25);
        auto* ring = new PmRing(2.0);
        layout->addWidget(bar);
        layout->addWidget(ring);
        window.show();
        for (QWidget* w : {static_cast<QWidget*>(bar), static_cast<QWidget*>(ring)}) {
            QAccessibleInterface* i = face(w);
            QCOMPARE(i->role(), QAccessible::ProgressBar);
            QVERIFY(i->valueInterface());
            QCOMPARE(i->valueInterface()->minimumValue().toInt(), 0);
            QCOMPARE(i->valueInterface()->maximumValue().toInt(), 100);
        }
        QCOMPARE(face(bar)->valueInterface()->currentValue().toInt(), 25);
        QCOMPARE(face(bar)->text(QAccessible::Value), QStringLiteral("25 %"));
        QCOMPARE(face(ring)->valueInterface()->currentValue().toInt(), 100);  // clamped
        bar->setValue(0.8);
        QCOMPARE(face(bar)->valueInterface()->currentValue().toInt(), 80);
    }

    // A sheet is a modal dialog; Tab stays inside it; a key or a press action does nothing
    // to the page under it; when it closes, the keyboard is back where it was.
    void sheetIsADialogThatHoldsTheKeyboard() {
        auto* first = new QWidget;
        auto* col = new QVBoxLayout(first);
        int under = 0;
        auto* opener = new PmButton(QStringLiteral("Open"), [&] { ++under; });
        col->addWidget(opener);
        Navigator nav(first);
        QVERIFY(showWindow(&nav));
        opener->setFocus(Qt::TabFocusReason);
        QVERIFY(pmFocusRing(opener));

        auto* content = new QWidget;
        content->setAccessibleName(QStringLiteral("Sign in"));
        auto* sc = new QVBoxLayout(content);
        int a = 0, b = 0;
        auto* first_ = new PmButton(QStringLiteral("Sign in"), [&] { ++a; });
        auto* second = new GmButton(QStringLiteral("Not now"), [&] { ++b; });
        sc->addWidget(first_);
        sc->addWidget(second);
        auto task = nav.sheet(content);
        QTRY_VERIFY(!nav.isAnimating());
        QAccessibleInterface* dialog = face(content);
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QVERIFY(dialog->state().modal);
        QCOMPARE(dialog->text(QAccessible::Name), QStringLiteral("Sign in"));

        // The keyboard moved into the sheet and cycles there.
        QCOMPARE(QApplication::focusWidget(), first_);
        key(&nav, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), second);
        key(&nav, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first_);
        key(&nav, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), second);
        key(&nav, Qt::Key_Space);
        QCOMPARE(b, 1);
        QCOMPARE(a, 0);

        // The page under the sheet takes no press, from a key or an assistive technology.
        pressThrough(face(opener));
        QTest::keyClick(opener, Qt::Key_Return);
        QCOMPARE(under, 0);

        key(&nav, Qt::Key_Escape);
        QTRY_COMPARE(nav.depth(), 1);
        QCOMPARE(QApplication::focusWidget(), opener);
        QVERIFY(pmFocusRing(opener));
        key(&nav, Qt::Key_Return);
        QCOMPARE(under, 1);

        auto* panel = new SheetPanel(true);
        QCOMPARE(face(panel)->role(), QAccessible::Dialog);
        delete panel;
    }

    // The segmented choice is one radio group: one Tab stop, the chosen cell; the arrows move
    // the choice round the cells and the keyboard goes with it; a choice made otherwise (a
    // click, new choices) keeps the keyboard in the group, on the chosen cell.
    void segmentedChoiceIsOneRadioGroup() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new PmButton(QStringLiteral("Before"), [] {});
        QStringList told;
        PmSeg* seg = nullptr;
        seg = new PmSeg({{"en", "English"}, {"hi", "हिंदी"}, {"pa", "ਪੰਜਾਬੀ"}}, QStringLiteral("en"), [&](const QString& v) {
            told << v;
            seg->setSelected(v);
        });
        auto* after = new PmButton(QStringLiteral("After"), [] {});
        for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(seg), static_cast<QWidget*>(after)}) layout->addWidget(w);
        QVERIFY(showWindow(&window));
        auto checked = [&] {
            QStringList on;
            for (const char* v : {"en", "hi", "pa"}) {
                QAccessibleInterface* cell = face(seg->cellOf(QString::fromLatin1(v)));
                if (cell->role() != QAccessible::RadioButton) return QStringList{QStringLiteral("not a radio button")};
                if (cell->state().checked) on << QString::fromLatin1(v);
            }
            return on;
        };
        QCOMPARE(checked(), QStringList{"en"});

        before->setFocus(Qt::TabFocusReason);
        key(&window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), seg->cellOf("en"));
        key(&window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        key(&window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), seg->cellOf("en"));

        struct Step {
            Qt::Key key;
            const char* to;
        };
        for (const Step& step : {Step{Qt::Key_Right, "hi"}, Step{Qt::Key_Down, "pa"}, Step{Qt::Key_Right, "en"}, Step{Qt::Key_Left, "pa"}, Step{Qt::Key_Up, "hi"}}) {
            key(&window, step.key);
            QCOMPARE(seg->selected(), QString::fromLatin1(step.to));
            QCOMPARE(QApplication::focusWidget(), seg->cellOf(step.to));
            QVERIFY(pmFocusRing(seg->cellOf(step.to)));
            QCOMPARE(checked(), QStringList{step.to});
        }
        QCOMPARE(told, (QStringList{"hi", "pa", "en", "pa", "hi"}));
        // Still one stop, now the chosen cell, both ways.
        key(&window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        key(&window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), seg->cellOf("hi"));
        key(&window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), before);
        key(&window, Qt::Key_Tab);

        // A click on another cell: the keyboard follows the choice.
        QTest::mouseClick(seg->cellOf("pa"), Qt::LeftButton);
        QCOMPARE(seg->selected(), QStringLiteral("pa"));
        QCOMPARE(QApplication::focusWidget(), seg->cellOf("pa"));
        // New choices: the keyboard is on the new chosen cell.
        seg->setItems({{"5", "NCLC 5"}, {"7", "NCLC 7"}}, QStringLiteral("7"));
        QCOMPARE(QApplication::focusWidget(), seg->cellOf("7"));
        key(&window, Qt::Key_Left);
        QCOMPARE(seg->selected(), QStringLiteral("5"));
        QCOMPARE(QApplication::focusWidget(), seg->cellOf("5"));
    }

    // Every button of the date sheet says what it does: the month arrows too.
    void dateSheetButtonsAreNamed() {
        DatePicker picker(examDateRange(QDate(2026, 3, 10), std::nullopt));
        QVERIFY(showWindow(&picker, {400, 560}));
        QStringList names;
        for (auto* b : picker.findChildren<QToolButton*>()) {
            if (!b->isVisibleTo(&picker)) continue;
            const QString name = face(b)->text(QAccessible::Name);
            QVERIFY2(!name.trimmed().isEmpty(), qPrintable(b->objectName()));
            names << name;
        }
        QVERIFY2(names.contains(QStringLiteral("Previous month")) && names.contains(QStringLiteral("Next month")), qPrintable(names.join(", ")));
        // The names are those of the arrows, which move the month as they say.
        auto* next = picker.calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
        QCOMPARE(face(next)->text(QAccessible::Name), QStringLiteral("Next month"));
        const int month = picker.calendar()->monthShown();
        next->click();
        QCOMPARE(picker.calendar()->monthShown(), month % 12 + 1);
    }

    // A page pushed from the keyboard takes it; the page still coming in takes no key press.
    void pushedPageTakesTheKeyboard() {
        auto* first = new QWidget;
        auto* col = new QVBoxLayout(first);
        auto* opener = new PmButton(QStringLiteral("Lessons"), [] {});
        col->addWidget(opener);
        Navigator nav(first);
        QVERIFY(showWindow(&nav));
        opener->setFocus(Qt::TabFocusReason);
        auto* page = new QWidget;
        auto* pc = new QVBoxLayout(page);
        int taps = 0;
        auto* inside = new GmButton(QStringLiteral("Start"), [&] { ++taps; });
        pc->addWidget(new PmCard(new PmText(QStringLiteral("Not a control"), Pm::text(14))));
        pc->addWidget(inside);
        auto task = nav.push(page);
        QCOMPARE(QApplication::focusWidget(), inside);
        QVERIFY(nav.isAnimating());
        key(&nav, Qt::Key_Space);
        QCOMPARE(taps, 0);
        QTRY_VERIFY(!nav.isAnimating());
        key(&nav, Qt::Key_Space);
        QCOMPARE(taps, 1);
        key(&nav, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(nav.depth(), 1);
        QCOMPARE(QApplication::focusWidget(), opener);
    }

    // A scroll area is no Tab stop, nested or not: Tab goes from the control before it to its
    // first control and on through them, and each control Tab or Shift+Tab reaches is
    // brought into view; the program handing the focus on scrolls nothing.
    void scrollAreasAreNoStopsAndShowTheFocus() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new PmButton(QStringLiteral("Before"), [] {});
        layout->addWidget(before);
        auto* outer = new QScrollArea;
        outer->setWidgetResizable(true);
        outer->setFixedHeight(260);
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        std::vector<QWidget*> rows;
        for (int i = 0; i < 6; ++i) {
            auto* b = new PmButton(QStringLiteral("Row %1").arg(i), [] {});
            b->setFixedHeight(90);
            col->addWidget(b);
            rows.push_back(b);
        }
        auto* inner = new QScrollArea;
        inner->setWidgetResizable(true);
        inner->setFixedHeight(120);
        auto* innerContent = new QWidget;
        auto* innerCol = new QVBoxLayout(innerContent);
        for (int i = 0; i < 3; ++i) {
            auto* b = new PmButton(QStringLiteral("Inner %1").arg(i), [] {});
            b->setFixedHeight(90);
            innerCol->addWidget(b);
            rows.push_back(b);
        }
        inner->setWidget(innerContent);
        col->addWidget(inner);
        outer->setWidget(content);
        layout->addWidget(outer);
        auto* after = new PmButton(QStringLiteral("After"), [] {});
        layout->addWidget(after);
        QVERIFY(showWindow(&window, {360, 420}));
        for (auto* area : {outer, inner}) QVERIFY(!(area->focusPolicy() & Qt::TabFocus));

        auto wholeInView = [](QWidget* w) {
            for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(up))
                    if (!area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size()))) return false;
            return true;
        };
        before->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> order = rows;
        order.push_back(after);
        for (QWidget* expected : order) {
            key(&window, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
            QVERIFY2(wholeInView(expected), qPrintable(static_cast<PmButton*>(expected)->label()));
        }
        for (auto it = std::next(order.rbegin()); it != order.rend(); ++it) {
            key(&window, Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), *it);
            QVERIFY2(wholeInView(*it), qPrintable(static_cast<PmButton*>(*it)->label()));
        }
        // The program giving the focus back (after a reload) leaves the page where it is, out
        // of sight or not.
        const int outerAt = outer->verticalScrollBar()->value(), innerAt = inner->verticalScrollBar()->value();
        rows.back()->setFocus(Qt::OtherFocusReason);
        rows.back()->clearFocus();
        rows.back()->setFocus(Qt::TabFocusReason);
        QCOMPARE(outer->verticalScrollBar()->value(), outerAt);
        QCOMPARE(inner->verticalScrollBar()->value(), innerAt);
    }

    // A step that replaces the focused control hands the focus on with Tab's reason, as the
    // screens do; the ring comes with it only when a key (or a reader's press) made the step,
    // never after a click, even with a ring left from the keyboard on the control replaced.
    void theRingGoesOnlyWhereTheKeyboardWent_data() {
        QTest::addColumn<QString>("by");
        QTest::addColumn<bool>("ring");
        QTest::newRow("a key") << "key" << true;
        QTest::newRow("a click, a ring left on the chip") << "click" << false;
        QTest::newRow("a reader's press after a click") << "reader" << true;
        QTest::newRow("a click, then Tab") << "click, tab" << true;
    }
    void theRingGoesOnlyWhereTheKeyboardWent() {
        QFETCH(QString, by);
        QFETCH(bool, ring);
        pmInstallAccessibility();
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* chip = new PmChip(QStringLiteral("Nurse"), {.onTap = [] {}});
        PmButton* next = nullptr;
        auto* hear = new PmButton(QStringLiteral("▶ Hear me"), [] {});
        auto* after = new PmButton(QStringLiteral("Skip"), [] {});
        next = new PmButton(QStringLiteral("Continue"), [&] {
            const PmFocusHandoff handoff(&window);
            chip->hide();
            next->hide();
            hear->show();
            after->show();
            handoff.settle(hear, Qt::TabFocusReason);
        });
        for (QWidget* w : {static_cast<QWidget*>(chip), static_cast<QWidget*>(next), static_cast<QWidget*>(hear), static_cast<QWidget*>(after)}) layout->addWidget(w);
        hear->hide();
        after->hide();
        QVERIFY(showWindow(&window));
        key(&window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), chip);
        QVERIFY(pmFocusRing(chip));
        if (by == QLatin1String("key")) {
            key(&window, Qt::Key_Tab);
            key(&window, Qt::Key_Return);
        } else if (by == QLatin1String("reader")) {
            QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(2, 2));
            QAccessible::queryAccessibleInterface(next)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            QTest::mouseClick(next, Qt::LeftButton);
        }
        QVERIFY(hear->isVisible());
        QCOMPARE(QApplication::focusWidget(), hear);
        if (by == QLatin1String("click, tab")) {
            QVERIFY(!pmFocusRing(hear));
            key(&window, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), after);
            QCOMPARE(bool(pmFocusRing(after)), ring);
            return;
        }
        QCOMPARE(bool(pmFocusRing(hear)), ring);
        QCOMPARE(window.findChildren<QWidget*>(QStringLiteral("pmFocusRing")).size(), ring ? 1 : 0);
    }

    // Tab and Shift+Tab go through the controls in order, skipping what takes no press;
    // the ring shows only while the keyboard is on a control and costs nothing otherwise.
    void tabOrderAndFocusRing() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        int taps[3] = {0, 0, 0};
        auto* one = new PmButton(QStringLiteral("One"), [&] { ++taps[0]; });
        auto* note = new PmCard(new PmText(QStringLiteral("A note"), Pm::text(14)));
        auto* two = new PmChip(QStringLiteral("Two"), {.onTap = [&] { ++taps[1]; }});
        auto* idle = new PmButton(QStringLiteral("Idle"), {});
        auto* three = new GmIconButton(QStringLiteral("✕"), {.onTap = [&] { ++taps[2]; }, .label = QStringLiteral("Close")});
        for (QWidget* w : {static_cast<QWidget*>(one), static_cast<QWidget*>(note), static_cast<QWidget*>(two), static_cast<QWidget*>(idle), static_cast<QWidget*>(three)})
            layout->addWidget(w);
        QVERIFY(showWindow(&window));
        const auto rings = [&] { return window.findChildren<QWidget*>(QStringLiteral("pmFocusRing")).size(); };
        QCOMPARE(rings(), 0);

        // A click does not focus; no ring comes with a tap.
        QTest::mouseClick(two, Qt::LeftButton);
        QCOMPARE(taps[1], 1);
        QCOMPARE(rings(), 0);

        const std::vector<QWidget*> order{one, two, three};
        for (QWidget* expected : order) {
            key(&window, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
            QCOMPARE(rings(), 1);
            QCOMPARE(pmFocusRing(expected)->parentWidget(), expected);
        }
        key(&window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), two);
        // The ring: the kit's purple along the control's edge (the chip itself is lilac there).
        const auto edge = [](QWidget* w) {
            const QImage shot = w->grab().toImage();
            const qreal dpr = shot.devicePixelRatio();
            return shot.pixelColor(QPoint(int(w->width() / 2 * dpr), int(1 * dpr)));
        };
        const auto purplish = [](const QColor& c) {
            return qAbs(c.red() - Pm::purple.red()) < 45 && qAbs(c.green() - Pm::purple.green()) < 45 && qAbs(c.blue() - Pm::purple.blue()) < 45;
        };
        QVERIFY2(purplish(edge(two)), qPrintable(edge(two).name()));
        key(&window, Qt::Key_Space);
        key(&window, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY2(!purplish(edge(two)), qPrintable(edge(two).name()));
        key(&window, Qt::Key_Return);
        QCOMPARE(taps[0], 1);
        QCOMPARE(taps[1], 2);
        QCOMPARE(rings(), 1);

        // The ring follows the control's size.
        QVERIFY(pmFocusRing(one)->isVisible());
        QCOMPARE(pmFocusRing(one)->geometry(), one->rect());
        one->setFixedWidth(200);
        QTRY_COMPARE(pmFocusRing(one)->geometry(), one->rect());

        // Focus given by the program (not the keyboard) shows no ring; leaving takes it away.
        three->setFocus(Qt::OtherFocusReason);
        QCOMPARE(rings(), 0);
    }
};

PM_TEST_MAIN(TestKitAccessible)
#include "tst_kit_accessible.moc"
