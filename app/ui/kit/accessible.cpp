#include "app/ui/kit/accessible.h"

#include "app/ui/kit/lazy.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/sheet_panel.h"
#include "app/ui/kit/text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <cmath>

using namespace kit;

namespace {

const char* const kRole = "pmRole";
const char* const kChecked = "pmChecked";
const char* const kFocusRadius = "pmFocusRadius";

std::function<void(QAccessibleEvent*)>& accessibilityWatch() {
    static std::function<void(QAccessibleEvent*)> watch;
    return watch;
}

std::function<bool(const QWidget*)>& pressGate() {
    static std::function<bool(const QWidget*)> gate;
    return gate;
}

bool reacts(const Pressable* p) { return p->hasTap() && p->tapEnabled(); }

bool gKeyboardHand = true;

// The keyboard focus ring: a purple outline with a white inner edge, so it shows on
// light and on purple controls alike. It exists only while the control has the keyboard
// focus, and follows the control's size.
class FocusRing : public QWidget {
public:
    explicit FocusRing(Pressable* owner) : QWidget(owner), owner_(owner) {
        setObjectName(QStringLiteral("pmFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(owner->rect());
        owner->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == owner_ && e->type() == QEvent::Resize) setGeometry(owner_->rect());
        else if (watched == owner_ && e->type() == QEvent::ChildAdded) raise();
        return QWidget::eventFilter(watched, e);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = pmFocusRadius(owner_);
        const QRectF outer = QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Pm::purple, 2.5));
        p.drawRoundedRect(outer, qMax<qreal>(0, r - 1.25), qMax<qreal>(0, r - 1.25));
        p.setPen(QPen(Pm::white, 1.5));
        p.drawRoundedRect(outer.adjusted(2, 2, -2, -2), qMax<qreal>(0, r - 3.25), qMax<qreal>(0, r - 3.25));
    }

private:
    Pressable* owner_;
};

// Watches focus changes for the ring; Tab passes over pressables that take no press.
class FocusWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        pmNoteInput(e);
        const QEvent::Type type = e->type();
        if (type == QEvent::Polish) {
            // A scroll area is no stop of its own: Tab goes through it to its controls (a
            // click still gives it the keys, for the arrows and Page Down).
            if (auto* area = qobject_cast<QScrollArea*>(watched); area && (area->focusPolicy() & Qt::TabFocus)) area->setFocusPolicy(Qt::ClickFocus);
            return false;
        }
        if (type == QEvent::KeyPress) {
            // A Tab key's focus change happens while it is delivered: noted until then.
            const int key = static_cast<QKeyEvent*>(e)->key();
            if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !tabKey_) {
                tabKey_ = true;
                QTimer::singleShot(0, this, [this] { tabKey_ = false; });
            }
            return false;
        }
        if (type != QEvent::FocusIn && type != QEvent::FocusOut) return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        // Only the keyboard's own moves scroll: a control given the focus back by the program
        // (a reload, a step) leaves the page where the learner had it.
        if (type == QEvent::FocusIn && tabKey_ && watched->isWidgetType() && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
            bringIntoView(static_cast<QWidget*>(watched));
        auto* p = qobject_cast<Pressable*>(watched);
        if (!p) {
            if (type == QEvent::FocusIn) skipped_ = 0;
            return false;
        }
        QWidget* ring = pmFocusRing(p);
        if (type == QEvent::FocusOut) {
            // The window going to the background keeps the ring for when it comes back.
            if (ring && reason != Qt::ActiveWindowFocusReason) delete ring;
            return false;
        }
        const bool tab = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        // Passed over once the focus change is over, as by the same key; a window with
        // nothing to press stops after a round.
        if (tab && !reacts(p) && skipped_ < kMaxSkips) {
            ++skipped_;
            const QPointer<Pressable> was(p);
            const bool next = reason == Qt::TabFocusReason;
            QTimer::singleShot(0, this, [was, next] {
                if (!was || !was->hasFocus()) return;
                QKeyEvent key(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab, next ? Qt::NoModifier : Qt::ShiftModifier);
                QCoreApplication::sendEvent(was, &key);
            });
            return false;
        }
        skipped_ = 0;
        // Tab's reason is also what Qt gives a focus passed on from a control hidden, and what
        // a step gives the control that goes on: the ring only when a key made the last move.
        if (!ring && (tab || reason == Qt::ShortcutFocusReason) && gKeyboardHand) new FocusRing(p);
        return false;
    }

private:
    // The focus moved by Tab: every scroll area around the focused control scrolls just
    // enough to show it whole (one already in sight stays put).
    static void bringIntoView(QWidget* w) {
        for (QWidget* up = w->parentWidget(); up; up = up->parentWidget()) {
            auto* area = qobject_cast<QScrollArea*>(up);
            if (!area || !area->isVisible() || !area->widget() || !area->widget()->isAncestorOf(w)) continue;
            const QRect at(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
            if (!area->viewport()->rect().contains(at)) area->ensureWidgetVisible(w, 0, 16);
        }
    }

    static constexpr int kMaxSkips = 200;
    int skipped_ = 0;
    bool tabKey_ = false;
};

// Display-face text this large is a title.
constexpr qreal kHeadingSize = 18;

// The texts inside w, in their order, for a control that has no name of its own.
QString innerText(const QWidget* w) {
    QStringList parts;
    for (const PmText* t : w->findChildren<PmText*>())
        if (!t->text().trimmed().isEmpty() && t->isVisibleTo(w)) parts << t->text().trimmed();
    return parts.join(QLatin1Char(' '));
}

bool hasChildWidgets(const QWidget* w) {
    for (const QObject* o : w->children())
        if (o->isWidgetType() && o->objectName() != QLatin1String("pmFocusRing")) return true;
    return false;
}

class PressAccessible : public QAccessibleWidget {
public:
    explicit PressAccessible(Pressable* w) : QAccessibleWidget(w, QAccessible::Button) {}

    Pressable* pressable() const { return static_cast<Pressable*>(widget()); }

    // A control: something a press acts on (or would, were it enabled).
    bool control() const { return pmRole(pressable()) != PmRole::Auto || pressable()->hasTap(); }

    QAccessible::Role role() const override {
        switch (pmRole(pressable())) {
        case PmRole::Choice:
            return QAccessible::RadioButton;
        case PmRole::Toggle:
            return QAccessible::CheckBox;
        case PmRole::Tab:
            return QAccessible::PageTab;
        case PmRole::Button:
            return QAccessible::Button;
        case PmRole::Auto:
            break;
        }
        if (pressable()->hasTap()) return QAccessible::Button;
        return hasChildWidgets(pressable()) ? QAccessible::Grouping : QAccessible::StaticText;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (!control()) return s;
        const Pressable* p = pressable();
        if (!reacts(p) || !p->isEnabled()) s.disabled = true;
        switch (pmRole(p)) {
        case PmRole::Choice:
        case PmRole::Toggle:
            s.checkable = true;
            s.checked = pmChecked(p);
            break;
        case PmRole::Tab:
            s.selectable = true;
            s.selected = pmChecked(p);
            break;
        default:
            s.pressed = p->isPressed();
            break;
        }
        return s;
    }

    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty() && control()) s = innerText(pressable());
        return s;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (control()) {
            names << pressAction();
            if (pmRole(pressable()) == PmRole::Toggle) names << toggleAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (control() && (name == pressAction() || name == toggleAction())) {
            // An assistive technology's press is the keyboard's: what comes next shows its ring.
            gKeyboardHand = true;
            pmPress(pressable());
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

class TextAccessible : public QAccessibleWidget {
public:
    explicit TextAccessible(PmText* w) : QAccessibleWidget(w, QAccessible::StaticText) {}

    QAccessible::Role role() const override {
        const auto& style = static_cast<PmText*>(widget())->style();
        return style.family == Pm::displayFamily && style.size >= kHeadingSize ? QAccessible::Heading : QAccessible::StaticText;
    }

    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty()) s = static_cast<PmText*>(widget())->text();
        return s;
    }
};

// Every row is a child, built or not: a reader that asks for a row not built yet builds
// it, as scrolling to it would.
class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(PmLazyList* w) : QAccessibleWidget(w, QAccessible::List) {}

    PmLazyList* list() const { return static_cast<PmLazyList*>(widget()); }

    int childCount() const override { return list()->count(); }

    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= list()->count()) return nullptr;
        QWidget* row = list()->rowAt(index);
        if (!row && !building_) {
            building_ = true;
            row = list()->realize(index);
            building_ = false;
        }
        return row ? QAccessible::queryAccessibleInterface(row) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object()) return -1;
        for (int i = 0; i < list()->count(); ++i)
            if (list()->rowAt(i) == child->object()) return i;
        return -1;
    }

private:
    mutable bool building_ = false;
};

class ProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The share as a percentage, 0 to 100.
    int percent() const {
        qreal v = 0;
        if (auto* bar = qobject_cast<PmBar*>(widget())) v = bar->value();
        else if (auto* ring = qobject_cast<PmRing*>(widget())) v = ring->value();
        return int(std::lround(qBound<qreal>(0, v, 1) * 100));
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::number(percent()) + QStringLiteral(" %");
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return percent(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

// The content of a bottom sheet: the navigation hosts it in a route named so.
bool sheetContent(const QWidget* w) {
    const QWidget* host = w->parentWidget();
    return host && host->objectName() == QLatin1String("pmSheetRoute");
}

// A sheet's panel, or any plain widget that becomes a sheet's content (asked again each
// time: a widget is made before it is put in its sheet).
class DialogAccessible : public QAccessibleWidget {
public:
    DialogAccessible(QWidget* w, bool always) : QAccessibleWidget(w, QAccessible::Dialog), always_(always) {}

    bool dialog() const { return always_ || sheetContent(widget()); }

    QAccessible::Role role() const override {
        if (dialog()) return QAccessible::Dialog;
        return widget()->isWindow() ? QAccessible::Window : QAccessible::Client;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (dialog()) s.modal = true;
        return s;
    }

private:
    bool always_;
};

QAccessibleInterface* factory(const QString& key, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* w = static_cast<QWidget*>(object);
    // Asked for each class from the most derived up: the first that answers wins.
    if (key == QLatin1String("kit::Pressable")) return new PressAccessible(static_cast<Pressable*>(w));
    if (key == QLatin1String("PmText")) return new TextAccessible(static_cast<PmText*>(w));
    if (key == QLatin1String("PmLazyList")) return new ListAccessible(static_cast<PmLazyList*>(w));
    if (key == QLatin1String("PmBar") || key == QLatin1String("PmRing")) return new ProgressAccessible(w);
    if (key == QLatin1String("kit::SheetPanel")) return new DialogAccessible(w, true);
    if (key == QLatin1String("QWidget")) return new DialogAccessible(w, false);
    return nullptr;
}

}  // namespace

void pmInstallAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(factory);
    QCoreApplication::instance()->installEventFilter(new FocusWatch(QCoreApplication::instance()));
}

bool pmKeyboardHand() { return gKeyboardHand; }

void pmNoteInput(const QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        gKeyboardHand = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        gKeyboardHand = false;
        break;
    default:
        break;
    }
}

Qt::FocusReason pmHandReason() { return gKeyboardHand ? Qt::TabFocusReason : Qt::OtherFocusReason; }

void pmSetRole(Pressable* p, PmRole role) { p->setProperty(kRole, int(role)); }

PmRole pmRole(const Pressable* p) { return PmRole(p->property(kRole).toInt()); }

void pmSetChecked(Pressable* p, bool checked) {
    if (checked == pmChecked(p)) return;
    p->setProperty(kChecked, checked);
    // A tab is selected, a choice or a toggle checked: the change names the state the
    // control has, so that a reader hears it set on one and cleared on the other. Sent as
    // Qt's own buttons send theirs, whether or not a reader listens yet.
    QAccessible::State changed;
    if (pmRole(p) == PmRole::Tab) changed.selected = true;
    else changed.checked = true;
    QAccessibleStateChangeEvent event(p, changed);
    if (const auto& watch = accessibilityWatch()) watch(&event);
    QAccessible::updateAccessibility(&event);
}

void pmWatchAccessibility(std::function<void(QAccessibleEvent*)> watch) { accessibilityWatch() = std::move(watch); }

bool pmChecked(const Pressable* p) { return p->property(kChecked).toBool(); }

void pmSetFocusRadius(Pressable* p, double radius) { p->setProperty(kFocusRadius, radius); }

double pmFocusRadius(const Pressable* p) {
    const QVariant v = p->property(kFocusRadius);
    const double half = p->height() / 2.0;
    const double r = v.isValid() ? v.toDouble() : 16.0;
    return r < 0 ? half : qMin(r, half);
}

QWidget* pmFocusRing(const QWidget* w) { return w ? w->findChild<QWidget*>(QStringLiteral("pmFocusRing"), Qt::FindDirectChildrenOnly) : nullptr; }

bool pmPress(Pressable* p) {
    if (!p || !reacts(p) || !p->isEnabled() || !p->isVisible()) return false;
    if (const auto& gate = pressGate(); gate && !gate(p)) return false;
    p->tap();
    return true;
}

void pmSetPressGate(std::function<bool(const QWidget*)> gate) { pressGate() = std::move(gate); }
