/*
 * Builds the delete-class confirmation shown as a sheet: a title naming the class, a muted note,
 * then a row with a wide "Keep it" button and a red "Delete" chip. Each button closes the sheet
 * through the navigator that holds it, answering false or true. ask pushes a new dialog onto the
 * context's navigator, awaits that answer and turns it into a bool, and paintEvent draws the cream
 * rounded background.
 */
#include "app/screens/classes/confirm.h"

#include "app/base/json.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

using namespace kit;

ConfirmDelete::ConfirmDelete(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("confirmDeleteClass"));
    setMaximumWidth(480);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(22, 22, 22, 24);
    l->setSpacing(10);
    auto* title = new PmText(QStringLiteral("Delete ") + name + QStringLiteral("?"), Pm::display(21));
    title->setObjectName(QStringLiteral("confirmTitle"));
    l->addWidget(title);
    l->addWidget(new PmText(QStringLiteral("The class and its code are removed. Your students keep their own accounts and progress."), Pm::text(14, {.color = Pm::muted})));
    l->addSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* keep = new GmButton(QStringLiteral("Keep it"), [this] {
        // Closing with a JSON false resolves the sheet awaited in ask, which then returns false.
        if (auto* nav = Navigator::of(this)) nav->close(this, Json(false));
    });
    keep->setObjectName(QStringLiteral("keepClass"));
    auto* del = new GmChip(QStringLiteral("Delete"), {.background = QColor::fromRgba(0xFFFDE8E8),
                                                      .ink = Pm::red,
                                                      .onTap =
                                                          [this] {
                                                              if (auto* nav = Navigator::of(this)) nav->close(this, Json(true));
                                                          },
                                                      .padding = {22, 14, 22, 14},
                                                      .fontSize = 14});
    del->setObjectName(QStringLiteral("confirmDelete"));
    row->addWidget(keep, 1);
    row->addWidget(del, 0, Qt::AlignVCenter);
    l->addLayout(row);
}

// The height is the layout's height at 480 wide, the same as the maximum width, so the sheet is as
// tall as its wrapped text needs at that width.
QSize ConfirmDelete::sizeHint() const { return {480, layout()->totalHeightForWidth(480)}; }

void ConfirmDelete::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The rectangle reaches 28 px below the widget before rounding, so only the top corners show
    // rounded; the bottom ones fall outside and are clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 28), 28, 28);
    p.fillPath(path, Pm::cream);
}

QCoro::Task<bool> ConfirmDelete::ask(QWidget* context, QString name) {
    QPointer<Navigator> nav = Navigator::of(context);
    // With no navigator above the context no dialog is shown, and the answer is false.
    if (!nav) co_return false;
    const Json answer = co_await nav->sheet(new ConfirmDelete(name));
    // Any answer other than a JSON true, a non-boolean included, counts as keeping the class.
    co_return answer.is_boolean() && answer.get<bool>();
}
