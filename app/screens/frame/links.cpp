/*
 * Defines the fixed table of destinations and turns it into a two-column grid of tappable cards.
 * pmLinks builds its table once and hands out one shared reference. LinkGrid keeps pointers into
 * that table for the links not hidden and builds one card per pointer, placing it by its index.
 * Each card's tile colour comes from tint at the same index, and a tap passes its table entry to
 * the caller's onOpen.
 */
#include "app/screens/frame/links.h"

#include "app/ui/kit/card.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/tile.h"
#include "app/screens/frame/nav.h"
#include "app/ui/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// Function-local static, built on the first call and never changed, so the pointers LinkGrid and
// the cards keep into it stay valid. The table's order is the grid's order.
const std::vector<PmLink>& pmLinks() {
    static const std::vector<PmLink> links = {
        {"basics", "🔤", "Basics", "Alphabet, numbers, time, dates", "Learn", Nav::basics},
        {"lessons", "📚", "Lessons", "Step by step", "Learn", Nav::lessons},
        {"dictionary", "🖼️", "Picture dictionary", "Every word, with sound", "Learn", Nav::dictionary},
        {"verbs", "🧩", "First verbs", "The 18 you need most", "Learn", Nav::verbs},
        {"stories", "📖", "Town stories", "Read and listen", "Learn", Nav::stories},
        {"review", "🔁", "Review", "Before you forget", "Learn", Nav::review},
        {"notebook", "📝", "My mistakes", "Say it better", "Learn", Nav::notebook},
        {"exam", "🎓", "Dress rehearsal", "Like exam day, about 25 min", "Practise", Nav::exam},
        {"schedule", "⏰", "Schedule", "Days, time and reminders", "You", Nav::schedule},
        {"class", "🏫", "My class", "Join or run a class", "You", Nav::classroom},
        {"settings", "⚙️", "Settings", "Tutor, voice, language, exam goal and account", "You", Nav::settings},
    };
    return links;
}

namespace {

QWidget* card(const PmLink& link, int i, const std::function<void(const PmLink&)>& onOpen) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The colour follows the card's position among the shown links, not the link itself, so hiding
    // a link shifts the colours of the cards after it.
    row->addWidget(new PmTile(link.emoji, LinkGrid::tint(i), {.side = 40, .radius = 13, .emojiSize = 20}, content), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addStretch(1);
    auto* title = new PmText(link.title, Pm::text(13.5, {.height = 1.25, .weight = 800}), content);
    title->setObjectName(QStringLiteral("linkTitle"));
    // Two cards to a row leave a phone's "Picture dictionary" two lines.
    title->setMaxLines(2);
    texts->addWidget(title);
    texts->addWidget(new PmText(link.subtitle, Pm::text(11.5, {.color = Pm::muted, .height = 1.3}), content));
    texts->addStretch(1);
    row->addLayout(texts, 1);
    // A pointer into the static table, so each tap refers to the entry pmLinks holds.
    const PmLink* target = &link;
    auto* c = new PmCard(content, {.padding = {12, 12, 12, 12}, .onTap = [onOpen, target] { onOpen(*target); }, .radius = 18});
    c->setObjectName(QStringLiteral("link_") + link.id);
    c->setAccessibleName(link.title);
    return c;
}

}  // namespace

QColor LinkGrid::tint(int i) {
    static const QRgb tints[] = {0xFFFFF3D6, 0xFFF1EBFF, 0xFFE3F7EF, 0xFFFFE6DF};
    // The double modulo keeps the index in 0..3 for negative i as well: i = -1 gives -1 % 4 = -1,
    // then (-1 + 4) % 4 = 3; i = 5 gives 1.
    return QColor::fromRgba(tints[((i % 4) + 4) % 4]);
}

LinkGrid::LinkGrid(QSet<QString> hide, std::function<void(const PmLink&)> onOpen, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("linkGrid"));
    // Ids in hide that match no link have no effect.
    for (const PmLink& l : pmLinks())
        if (!hide.contains(l.id)) shown_.push_back(&l);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // Equal stretch on both columns, so the two cards of a row share the width evenly.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Index i goes to row i / 2, column i % 2: ten shown links fill five rows, and with an odd
    // count the last row's right cell stays empty.
    for (int i = 0; i < int(shown_.size()); ++i) grid->addWidget(card(*shown_[size_t(i)], i, onOpen), i / 2, i % 2);
}
