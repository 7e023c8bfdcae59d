/*
 * Builds the frameless, see-through, vertically scrolling column that games set their rounds in,
 * and removes it again.
 */
#include "app/screens/games/play_scroll.h"

#include "app/ui/kit/scroll.h"
#include "app/ui/theme.h"

#include <QScrollArea>
#include <QVBoxLayout>

QScrollArea* pmPlayScroll(QWidget* parent, QMargins margins, QVBoxLayout*& column) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pmThinScrollBars(scroll, Pm::alpha(Pm::ink, 0.22));
    auto* content = new QWidget;
    column = new QVBoxLayout(content);
    column->setContentsMargins(margins);
    column->setSpacing(0);
    scroll->setWidget(content);
    // setWidget turns autofill on: the page shows through.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

void pmDropPlayScroll(QScrollArea*& scroll) {
    // Hiding first makes it vanish at once, while deleteLater waits for the event loop; nulling
    // the caller's pointer makes a second call do nothing.
    if (!scroll) return;
    scroll->hide();
    scroll->deleteLater();
    scroll = nullptr;
}
