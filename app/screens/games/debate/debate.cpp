/*
 * DebateGame hands its GameFrame a builder that turns the loaded data's "debates" list into a
 * DebateList. The list fills a scroll column with a dark intro card, then either a note that
 * nothing is open or one tappable card per debate, all passed through rise() before they join the
 * column. A card reaches DebateList::start through a guarded pointer, so a tap that lands after
 * the list has gone does nothing. start keeps talking_ true from the moment it launches a
 * conversation until pmStart reports success or failure; a failure also shows its message as a
 * toast.
 */
#include "app/screens/games/debate/debate.h"

#include "app/base/async.h"
#include "app/screens/frame/nav.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/start.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

using namespace kit;

// The frame calls this builder with the loaded data; only its "debates" list is read, and the
// parent and the third argument are ignored.
DebateGame::DebateGame(const GameEntry& entry)
    : GameFrame(entry.path, {.title = entry.title, .dark = entry.dark, .bare = entry.bare},
                [](QWidget*, const Json& data, std::function<void()>) -> QWidget* { return new DebateList(asMaps(field(data, "debates"))); }) {
    setObjectName(QStringLiteral("DebateGame"));
}

namespace {

// Cards take these four fills in turn by position, so the fifth card (position 4) is lilac again.
const QColor kPastels[] = {Pm::lilac, Pm::peach, Pm::mint, Pm::butter};

// The friend's initial on a pastel rounded square.
class Initial : public QWidget {
public:
    // The letter is also stored as the "letter" property, so it can be read without painting the
    // widget.
    Initial(const QString& letter, const QColor& fill) : letter_(letter), fill_(fill) {
        setFixedSize(44, 44);
        setObjectName(QStringLiteral("debate.initial"));
        setProperty("letter", letter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        // A radius of 14 on a 44-pixel side gives a rounded square rather than a circle.
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        p.setFont(Pm::display(20).font());
        p.setPen(Pm::ink);
        p.drawText(rect(), Qt::AlignCenter, letter_);
    }

private:
    QString letter_;
    QColor fill_;
};

// The intro card: night, rounded.
class DarkCard : public QWidget {
public:
    DarkCard() {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(18, 16, 18, 18);
        column_->setSpacing(6);
    }
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs diagonally, from dusk at the top left to night at the bottom right.
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, Pm::dusk);
        g.setColorAt(1, Pm::night);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), 22, 22);
    }

private:
    QVBoxLayout* column_;
};

}  // namespace

QString DebateGame::initial(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("?");
    // Grapheme boundaries keep a letter and its combining accent, or a joined emoji, together. For
    // example, "E" followed by a combining acute gives both code units, not the bare "E".
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    // toNextBoundary gives -1 when no boundary is found. Any end of 0 or less falls back to the
    // whole name, so the result is never empty for a non-empty name.
    return name.left(end > 0 ? end : name.size());
}

QString DebateGame::convinceLabel(const Json& debate) { return QStringLiteral("Convince ") + str(field(debate, "friend"), QStringLiteral("?")); }

QWidget* DebateGame::card(DebateList* list, const Json& debate, int position) {
    const QString ref = str(field(debate, "id"));
    QPointer<DebateList> owner(list);
    // owner is a QPointer, so a tap after the list is deleted finds it null and opens nothing. ref
    // is captured by value, so the card does not depend on the debate Json outliving it.
    auto* card = new PmCard(nullptr, {.padding = QMargins(16, 14, 16, 14), .onTap = [owner, ref] {
                                          if (owner) owner->start(ref);
                                      }});
    card->setObjectName(QStringLiteral("debate.card.%1").arg(position));
    card->column()->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // position comes from a counting loop starting at 0, so position % 4 always indexes the four
    // pastels.
    row->addWidget(new Initial(initial(str(field(debate, "friend"), QStringLiteral("?"))), kPastels[position % 4]), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* label = new PmLabel(convinceLabel(debate), Pm::coral);
    label->setObjectName(QStringLiteral("debate.convince"));
    texts->addWidget(label);
    texts->addWidget(pmText(str(field(debate, "title")), Pm::text(15.5, {.weight = 800}), QStringLiteral("debate.title")));
    texts->addWidget(pmText(str(field(debate, "proposal")), Pm::text(13, {.color = Pm::muted}), QStringLiteral("debate.proposal")));
    row->addLayout(texts, 1);
    card->column()->addLayout(row);
    auto* foot = new QHBoxLayout;
    auto* live = pmText(QStringLiteral("🎙 Live conversation"), Pm::text(12.5, {.color = Pm::muted, .weight = 700}));
    live->setWrap(false);
    foot->addWidget(live);
    foot->addStretch(1);
    auto* chip = new PmChip(QStringLiteral("Start ▸"), {.colour = Pm::purple});
    // The chip ignores the mouse, so a press on "Start ▸" falls through to the card and fires its
    // onTap.
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    foot->addWidget(chip);
    card->column()->addLayout(foot);
    return card;
}

DebateList::DebateList(std::vector<Json> debates, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("debates"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new FillScroll({}, {.padding = QMargins(16, 4, 16, 24)});
    auto* col = scroll->column();
    col->setSpacing(12);
    QList<QWidget*> blocks;

    auto* intro = new DarkCard;
    intro->setObjectName(QStringLiteral("debate.intro"));
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* cap = pmText(QStringLiteral("🎓"), Pm::text(24, {.height = 1.0}));
    cap->setWrap(false);
    head->addWidget(cap, 0, Qt::AlignVCenter);
    head->addWidget(new PmLabel(QStringLiteral("An exam task in disguise"), Pm::amber), 1, Qt::AlignVCenter);
    intro->column()->addLayout(head);
    intro->column()->addWidget(pmText(QStringLiteral("In the speaking exam you must convince a friend to do something. This is the same task: "
                                                     "your friend says no at first, and you win them over with good reasons, in French."),
                                      Pm::text(14, {.color = Pm::alpha(Pm::white, 0.88)})));
    blocks << intro;
    // With no debates, a centred note takes the place of the cards; the loop below then adds
    // nothing after it.
    if (debates.empty()) {
        auto* none = pmText(QStringLiteral("No debates are open today. Please come back soon."), Pm::text(14, {.color = Pm::muted}), QStringLiteral("debate.none"));
        none->setAlignment(Qt::AlignHCenter);
        auto* room = new QWidget;
        auto* rl = new QVBoxLayout(room);
        rl->setContentsMargins(8, 28, 8, 0);
        rl->addWidget(none);
        blocks << room;
    }
    for (int i = 0; i < int(debates.size()); ++i) blocks << DebateGame::card(this, debates[size_t(i)], i);
    // The intro, and the note or the cards, go into the column as the Pops that rise() returns for
    // them, in the same order as blocks. The stretch afterwards keeps them at the top.
    for (Pop* p : rise(blocks, scroll->content())) col->addWidget(p);
    col->addStretch(1);
    l->addWidget(scroll);
}

void DebateList::start(const QString& ref) {
    // One debate at a time: taps while it opens or runs do nothing.
    if (talking_) return;
    // The flag is set before the conversation is launched, so a second tap while it is still
    // opening returns at the guard above.
    talking_ = true;
    pmStart(
        this, Nav::debate(this, ref), [this] { talking_ = false; },
        [this](const QString& message) {
            // Failure also releases the flag, so the learner can tap again after the toast.
            talking_ = false;
            pmToast(this, message, true);
        });
}
