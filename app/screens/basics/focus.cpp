/*
 * Gives a topic its dark focus panel, the tool line built on that panel, and the pale tip box.
 * FocusPanel paints a rounded dusk-to-night gradient with a shadow and stacks its contents in a
 * padded column. ToolLine adds its own widgets to that column: the line, its note, a Meaning
 * gloss, and two chips that speak the current text at normal or slow rate. set() changes all four
 * at once. tipCard hands back a private Tip widget that paints its own rounded pale box.
 */
#include "app/screens/basics/focus.h"

#include "app/screens/basics/logic.h"
#include "app/ui/speech/meaning.h"
#include "app/speech/say_clear.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/shadow.h"
#include "app/ui/kit/text.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace kit;

namespace basics {

FocusPanel::FocusPanel(QWidget* child, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("basics.focus"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(6);
    // The child is optional: ToolLine passes nullptr and then fills column() with its own widgets.
    if (child) column_->addWidget(child);
    PmShadow::attach(this, {.colour = Pm::alpha(Pm::night, 0.7), .blur = 30, .spread = -18, .offset = {0, 18}, .radius = 24});
}

// The gradient runs from the top-left corner to the bottom-right one, so it spreads across the
// whole panel at any size. Its 24 px corner radius matches the radius given to the shadow.
void FocusPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 24, 24);
    QLinearGradient g(QPointF(0, 0), QPointF(width(), height()));
    g.setColorAt(0, Pm::dusk);
    g.setColorAt(1, Pm::night);
    p.fillPath(box, g);
}

ToolLine::ToolLine(const QString& text, const QString& note, QWidget* parent) : FocusPanel(nullptr, parent), text_(text) {
    setObjectName(QStringLiteral("basics.toolLine"));
    line_ = new PmText(text, Pm::display(22, {.color = Pm::white, .weight = 800}));
    line_->setObjectName(QStringLiteral("basics.toolText"));
    column()->addWidget(line_);
    note_ = new PmText(note, Pm::text(12.5, {.color = Pm::alpha(Pm::white, 0.85)}));
    note_->setObjectName(QStringLiteral("basics.toolNote"));
    column()->addWidget(note_);
    meaning_ = new Meaning({.text = text, .onDark = true, .fontSize = 13}, this);
    meaning_->setObjectName(QStringLiteral("basics.toolMeaning"));
    column()->addWidget(meaning_);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // Both chips read text_ when they are tapped, not when they are built, so after set() they
    // speak the new line.
    auto* listen = new GmChip(QStringLiteral("🔊 Listen"), {.background = Pm::amber, .ink = Pm::ink, .onTap = [this] { sayClearLater(text_); }});
    listen->setObjectName(QStringLiteral("basics.listen"));
    auto* slow = new GmChip(QStringLiteral("🐢 Slowly"), {.background = QColor::fromRgba(0x2EFFFFFF), .ink = Pm::white, .bordered = true, .onTap = [this] {
                                                             sayClearLater(text_, {.rate = slowRate()});
                                                         }});
    slow->setObjectName(QStringLiteral("basics.slowly"));
    row->addWidget(listen);
    row->addWidget(slow);
    row->addStretch(1);
    column()->addSpacing(4);
    column()->addLayout(row);
}

// text_ is what Listen and Slowly speak, so it has to change along with the shown line and the
// gloss; changing only the widgets would leave the chips saying the old text.
void ToolLine::set(const QString& text, const QString& note) {
    text_ = text;
    line_->setText(text);
    note_->setText(note);
    meaning_->setText(text);
}

// The note is not stored separately; it is read back from its widget, so it always matches what
// set() last showed.
QString ToolLine::note() const { return note_->text(); }

namespace {
class Tip : public QWidget {
public:
    explicit Tip(const QString& text) {
        setObjectName(QStringLiteral("basics.tip"));
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(14, 12, 14, 12);
        auto* t = new PmText(QStringLiteral("💡 ") + text, Pm::text(12.5, {.weight = 600}));
        t->setObjectName(QStringLiteral("basics.tipText"));
        l->addWidget(t);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 16, 16);
        p.fillPath(box, Pm::butter);
    }
};
}  // namespace

// The Tip is made without a parent, so whoever places it owns it.
QWidget* tipCard(const QString& text) { return new Tip(text); }

}  // namespace basics
