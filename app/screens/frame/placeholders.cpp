/*
 * Builds two simple screens: a full page with the kit's top bar and a centred note, and a tab
 * screen with only a heading. Both use addNote, which puts the optional emoji and note between
 * unequal stretches. The page substitutes kNotOpen for an empty note, so it always shows text. The
 * tab passes no note and gets only the spacing.
 */
#include "app/screens/frame/placeholders.h"

#include "app/ui/kit/game.h"
#include "app/ui/kit/text.h"
#include "app/ui/theme.h"

#include <QVBoxLayout>

using namespace kit;

namespace {

const QString kNotOpen = QStringLiteral("This part of Parlemontier is not open yet.");

// The body under the title: the note in the middle of the page, when there is one.
void addNote(QVBoxLayout* layout, QWidget* page, const QString& note) {
    // One part of the free space goes above the note and two below (the stretch at the end), so
    // the note sits at about a third of the height rather than the middle.
    layout->addStretch(1);
    // With an empty note only the two stretches are added.
    if (!note.isEmpty()) {
        auto* leaf = new PmText(QStringLiteral("🍂"), Pm::text(40), page);
        leaf->setAlignment(Qt::AlignHCenter);
        layout->addWidget(leaf);
        layout->addSpacing(12);
        auto* text = new PmText(note, Pm::text(15, {.color = Pm::muted}), page);
        text->setObjectName(QStringLiteral("pageNote"));
        text->setAlignment(Qt::AlignHCenter);
        layout->addWidget(text);
    }
    layout->addStretch(2);
}

}  // namespace

PlaceholderPage::PlaceholderPage(const QString& title, const QString& note, QWidget* parent) : QWidget(parent), title_(title) {
    setObjectName(QStringLiteral("placeholderPage"));
    setAccessibleName(title);
    // The kit's page and top bar, so the way back looks as on every real page.
    auto* screen = new GmScreen;
    auto* bar = new GmTopBar(title);
    screen->column()->addWidget(bar);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(24, 0, 24, 24);
    col->setSpacing(0);
    // Because an empty note is replaced here, PlaceholderPage always reaches addNote with text.
    addNote(col, body, note.isEmpty() ? kNotOpen : note);
    screen->column()->addWidget(body, 1);
    // The kit screen fills this widget with no margins of its own.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
}

PlaceholderTab::PlaceholderTab(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    setObjectName(QStringLiteral("placeholderTab"));
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 18, 16, 16);
    layout->setSpacing(12);
    auto* heading = new PmText(title, Pm::display(22), this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    heading->setMaxLines(1);
    layout->addWidget(heading);
    // An empty note leaves the stretches below the heading, which keeps the heading at the top of
    // the tab.
    addNote(layout, this, {});
}
