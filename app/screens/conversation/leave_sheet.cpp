/*
 * Builds the sheet that asks before a conversation is left: a title, a line and two or three
 * buttons, each closing the sheet through the navigator with one of the class's result values. It
 * paints itself as a white panel rounded only at the top.
 */
#include "app/screens/conversation/leave_sheet.h"

#include "app/ui/kit/button.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "app/ui/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace kit;

LeaveSheet::LeaveSheet(bool withoutReplay, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("talk.leaveSheet"));
    setMaximumWidth(480);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 28);
    col->setSpacing(10);
    auto* title = new PmText(QStringLiteral("Leave the conversation?"), Pm::display(22), this);
    title->setObjectName(QStringLiteral("talk.leaveTitle"));
    auto* line = new PmText(QStringLiteral("You can finish now and still get your replay and points."), Pm::text(14.5, {.color = Pm::muted}), this);
    col->addWidget(title);
    col->addWidget(line);
    col->addSpacing(8);
    // Each choice gets its own closure that closes this sheet through the navigator with that
    // choice's value; when no navigator is found, a tap does nothing.
    auto closeWith = [this](const Json& v) {
        return [this, v] {
            if (auto* nav = Navigator::of(this)) nav->close(this, v);
        };
    };
    auto* finish = new PmButton(QStringLiteral("Finish and see my replay"), closeWith(kFinish), {}, this);
    finish->setObjectName(QStringLiteral("talk.leaveFinish"));
    auto* stay = new GmButton(QStringLiteral("Keep talking"), closeWith(kStay), {}, this);
    stay->setObjectName(QStringLiteral("talk.leaveStay"));
    col->addWidget(finish);
    col->addWidget(stay);
    // The third way out is built only when the constructor is asked for it; otherwise the sheet
    // holds just finish and stay.
    if (withoutReplay) {
        auto* out = new GmButton(QStringLiteral("Leave without my replay"), closeWith(kLeave), {}, this);
        out->setObjectName(QStringLiteral("talk.leaveWithout"));
        col->addWidget(out);
    }
}

QSize LeaveSheet::sizeHint() const { return {480, layout()->sizeHint().height()}; }

void LeaveSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Pm::white);
    const qreal r = 28;
    // The rectangle runs r past the bottom edge, so its lower corners fall outside the widget and
    // only the top two show rounded.
    p.drawRoundedRect(QRectF(0, 0, width(), height() + r), r, r);
}
