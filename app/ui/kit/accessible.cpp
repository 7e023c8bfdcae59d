#include "app/ui/kit/accessible.h"

#include "app/ui/kit/lazy.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/sheet_panel.h"
#include "app/ui/kit/text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <cmath>

namespace {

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
    bool control() const { return pressable()->role() != Pressable::Role::Auto || pressable()->hasTap(); }

    QAccessible::Role role() const override {
        switch (pressable()->role()) {
        case Pressable::Role::Choice: return QAccessible::RadioButton;
        case Pressable::Role::Toggle: return QAccessible::CheckBox;
        case Pressable::Role::Tab: return QAccessible::PageTab;
        case Pressable::Role::Button: return QAccessible::Button;
        case Pressable::Role::Auto: break;
        }
        if (pressable()->hasTap()) return QAccessible::Button;
        return hasChildWidgets(pressable()) ? QAccessible::Grouping : QAccessible::StaticText;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (!control()) return s;
        const Pressable* p = pressable();
        if (!p->reacts() || !p->isEnabled()) s.disabled = true;
        switch (p->role()) {
        case Pressable::Role::Choice:
        case Pressable::Role::Toggle:
            s.checkable = true;
            s.checked = p->isChecked();
            break;
        case Pressable::Role::Tab:
            s.selectable = true;
            s.selected = p->isChecked();
            break;
        default: s.pressed = p->isPressed(); break;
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
            if (pressable()->role() == Pressable::Role::Toggle) names << toggleAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (control() && (name == pressAction() || name == toggleAction())) {
            pressable()->press();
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
        return style.family == Pm::displayFamily && style.size >= kHeadingSize ? QAccessible::Heading
                                                                                : QAccessible::StaticText;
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

class DialogAccessible : public QAccessibleWidget {
public:
    explicit DialogAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Dialog) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.modal = true;
        return s;
    }
};

// The content of a bottom sheet: the navigation hosts it in a route named so.
bool sheetContent(const QWidget* w) {
    const QWidget* host = w->parentWidget();
    return host && host->objectName() == QLatin1String("pmSheetRoute");
}

QAccessibleInterface* factory(const QString& key, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* w = static_cast<QWidget*>(object);
    // Asked for each class from the most derived up: the first that answers wins.
    if (key == QLatin1String("Pressable")) return new PressAccessible(static_cast<Pressable*>(w));
    if (key == QLatin1String("PmText")) return new TextAccessible(static_cast<PmText*>(w));
    if (key == QLatin1String("PmLazyList")) return new ListAccessible(static_cast<PmLazyList*>(w));
    if (key == QLatin1String("PmBar") || key == QLatin1String("PmRing")) return new ProgressAccessible(w);
    if (key == QLatin1String("SheetPanel")) return new DialogAccessible(w);
    if (key == QLatin1String("QWidget") && sheetContent(w)) return new DialogAccessible(w);
    return nullptr;
}

}  // namespace

void pmInstallAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(factory);
}
