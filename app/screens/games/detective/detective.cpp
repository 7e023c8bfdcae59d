/*
 * Detective runs the case game in one widget whose three pages (the list, a case file and a
 * verdict) follow from two values: openId_ for the case and verdict_ for the server's reply to an
 * accusation. Each change goes through rebuild(), which keeps the list hidden under a case instead
 * of discarding it, builds the new page, brings the AccuseSheet into line and hands the keyboard
 * to the page's main control. Briefing audio, accusations and interviews run through pmStart. The
 * visit_ counter drops briefing replies meant for a case already left, and the accusing_ and
 * interviewing_ flags turn repeated taps into no-ops while a call is pending. The back key, the
 * top bars, the buttons and the sheet's dim layer lead to back(), open(), showSheet() or
 * closeGame().
 */
#include "app/screens/games/detective/detective.h"

#include "app/screens/games/list_under.h"
#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/frame/nav.h"
#include "app/screens/games/detective/accuse_sheet.h"
#include "app/ui/speech/meaning.h"
#include "app/speech/voice.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/glass.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/tile.h"
#include "app/ui/kit/toast.h"
#include "app/ui/motion.h"
#include "app/ui/navigator.h"
#include "app/ui/retire.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

using namespace kit;

// The frame's builder reads only the "cases" list from the loaded data and hands it to a new
// Detective.
DetectiveGame::DetectiveGame(const GameEntry& entry)
    : GameFrame(entry.path, {.title = entry.title, .dark = entry.dark, .bare = entry.bare},
                [](QWidget*, const Json& data, std::function<void()>) -> QWidget* { return new Detective(asMaps(field(data, "cases"))); }) {
    setObjectName(QStringLiteral("DetectiveGame"));
}

namespace {

// centred returns the same pointer it was given, so it can wrap a pmText call inline.
PmText* centred(PmText* t) {
    t->setAlignment(Qt::AlignHCenter);
    return t;
}

const QColor kWhite80 = Pm::alpha(Pm::white, 0.8);
const QColor kWhite70 = Pm::alpha(Pm::white, 0.7);

// The alibi, set off by a gold bar on its left.
class Quote : public QWidget {
public:
    Quote() {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(12, 2, 0, 2);
        column_->setSpacing(0);
    }
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::amber);
        // The bar is 3 pixels wide and runs the widget's full height; the 12-pixel left margin
        // keeps the quote's text clear of it.
        p.drawRoundedRect(QRectF(0, 0, 3, height()), 1.5, 1.5);
    }

private:
    QVBoxLayout* column_;
};

}  // namespace

// cases_ is taken once here; openCase and listPage only read it after that.
Detective::Detective(std::vector<Json> cases, QWidget* parent) : QWidget(parent), cases_(std::move(cases)) {
    setObjectName(QStringLiteral("detective"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // slot_ is the layout that every page is added to.
    slot_ = l;
    // The sheet is created before rebuild(), which calls setSuspects, present and raise on it. Its
    // dim layer closes it, and a card tap starts an accusation.
    sheet_ = new AccuseSheet(this, {.onDim = [this] { showSheet(false); }, .onAccuse = [this](int n) { accuse(n); }});
    // The keyboard that waited on the loading page starts on the first case.
    setProperty(GameFrame::kArrival, QStringLiteral("detective.case.0"));
    rebuild();
}

Detective::~Detective() = default;

void Detective::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // On this body, not on the game's page: a body replaced by a reload takes its refusal with it.
    Navigator::refuseBack(this, [self = QPointer<Detective>(this)] {
        if (self) self->back();
    });
}

// ---- Rules.

QString Detective::suspectsHeading(int count) {
    // A count of 3 gives "Three suspects · question each one"; any other count, 2 for example,
    // gives "The suspects · question each one".
    return (count == 3 ? QStringLiteral("Three suspects") : QStringLiteral("The suspects")) + QStringLiteral(" · question each one");
}

QString Detective::caseEmoji(int position) {
    static const QStringList emoji{QStringLiteral("🍰"), QStringLiteral("☂️"), QStringLiteral("🔑"), QStringLiteral("📦"), QStringLiteral("🎻"), QStringLiteral("🧣")};
    // Adding 6 before the second modulo keeps negative positions in range: -1 gives ((-1 % 6) + 6)
    // % 6 = 5, the scarf.
    return emoji[((position % 6) + 6) % 6];
}

QString Detective::avatarFor(qint64 i) {
    // Office worker, cook, mechanic, artist: one person each (joined sequences).
    static const QStringList avatars{QStringLiteral("🧑\u200d💼"), QStringLiteral("🧑\u200d🍳"), QStringLiteral("🧑\u200d🔧"),
                                     QStringLiteral("🧑\u200d🎨")};
    // A negative i has a remainder of 0 to -3, which is negated. So -5 gives 1, and 6 gives 2.
    const qint64 a = i < 0 ? -(i % 4) : i % 4;
    return avatars[int(a)];
}

QString Detective::firstWord(const QString& name) {
    // Only the first space counts; a name without one is returned whole, and a leading space gives
    // an empty word.
    const qsizetype space = name.indexOf(QLatin1Char(' '));
    return space < 0 ? name : name.left(space);
}

QString Detective::interviewRef(const Json& caseMap, const Json& suspect) {
    // The case id and the suspect's "i" are joined with a colon: case "c7" and suspect 2 give
    // "c7:2".
    return str(field(caseMap, "id")) + QLatin1Char(':') + QString::number(asInt(field(suspect, "i")));
}

std::optional<QString> Detective::accusedName(const std::vector<Json>& suspects, int n) {
    std::optional<QString> name;
    // The loop does not stop at the first match, so with duplicate "i" values the last name wins.
    // A suspect without "i" reads as -1.
    for (const Json& s : suspects)
        if (asInt(field(s, "i"), -1) == n) name = str(field(s, "name"));
    return name;
}

bool Detective::right(const Json& verdict) {
    // Only a real JSON true counts; a string "true" or the number 1 is treated as wrong.
    const Json& r = field(verdict, "right");
    return r.is_boolean() && r.get<bool>();
}

QString Detective::verdictLine(const Json& verdict) {
    // A missing guilty or accused name reads as "someone else".
    const QString guilty = str(field(verdict, "guilty_name"), QStringLiteral("someone else"));
    if (right(verdict)) return QStringLiteral("You named ") + guilty + QStringLiteral(", and you were right.");
    return QStringLiteral("You named ") + str(field(verdict, "accused"), QStringLiteral("someone else")) + QStringLiteral(", but it was ") + guilty + QLatin1Char('.');
}

// ---- State.

const Json* Detective::openCase() const {
    if (!openId_) return nullptr;
    // An id that matches no case gives null, so page() falls back to the list.
    for (const Json& c : cases_)
        if (str(field(c, "id")) == *openId_) return &c;
    return nullptr;
}

Detective::Page Detective::page() const {
    if (!openCase()) return Page::list;
    // verdict_ is checked only once a case is open; with a case open and no verdict, the case file
    // is shown.
    return verdict_ ? Page::verdict : Page::caseFile;
}

void Detective::open(std::optional<QString> caseId) {
    // Any speech still playing is stopped without waiting for it, before the page changes.
    pmDetach(Voice::I().stop());
    openId_ = std::move(caseId);
    verdict_.reset();
    sheetShown_ = false;
    // A briefing still on its way belongs to the case just left.
    ++visit_;
    briefingBusy_ = false;
    rebuild();
}

void Detective::showSheet(bool shown) {
    // There are three guards: no change does nothing, the sheet cannot close while an accusation
    // is pending, and it opens only on a case file.
    if (shown == sheetShown_) return;
    if (!shown && accusing_) return;
    if (shown && page() != Page::caseFile) return;
    sheetShown_ = shown;
    sheet_->present(shown);
}

void Detective::back() {
    // Back acts in order: with no case it leaves the game, with the sheet up it closes the sheet,
    // and otherwise it returns to the list.
    if (!openCase()) {
        closeGame();
        return;
    }
    if (sheetShown_) {
        showSheet(false);
        return;
    }
    open(std::nullopt);
}

void Detective::closeGame() {
    // The walk goes up to the nearest DetectiveGame ancestor and asks its navigator to close it;
    // with no such ancestor or navigator, nothing happens.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (w->inherits("DetectiveGame")) {
            if (Navigator* nav = Navigator::of(w)) nav->close(w);
            return;
        }
}

void Detective::setBriefingBusy(bool busy) {
    briefingBusy_ = busy;
    // The icon and the spinner swap visibility. Both pointers are null when no case file is shown,
    // and then only the flag changes.
    if (hearIcon_) hearIcon_->setVisible(!busy);
    if (hearSpinner_) hearSpinner_->setVisible(busy);
}

void Detective::hearBriefing() {
    if (!openCase() || briefingBusy_) return;
    // The visit at the time of the request travels with both handlers, so they can tell whether
    // the learner is still on that case.
    const int visit = visit_;
    const QString said = str(field(*openCase(), "intro_fr"));
    setBriefingBusy(true);
    Json body = Json::object();
    body["text"] = ss(said);
    body["voice"] = "nicolas";
    // Without the server's voice the briefing is still heard, in the speech voice. A case
    // left meanwhile drops it: the page it belonged to has gone.
    pmStart<Json>(
        this, Api::I().post(QStringLiteral("/api/say"), std::move(body)),
        [this, visit, said](Json reply) {
            // The "audio" entry of the reply, possibly empty, is passed to the voice as its audio
            // path.
            if (visit_ == visit) speakBriefing(visit, said, str(field(asMap(reply), "audio")));
        },
        [this, visit, said](const QString& message) {
            if (visit_ != visit) return;
            pmToast(this, message.isEmpty() ? kServerErrorText : message, true);
            // After the toast, the text is still spoken, with an empty audio path.
            speakBriefing(visit, said, {});
        });
}

void Detective::speakBriefing(int visit, const QString& said, const QString& audio) {
    pmStart(this, Voice::I().speak(said, {.audioPath = audio}), [this, visit] {
        // Only the same visit clears the flag; a later visit had it cleared already in open().
        if (visit_ == visit) setBriefingBusy(false);
    });
}

void Detective::accuse(int suspect) {
    if (!openCase() || accusing_) return;
    // The case is copied, so the reply handler reads its id and suspects from the copy rather than
    // looking them up again through openCase.
    const Json theCase = *openCase();
    // accusing_ is set before the request, so the guard above, the sheet's cards and
    // showSheet(false) all hold still until it settles.
    accusing_ = suspect;
    sheet_->setAccusing(accusing_);
    Json body = Json::object();
    body["case_id"] = field(theCase, "id");
    body["suspect"] = suspect;
    // settled runs first in both handlers, so the cards come back whether the accusation succeeds
    // or fails.
    auto settled = [this] {
        accusing_.reset();
        sheet_->setAccusing(std::nullopt);
    };
    pmStart<Json>(
        this, Api::I().post(QStringLiteral("/api/games/detective/accuse"), std::move(body)),
        [this, theCase, suspect, settled](Json reply) {
            settled();
            // Without a map the server gave no verdict: calling the accusation wrong would be
            // made up, so it fails and can be made again.
            if (!reply.is_object()) {
                pmToast(this, kServerErrorText, true);
                return;
            }
            const auto name = accusedName(asMaps(field(theCase, "suspects")), suspect);
            // The accused's name is added to the reply for verdictLine; when no suspect has that
            // "i", it is null and reads as "someone else".
            reply["accused"] = name ? Json(ss(*name)) : Json(nullptr);
            verdict_ = std::move(reply);
            // The sheet is hidden directly, since showSheet would compare against the flag that
            // was just cleared.
            sheetShown_ = false;
            sheet_->present(false);
            rebuild();
        },
        [this, settled](const QString& message) {
            settled();
            pmToast(this, message.isEmpty() ? kServerErrorText : message, true);
        });
}

void Detective::question(int position) {
    const Json* c = openCase();
    // interviewing_ stops a second interview from starting while one is opening or running.
    if (!c || interviewing_) return;
    const auto suspects = asMaps(field(*c, "suspects"));
    if (position < 0 || position >= int(suspects.size())) return;
    // One conversation at a time: a second tap while it opens or runs does nothing.
    interviewing_ = true;
    // The keyboard comes back to the suspect it questioned: the replay that ends the talk
    // took the place of the conversation, and the focus went with them.
    QWidget* focused = QApplication::focusWidget();
    // The questioned button is remembered only when the focus lies inside this game.
    const QPointer<QWidget> asked = focused && isAncestorOf(focused) ? focused : nullptr;
    auto back = [this, asked] {
        interviewing_ = false;
        // The talk counts as over once the replay has replaced it: the button takes the
        // keyboard back when this game is the top page again and the stack has settled.
        if (asked) Navigator::giveBackWhenOnTop(this, asked);
    };
    // Success and failure both run back(), so the flag is released and the focus handed back
    // either way; failure also shows its message.
    pmStart(this, Nav::interview(this, interviewRef(*c, suspects[size_t(position)])), back, [this, back](const QString& message) {
        back();
        pmToast(this, message, true);
    });
}

// ---- Pages.

void Detective::rebuild() {
    // A keyboard player goes on from the new page's main control: the briefing of a case,
    // "Another case" after a verdict, the case that was opened back on the list.
    const PmFocusHandoff handoff(this);
    // Leaving the list only hides it and remembers its focused widget; any other page is retired.
    if (shown_ && shown_ == list_) {
        // The list stays under the case: back shows it as it was.
        listFocus_ = hideListUnder(list_);
    } else {
        pmRetire(shown_);
    }
    // The old page's hear button, icon and spinner are gone with it. They are set again only when
    // casePage builds new ones.
    hear_ = nullptr;
    hearIcon_ = hearSpinner_ = nullptr;
    QWidget* content = nullptr;
    const Json* c = openCase();
    switch (page()) {
    case Page::list:
        // The list is built once, the first time it is needed, and added to slot_ only then.
        if (!list_) {
            list_ = listPage();
            slot_->addWidget(list_);
        }
        content = list_;
        break;
    case Page::caseFile:
        content = casePage(*c);
        break;
    case Page::verdict:
        content = verdictPage(*c);
        break;
    }
    shown_ = content;
    // The list is already in slot_, so only the freshly built pages are added.
    if (content != list_) slot_->addWidget(content);
    content->show();
    QWidget* next = nullptr;
    // The focus target depends on the page: on the list, the remembered card or else case 0; on a
    // case, the hear button; on a verdict, "Another case".
    if (content == list_) next = listFocus_ ? listFocus_.data() : content->findChild<QWidget*>(QStringLiteral("detective.case.0"));
    else if (hear_) next = hear_;
    else next = content->findChild<QWidget*>(QStringLiteral("detective.another"));
    if (content == list_) listFocus_.clear();
    // The list shows no sheet: the last case's suspects wait there for the next case.
    if (c) sheet_->setSuspects(asMaps(field(*c, "suspects")));
    sheet_->present(sheetShown_);
    // Raising the sheet keeps it above the page that was just added to slot_.
    sheet_->raise();
    // When no target was found, the page's first control takes the focus.
    handoff.settle(next ? next : PmFocusHandoff::firstControl(content), Qt::TabFocusReason);
}

QWidget* Detective::listPage() {
    auto* screen = new GmScreen(nullptr, {.dark = true});
    screen->setObjectName(QStringLiteral("detective.list"));
    screen->column()->addWidget(new GmTopBar(QStringLiteral("Detective"), {.onBack = [this] { closeGame(); }, .dark = true}));
    auto* scroll = new FillScroll({}, {.padding = QMargins(16, 4, 16, 24)});
    auto* col = scroll->column();
    col->setSpacing(12);
    QList<QWidget*> blocks;
    blocks << pmText(QStringLiteral("Something odd has happened in Parlemontier. Read the alibis, question the suspects in French, and name the culprit."),
                     Pm::text(14, {.color = kWhite80}));
    // With no cases, a centred note follows the intro, and the loop adds no cards.
    if (cases_.empty())
        blocks << centred(pmText(QStringLiteral("No cases are open today. Please come back soon."), Pm::text(14, {.color = kWhite80}), QStringLiteral("detective.none")));
    for (int i = 0; i < int(cases_.size()); ++i) {
        const Json& c = cases_[size_t(i)];
        auto* glass = new Glass(nullptr, {.padding = QMargins(16, 14, 14, 14)});
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        auto* emoji = pmText(caseEmoji(i), Pm::text(30, {.height = 1.0}), QStringLiteral("detective.caseEmoji"));
        emoji->setWrap(false);
        row->addWidget(emoji, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        // Cases are numbered from 1 on screen, while the object names count from 0.
        texts->addWidget(new PmLabel(QStringLiteral("Case %1").arg(i + 1), Pm::amber));
        texts->addWidget(pmText(str(field(c, "title")), Pm::display(18, {.color = Pm::white})));
        texts->addWidget(pmText(str(field(c, "crime")), Pm::text(13, {.color = kWhite80})));
        row->addLayout(texts, 1);
        auto* chevron = pmText(QStringLiteral("›"), Pm::display(24, {.color = kWhite70}));
        chevron->setWrap(false);
        row->addWidget(chevron, 0, Qt::AlignVCenter);
        glass->column()->addLayout(row);
        const QString id = str(field(c, "id"));
        // The id is captured by value; a tap opens that case.
        auto* card = new Pressable(glass, [this, id] { open(id); });
        card->setObjectName(QStringLiteral("detective.case.%1").arg(i));
        card->setAccessibleName(str(field(c, "title")));
        blocks << card;
    }
    for (Pop* p : rise(blocks, scroll->content())) col->addWidget(p);
    col->addStretch(1);
    screen->column()->addWidget(scroll, 1);
    return screen;
}

QWidget* Detective::casePage(const Json& c) {
    auto* screen = new GmScreen(nullptr, {.dark = true});
    screen->setObjectName(QStringLiteral("detective.case"));
    screen->column()->addWidget(new GmTopBar(str(field(c, "title")), {.onBack = [this] { open(std::nullopt); }, .dark = true}));
    auto* scroll = new FillScroll({}, {.padding = QMargins(16, 4, 16, 16)});
    auto* col = scroll->column();
    col->setSpacing(12);

    auto* crime = new Glass;
    crime->column()->setSpacing(6);
    crime->column()->addWidget(new PmLabel(QStringLiteral("The case"), Pm::amber));
    crime->column()->addWidget(pmText(str(field(c, "crime")), Pm::text(14.5, {.color = Pm::white}), QStringLiteral("detective.crime")));

    const QString intro = str(field(c, "intro_fr"));
    auto* briefing = new Glass(nullptr, {.light = true});
    auto* brow = new QHBoxLayout;
    brow->setSpacing(12);
    auto* officer = pmText(QStringLiteral("👮"), Pm::text(28, {.height = 1.0}));
    officer->setWrap(false);
    brow->addWidget(officer, 0, Qt::AlignTop);
    auto* btexts = new QVBoxLayout;
    btexts->setSpacing(4);
    btexts->addWidget(new PmLabel(QStringLiteral("The officer’s briefing"), Pm::coral));
    btexts->addWidget(pmText(QStringLiteral("« ") + intro + QStringLiteral(" »"), Pm::display(16, {.height = 1.35}), QStringLiteral("detective.intro")));
    btexts->addWidget(new Meaning({.text = intro, .fontSize = 13}));
    brow->addLayout(btexts, 1);
    auto* icon = new QWidget;
    auto* il = new QVBoxLayout(icon);
    il->setContentsMargins(0, 0, 0, 0);
    auto* speaker = pmText(QStringLiteral("🔊"), Pm::text(18, {.height = 1.0}), QStringLiteral("detective.hearIcon"));
    speaker->setWrap(false);
    speaker->setAlignment(Qt::AlignCenter);
    auto* spinner = new PmSpinner(Pm::purple, 18, 2.2);
    spinner->setObjectName(QStringLiteral("detective.hearSpinner"));
    il->addWidget(speaker, 0, Qt::AlignCenter);
    il->addWidget(spinner, 0, Qt::AlignCenter);
    // The hear button holds a column with both the speaker and the spinner, and setBriefingBusy
    // shows exactly one of them.
    hear_ = new GmIconButton(icon, {.onTap = [this] { hearBriefing(); }, .colour = Pm::lilac, .label = QStringLiteral("Hear the briefing")});
    hear_->setObjectName(QStringLiteral("detective.hear"));
    hearIcon_ = speaker;
    hearSpinner_ = spinner;
    // Applying the current flag makes the new icon and spinner match it.
    setBriefingBusy(briefingBusy_);
    brow->addWidget(hear_, 0, Qt::AlignTop);
    briefing->column()->addLayout(brow);

    const auto suspects = asMaps(field(c, "suspects"));
    auto* heading = new PmLabel(suspectsHeading(int(suspects.size())), Pm::amber);
    heading->setObjectName(QStringLiteral("detective.suspectsHeading"));
    // Only the crime, the briefing and the heading pass through rise(); the suspect cards are
    // added to the column directly.
    for (Pop* p : rise({crime, briefing, heading}, scroll->content())) col->addWidget(p);

    for (int pos = 0; pos < int(suspects.size()); ++pos) col->addWidget(suspectCard(c, suspects[size_t(pos)], pos));
    col->addSpacing(4);
    col->addWidget(
        centred(pmText(QStringLiteral("Each interview is a live conversation in French. Look for the detail that does not fit."), Pm::text(13, {.color = kWhite70}))));
    col->addStretch(1);
    screen->column()->addWidget(scroll, 1);

    auto* footer = new QWidget;
    auto* fl = new QVBoxLayout(footer);
    fl->setContentsMargins(16, 8, 16, 14);
    // The footer button opens the accusation sheet, and showSheet allows this only on a case file.
    auto* know = new PmButton(QStringLiteral("I know who did it"), [this] { showSheet(true); }, {.warm = true});
    know->setObjectName(QStringLiteral("detective.know"));
    fl->addWidget(know);
    screen->column()->addWidget(footer);
    return screen;
}

QWidget* Detective::suspectCard(const Json& c, const Json& suspect, int position) {
    Q_UNUSED(c);
    const QString name = str(field(suspect, "name"));
    auto* card = new PmCard(nullptr, {.padding = QMargins(14, 14, 14, 14)});
    card->setObjectName(QStringLiteral("detective.suspect.%1").arg(position));
    card->column()->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* avatar = new PmTile(avatarFor(asInt(field(suspect, "i"))), Pm::lilac, {.side = 46, .radius = 15, .emojiSize = 24});
    avatar->setObjectName(QStringLiteral("detective.avatar"));
    avatar->setProperty("emoji", avatarFor(asInt(field(suspect, "i"))));
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    who->addWidget(pmText(name, Pm::text(15.5, {.weight = 800})));
    who->addWidget(pmText(str(field(suspect, "role")), Pm::text(12.5, {.color = Pm::muted})));
    row->addLayout(who, 1);
    card->column()->addLayout(row);

    const QString alibi = str(field(suspect, "alibi_fr"));
    auto* quote = new Quote;
    quote->column()->addWidget(pmText(QStringLiteral("« ") + alibi + QStringLiteral(" »"), Pm::display(15, {.height = 1.35}), QStringLiteral("detective.alibi")));
    quote->column()->addWidget(new Meaning({.text = alibi, .fontSize = 13}));
    card->column()->addWidget(quote);

    // The button reads "Question" and the suspect's first word, and it passes the card's position
    // to question().
    auto* ask = new GmButton(QStringLiteral("🎙 Question ") + firstWord(name), [this, position] { question(position); }, {.small = true});
    ask->setObjectName(QStringLiteral("detective.question.%1").arg(position));
    auto* arow = new QHBoxLayout;
    arow->addWidget(ask);
    arow->addStretch(1);
    card->column()->addLayout(arow);
    return card;
}

QWidget* Detective::verdictPage(const Json& c) {
    Q_UNUSED(c);
    // page() chooses the verdict page only when verdict_ holds a value, so the dereference follows
    // from the switch in rebuild().
    const Json& v = *verdict_;
    const bool won = right(v);
    auto* screen = new GmScreen(nullptr, {.dark = true});
    screen->setObjectName(QStringLiteral("detective.verdict"));
    auto* scroll = new FillScroll({}, {.padding = QMargins(20, 24, 20, 16)});
    auto* col = scroll->column();
    col->setSpacing(12);
    col->addStretch(1);

    auto* emoji = centred(pmText(won ? QStringLiteral("🕵️") : QStringLiteral("🤔"), Pm::text(60, {.height = 1.1}), QStringLiteral("detective.verdictEmoji")));
    auto* title = centred(pmText(won ? QStringLiteral("Affaire résolue !") : QStringLiteral("Not quite, detective"), Pm::display(28, {.color = Pm::white}),
                                 QStringLiteral("detective.verdictTitle")));
    auto* line = centred(pmText(verdictLine(v), Pm::text(15, {.color = kWhite80}), QStringLiteral("detective.verdictLine")));

    auto* solution = new Glass(nullptr, {.light = true});
    solution->column()->setSpacing(6);
    solution->column()->addWidget(new PmLabel(QStringLiteral("What really happened"), Pm::coral));
    solution->column()->addWidget(pmText(str(field(v, "solution")), Pm::text(14.5), QStringLiteral("detective.solution")));

    QList<Pop*> pops = rise({emoji, title, line, solution}, scroll->content());
    for (Pop* p : pops) col->addWidget(p);

    auto* xpCard = new Glass;
    // The count-up shows kRightXp for a right accusation and kWrongXp otherwise.
    auto* count = new CountUp(won ? kRightXp : kWrongXp, Pm::text(16, {.color = Pm::amber, .weight = 800}),
                              {.prefix = QStringLiteral("+"), .suffix = QStringLiteral(" XP")});
    count->setObjectName(QStringLiteral("detective.xp"));
    xpCard->column()->addWidget(new ResultRow(QStringLiteral("⭐  Experience"), {.valueWidget = count, .dark = true}));
    // The XP card's delay is riseDelay(3) plus 80, which places it after the four blocks that
    // rise() added above.
    col->addWidget(new Pop(xpCard, riseDelay(3) + 80, scroll->content()));
    col->addStretch(1);
    screen->column()->addWidget(scroll, 1);

    auto* footer = new QWidget;
    auto* fl = new QVBoxLayout(footer);
    fl->setContentsMargins(16, 8, 16, 14);
    fl->setSpacing(10);
    // "Another case" returns to the list; open() also clears the verdict.
    auto* another = new PmButton(QStringLiteral("Another case"), [this] { open(std::nullopt); }, {.warm = true});
    another->setObjectName(QStringLiteral("detective.another"));
    auto* done = new GmButton(QStringLiteral("Done"), [this] { closeGame(); }, {.dark = true});
    done->setObjectName(QStringLiteral("detective.done"));
    fl->addWidget(another);
    fl->addWidget(done);
    screen->column()->addWidget(footer);
    if (won) {
        // On the page: in the wide layout it falls inside the phone card, not over the sand.
        auto* confetti = new Confetti(screen->page(), 60);
        confetti->setObjectName(QStringLiteral("detective.confetti"));
    }
    return screen;
}
