/*
 * Runs a sentence-building game: each item's French sentence is cut into words, shuffled into a
 * bank of pills, and the learner taps them into the answer box in order before checking. Bank taps
 * add a bank index to picked_, answer-pill taps remove it, and every change goes through
 * refresh(), which rebuilds the answer row, the red marks, the box colour, the verdict and the
 * main button from picked_, state_ and tries_. A correct check locks the sentence and offers Next,
 * which either starts the next item or, after the last one, hands a score page to PlayPage.
 */
#include "app/screens/games/builder/builder.h"

#include "app/base/async.h"
#include "app/screens/activity/result.h"
#include "app/screens/games/flow_layout.h"
#include "app/screens/games/play_page.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/text.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace kit;

// Passed to PlayPage::start as the text for a list with no items.
const QString BuilderPlay::kEmpty = QStringLiteral("No sentences today. Please come back soon.");

namespace {

const QColor kPaleCoral = QColor::fromRgba(0xFFFFE6DF);

// Linear mix of each channel, alpha included: t = 0 gives a, t = 1 gives b, and t = 0.5 gives the
// midpoint of every channel.
QColor blend(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t, a.blueF() + (b.blueF() - a.blueF()) * t,
                            a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// One word as a pill: placed (white on purple, or red when misplaced) or in the bank
// (purple on lilac). A bank word that has been placed is drawn transparent and keeps
// its place, so the bank never reflows.
class WordPill : public Pressable {
public:
    enum class Kind { placed, bank };
    WordPill(const QString& word, Kind kind) : word_(word), kind_(kind) {
        setObjectName(kind == Kind::placed ? QStringLiteral("placedWord") : QStringLiteral("bankWord"));
        setAccessibleName(word);
        setProperty("word", word);
    }
    void setRed(bool red) {
        red_ = red;
        setProperty("red", red);
        update();
    }
    void setGone(bool gone) {
        gone_ = gone;
        setProperty("gone", gone);
        setTapEnabled(!gone);
        update();
    }
    // Width is the text's advance plus 28 px of padding at a fixed 40 px height, and it ignores
    // gone_, so a gone bank pill keeps its space.
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        return {int(std::ceil(fm.horizontalAdvance(word_))) + 28, 40};
    }

protected:
    // A gone pill paints nothing, while setGone has also switched off its tap.
    void paintEvent(QPaintEvent*) override {
        if (gone_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        const bool placed = kind_ == Kind::placed;
        p.fillPath(box, placed ? (red_ ? Pm::red : Pm::purple) : Pm::lilac);
        p.setPen(placed ? Pm::white : Pm::purple);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, word_);
    }

public:
    static QFont pillFont() { return Pm::text(15, {.weight = 700}).font(); }

private:
    QString word_;
    Kind kind_;
    bool red_ = false;
    bool gone_ = false;
};

// A missing or non-string "audio" field gives an empty path, and the sentence is then spoken from
// its text alone.
QString audioOf(const Json& item) {
    const Json& a = field(item, "audio");
    return a.is_string() ? str(a) : QString();
}

}  // namespace

// The answer box: its colour glides to the state's over 250 ms.
class BuilderPlay::AnswerBox : public QWidget {
public:
    AnswerBox() {
        setObjectName(QStringLiteral("answerBox"));
        setMinimumHeight(96);
        from_ = to_ = shown_ = Pm::white;
        clock_ = new PmClock(this, 250);
        connect(clock_, &PmClock::ticked, this, [this](double v) {
            shown_ = blend(from_, to_, v);
            update();
        });
    }
    // A repeated target leaves a running glide alone, and a new glide starts from shown_, so a
    // change in mid-glide continues from the colour now on screen rather than jumping.
    void setColour(const QColor& c) {
        if (c == to_) return;
        from_ = shown_;
        to_ = c;
        setProperty("colour", c);
        clock_->forward();
    }
    QColor target() const { return to_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 20, 20);
        p.fillPath(box, shown_);
        p.setPen(QPen(Pm::line, 1.5));
        p.drawPath(box);
    }

private:
    QColor from_, to_, shown_;
    PmClock* clock_;
};

// The frame's factory builds a fresh BuilderPlay from the data's "items" maps and passes the
// frame's again callback through to the result page.
BuilderGame::BuilderGame(const GameEntry& entry)
    : GameFrame(entry.path, {.title = entry.title, .dark = entry.dark, .bare = entry.bare},
                [](QWidget*, const Json& data, std::function<void()> again) -> QWidget* { return new BuilderPlay(asMaps(field(data, "items")), std::move(again)); }) {}

// Runs of whitespace separate words and punctuation stays with its neighbours: "  Je suis  là "
// gives three words, and blank text gives an empty list.
QStringList BuilderPlay::split(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    return t.split(blanks, Qt::SkipEmptyParts);
}

// Shuffles up to six times, stopping at the first order that differs from the sentence. A one-word
// sentence always comes back unchanged, and with two distinct words there is a 1 in 64 chance the
// given order survives all six tries.
QStringList BuilderPlay::mix(const QStringList& words, std::mt19937& generator) {
    QStringList copy = words;
    const QString given = words.join(QLatin1Char(' '));
    for (int i = 0; i < 6; ++i) {
        std::shuffle(copy.begin(), copy.end(), generator);
        if (copy.join(QLatin1Char(' ')) != given) break;
    }
    return copy;
}

PmButton* BuilderPlay::mainButton() const { return area_ ? area_->button() : nullptr; }

BuilderPlay::BuilderPlay(std::vector<Json> items, std::function<void()> onAgain, Generator generator, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), onAgain_(std::move(onAgain)), generator_(std::move(generator)) {
    setObjectName(QStringLiteral("builderPlay"));
    // Without a supplied generator a fresh one is seeded from random_device, while a supplied one
    // makes the bank order repeatable.
    if (!generator_) generator_ = std::make_shared<std::mt19937>(std::random_device{}());
    // PlayPage reads at_ and over_ through these callbacks. A null result means nothing is built
    // here and startSentence never runs, so the rest of the class can rely on at least one item.
    area_ = PlayPage::start(
        this, outer_, kEmpty, int(items_.size()), [this] { return at_; }, [this] { return over_; }, QStringLiteral("builderMain"));
    if (!area_) return;
    QVBoxLayout* col = area_->column();

    auto* card = new PmCard(nullptr, {.padding = {16, 16, 16, 16}});
    auto* cc = card->column();
    cc->setSpacing(6);
    cc->addWidget(new PmLabel(QStringLiteral("Say this in French")));
    meaning_ = new PmText({}, Pm::text(17, {.weight = 800}));
    meaning_->setObjectName(QStringLiteral("meaning"));
    cc->addWidget(meaning_);
    // Tap callbacks hold a QPointer so that a tap arriving after this widget is destroyed does
    // nothing.
    QPointer<BuilderPlay> self(this);
    auto* hearChip = new GmChip(QStringLiteral("🔊 I need to hear it"), {.onTap = [self] {
                                    if (self) self->hear();
                                }});
    hearChip->setObjectName(QStringLiteral("hearIt"));
    hearChip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    cc->addSpacing(4);
    cc->addWidget(hearChip, 0, Qt::AlignLeft);
    col->addWidget(card);
    col->addSpacing(14);

    box_ = new AnswerBox;
    auto* bc = new QVBoxLayout(box_);
    bc->setContentsMargins(14, 14, 14, 14);
    bc->setSpacing(10);
    hint_ = new PmText(QStringLiteral("Tap the words below in the right order"), Pm::text(13.5, {.color = Pm::muted}));
    hint_->setObjectName(QStringLiteral("hint"));
    hint_->setAlignment(Qt::AlignHCenter);
    bc->addWidget(hint_);
    placedRow_ = new QWidget;
    new FlowLayout(placedRow_, 8, false);
    // The shake effect wraps the answer row and goes into the box in its place.
    shake_ = new Fx(FxKind::shake, QVariant(), placedRow_);
    bc->addWidget(shake_);
    verdict_ = new QWidget;
    auto* vl = new QVBoxLayout(verdict_);
    vl->setContentsMargins(0, 0, 0, 0);
    vl->setSpacing(4);
    bc->addWidget(verdict_);
    col->addWidget(box_);
    col->addSpacing(18);

    bankRow_ = new QWidget;
    bankRow_->setObjectName(QStringLiteral("bank"));
    new FlowLayout(bankRow_, 8, true);
    col->addWidget(bankRow_);
    col->addStretch(1);

    startSentence();
}

// Resets per-sentence state (picked_, state_, tries_) but keeps right_ and misses_, which span the
// whole game.
void BuilderPlay::startSentence() {
    bank_ = mix(split(str(field(item(), "fr"))), *generator_);
    picked_.clear();
    state_ = St::build;
    tries_ = 0;
    meaning_->setText(str(field(item(), "meaning")));
    // Bank pills are deleted at once, unlike the answer pills below, which are only hidden and
    // deleted later.
    qDeleteAll(bankPills_);
    bankPills_.clear();
    // A new sentence, new words: its pills are made as they are placed.
    for (QWidget* pill : std::as_const(placedPills_)) {
        pill->hide();
        pill->deleteLater();
    }
    placedPills_.clear();
    QPointer<BuilderPlay> self(this);
    for (int i = 0; i < bank_.size(); ++i) {
        auto* pill = new WordPill(bank_[i], WordPill::Kind::bank);
        pill->setFont(WordPill::pillFont());
        pill->setOnTap([self, i] {
            if (self) self->place(i);
        });
        bankRow_->layout()->addWidget(pill);
        pill->show();
        bankPills_ << pill;
    }
    refresh();
}

QWidget* BuilderPlay::bankPill(int i) const { return bankPills_.value(i); }

// Ignores out-of-range indices, a word already placed, a solved sentence and a finished game.
// Placing returns a wrong answer to the build state, which clears its red marks and verdict.
void BuilderPlay::place(int i) {
    if (i < 0 || i >= bank_.size() || picked_.contains(i) || state_ == St::right || over_) return;
    picked_ << i;
    state_ = St::build;
    refresh();
}

// Only words in the answer can be taken back, and nothing changes once the sentence is right.
void BuilderPlay::takeBack(int i) {
    if (!picked_.contains(i) || state_ == St::right || over_) return;
    picked_.removeAll(i);
    state_ = St::build;
    refresh();
}

// Needs every bank word placed. The check compares words rather than bank indices, so two copies
// of the same word may go in either order.
void BuilderPlay::check() {
    if (over_ || state_ == St::right || picked_.size() != bank_.size()) return;
    QStringList placed;
    for (int i : picked_) placed << bank_[i];
    const bool right = placed.join(QLatin1Char(' ')) == target().join(QLatin1Char(' '));
    if (right) {
        // Only a sentence solved with no wrong check counts toward the score, while misses_ counts
        // every wrong check in the game.
        if (tries_ == 0) ++right_;
        state_ = St::right;
    } else {
        ++tries_;
        ++misses_;
        state_ = St::wrong;
    }
    refresh();
    if (right) hear();
}

void BuilderPlay::hear() {
    if (over_ || items_.empty()) return;
    // The speak task goes to pmDetach and is not awaited here.
    pmDetach(Voice::I().speak(str(field(item(), "fr")), {.audioPath = audioOf(item())}));
}

void BuilderPlay::next() {
    if (state_ != St::right || over_) return;
    // Stops any speech of the solved sentence before the next one starts or the game ends.
    pmDetach(Voice::I().stop());
    if (at_ + 1 < int(items_.size())) {
        ++at_;
        startSentence();
    } else {
        over_ = true;
        finish();
    }
}

// Marks each answer position whose word differs from the target at that position: for target "je
// suis là" and answer "suis je là", positions 0 and 1 are red.
QList<int> BuilderPlay::redPlaces() const {
    QList<int> out;
    if (state_ != St::wrong) return out;
    const QStringList t = target();
    for (int k = 0; k < picked_.size(); ++k)
        if (k >= t.size() || bank_[picked_[k]] != t[k]) out << k;
    return out;
}

// From the second wrong check on (tries_ of 2 or more), the text also gives the sentence itself.
QString BuilderPlay::message() const {
    if (state_ == St::right) return QStringLiteral("✓ ") + (tries_ == 0 ? QStringLiteral("Parfait !") : QStringLiteral("That is it."));
    if (state_ == St::wrong)
        return QStringLiteral("Not quite. Tap a red word to take it out") + (tries_ < 2 ? QStringLiteral(".") : QStringLiteral(", or look: ") + str(field(item(), "fr")));
    return {};
}

// Rebuilds the view from state. After the game is over it does nothing, because the result page
// has taken over.
void BuilderPlay::refresh() {
    if (!area_ || over_) return;
    area_->dots()->refresh();
    // The placed words, in order, kept by their place in the bank: a word placed or taken
    // back brings or takes its own pill, and the others stay.
    QLayout* row = placedRow_->layout();
    for (auto it = placedPills_.begin(); it != placedPills_.end();) {
        if (picked_.contains(it.key())) {
            ++it;
            continue;
        }
        // Later: its own tap may have led here.
        (*it)->hide();
        (*it)->deleteLater();
        it = placedPills_.erase(it);
    }
    // The pills are laid out again in the order picked; the layout's items go, the pills stay.
    while (QLayoutItem* it = row->takeAt(0)) delete it;
    const QList<int> red = redPlaces();
    QPointer<BuilderPlay> self(this);
    for (int k = 0; k < picked_.size(); ++k) {
        const int index = picked_[k];
        // Indexing the map inserts an empty slot for a newly placed word, so it gets its pill
        // here.
        QWidget*& kept = placedPills_[index];
        if (!kept) {
            auto* made = new WordPill(bank_[index], WordPill::Kind::placed);
            made->setFont(WordPill::pillFont());
            kept = made;
        }
        auto* pill = static_cast<WordPill*>(kept);
        pill->setRed(red.contains(k));
        // A solved sentence gets pills with no tap, which locks the answer.
        pill->setOnTap(state_ == St::right ? std::function<void()>() : [self, index] {
            if (self) self->takeBack(index);
        });
        row->addWidget(pill);
        pill->show();
    }
    placedRow_->setVisible(!picked_.isEmpty());
    hint_->setVisible(picked_.isEmpty());
    // Each miss gives the trigger a new value, and before any miss it stays empty.
    shake_->setTrigger(misses_ > 0 ? QVariant(misses_) : QVariant());
    for (int i = 0; i < bankPills_.size(); ++i) static_cast<WordPill*>(bankPills_[i])->setGone(picked_.contains(i));
    box_->setColour(state_ == St::right ? Pm::mint : state_ == St::wrong ? kPaleCoral : Pm::white);

    // The verdict under the words.
    QLayout* vl = verdict_->layout();
    // The verdict's widgets are deleted with their layout items and made again below for the
    // current state.
    while (QLayoutItem* it = vl->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    if (state_ == St::right) {
        auto* t = new PmText(message(), Pm::text(14.5, {.color = Pm::deepGreen, .weight = 800}));
        t->setObjectName(QStringLiteral("message"));
        vl->addWidget(t);
        t->show();
    } else if (state_ == St::wrong) {
        auto* t = new PmText(QStringLiteral("Not quite. Tap a red word to take it out") + (tries_ < 2 ? QStringLiteral(".") : QStringLiteral(", or look: ")),
                             Pm::text(13.5, {.color = Pm::red, .weight = 700}));
        t->setObjectName(QStringLiteral("message"));
        vl->addWidget(t);
        t->show();
        if (tries_ >= 2) {
            auto* fr = new PmText(str(field(item(), "fr")), Pm::display(18));
            fr->setObjectName(QStringLiteral("model"));
            vl->addWidget(fr);
            fr->show();
        }
    }
    verdict_->setVisible(state_ != St::build);

    if (state_ == St::right) {
        area_->offerNext(at_ + 1 >= int(items_.size()), [self] {
            if (self) self->next();
        });
    } else {
        // Until every word is placed the check button gets an empty callback.
        area_->offerCheck(picked_.size() == bank_.size() ? std::function<void()>([self] {
            if (self) self->check();
        })
                                                         : std::function<void()>());
    }
}

void BuilderPlay::finish() {
    const int n = int(items_.size());
    GameResultOptions o;
    o.game = QStringLiteral("builder");
    // right_ over the item count as a percentage: 3 of 4 right first time gives 75. The count is
    // never zero here, because the game ends only after a sentence is solved.
    o.score = double(right_) / n * 100.0;
    if (right_ == n) o.emoji = QStringLiteral("🧩");
    o.send = true;
    o.onAgain = onAgain_;
    o.rows = {new ResultRow(QStringLiteral("✅  Right first time"), {.value = QStringLiteral("%1 of %2").arg(right_).arg(n)})};
    PlayPage::handOver(area_, outer_, std::move(o));
}
