#pragma once
// The settings screen's own pieces: its section card, entrance, segmented choice, option
// card, text field and small pill button. They look unlike the first-run flow's pieces of
// the same kind, so they are kept apart from them.

#include "app/ui/kit/pressable.h"

#include <QLineEdit>
#include <QList>
#include <QVector>
#include <QWidget>

#include <functional>

class PmCard;
class PmClock;
class PmSpinner;
class PmText;
class QVBoxLayout;

namespace settings {

// A white card: the title as a coral label, an optional muted subtitle, then the content.
PmCard* section(const QString& title, const QString& subtitle, QWidget* content);
// Shows a section's new subtitle; none hides it.
void setSubtitle(PmCard* section, const QString& subtitle);

// The entrance of section i: waits 60·min(i, 6) ms, then fades in and rises 14 px over
// 500 ms, elapsedMs into it.
void popIn(QWidget* w, int index, qint64 elapsedMs = 0);

// "Your name", or "Your job (optional)".
QWidget* fieldLabel(const QString& text, bool optional = false);

// A card with a 1.5 px border: violet on light violet when selected, beige on white otherwise.
class Option : public kit::Pressable {
    Q_OBJECT
public:
    Option(QWidget* child, bool selected, int padding, QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    // Fades to the new look when it changes.
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool selected_;
};

struct SmallButtonOptions {
    bool soft = false;
    bool busy = false;
};

// A 40 px pill: white on a violet gradient, or violet on light violet when soft; a spinner
// when busy; at 45 % and inert without an action.
class SmallButton : public kit::Pressable {
    Q_OBJECT
public:
    SmallButton(const QString& label, std::function<void()> onTap, SmallButtonOptions options = {}, QWidget* parent = nullptr);
    QString label() const { return label_; }
    void setLabel(const QString& label);
    bool isBusy() const { return options_.busy; }
    void setBusy(bool busy);
    bool enabledLook() const { return hasTap() && !options_.busy; }
    void setAction(std::function<void()> onTap);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString label_;
    SmallButtonOptions options_;
    PmSpinner* spinner_ = nullptr;
};

}  // namespace settings
