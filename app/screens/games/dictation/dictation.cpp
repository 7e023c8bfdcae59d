/*
 * Runs a dictation game in which each item's French sentence is spoken, the learner types it, and
 * the answer is graded as perfect, right apart from accents, or wrong. DictationGame's frame
 * builds a DictationPlay from the "items" list in the data. That play builds its page through
 * PlayPage::start and, after the last item, passes a result to PlayPage::handOver. Its state is
 * the index at_, the optional verdict_, points_ and over_, which refresh, check and next all read.
 * While there is no verdict the main button offers Check. Once check sets a verdict it offers
 * Next, and next clears the verdict, advances and queues the automatic playback again.
 */
#include "app/screens/games/dictation/dictation.h"

#include "app/base/async.h"
#include "app/screens/activity/result.h"
#include "app/screens/games/flow_layout.h"
#include "app/screens/games/play_page.h"
#include "app/screens/games/play_timer.h"
#include "app/ui/speech/meaning.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/field.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/text.h"
#include "app/ui/runs_text.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

using namespace kit;

// Passed to PlayPage::start with the item count; when start gives back no area, the constructor
// stops before building anything.
const QString DictationPlay::kEmpty = QStringLiteral("Nothing to spell today. Please come back soon.");
// Each entry becomes one tap key, in this order, that inserts that text into the answer field.
const QStringList DictationPlay::kAccents = {QStringLiteral("é"), QStringLiteral("è"), QStringLiteral("ê"), QStringLiteral("à"),
                                             QStringLiteral("â"), QStringLiteral("ù"), QStringLiteral("û"), QStringLiteral("ç"),
                                             QStringLiteral("î"), QStringLiteral("ô"), QStringLiteral("œ"), QStringLiteral("'")};

namespace {

// The sound buttons: a round key with an emoji and a label for screen readers.
class RoundKey : public Pressable {
public:
    RoundKey(const QString& emoji, const QString& label, int size, bool warm) : warm_(warm) {
        // Only the label "Listen" gets the object name "listen"; any other label is named
        // "slowly".
        setObjectName(label == QLatin1String("Listen") ? QStringLiteral("listen") : QStringLiteral("slowly"));
        setAccessibleName(label);
        setFixedSize(size, size);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        // The emoji is sized at 40% of the key, so 72 gives 28.8 and 54 gives 21.6.
        auto* t = new PmText(emoji, Pm::text(size * 0.4, {.height = 1.2}), this);
        t->setWrap(false);
        t->setAlignment(Qt::AlignCenter);
        // Lets taps pass through the emoji to the Pressable underneath.
        t->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->addWidget(t);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Inset by one pixel so the antialiased rim of the circle is not clipped at the widget
        // edge.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (warm_) p.setBrush(Pm::warmGradient(box));
        else p.setBrush(Pm::alpha(Pm::ink, 0.07));
        p.drawEllipse(box);
    }

private:
    bool warm_;
};

// A box in the verdict's colour.
class Tinted : public QWidget {
public:
    explicit Tinted(QColor c) : c_(c) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 18, 18);
        p.fillPath(box, c_);
    }

private:
    QColor c_;
};

// An audio path only when the server gave text; anything else is no audio at all.
QString audioOf(const Json& item) {
    // A number, null or missing "audio" field gives an empty path, and the voice then speaks the
    // text itself.
    const Json& a = field(item, "audio");
    return a.is_string() ? str(a) : QString();
}

}  // namespace

DictationGame::DictationGame(const GameEntry& entry)
    : GameFrame(entry.path, {.title = entry.title, .dark = entry.dark, .bare = entry.bare},
                [](QWidget*, const Json& data, std::function<void()> again) -> QWidget* { return new DictationPlay(asMaps(field(data, "items")), std::move(again)); }) {}

// Lower-cases the text, turns curly apostrophes and backticks into straight ones, and splits the
// joined letters œ and æ. Each listed punctuation mark or space becomes a space, runs of spaces
// collapse to one, and the ends are trimmed. For example, "Ça va ?" with a narrow space becomes
// "ça va  ", then "ça va ", then "ça va".
QString DictationPlay::tidy(const QString& text) {
    QString t = text.toLower();
    t.replace(QChar(0x2019), QLatin1Char('\'')).replace(QLatin1Char('`'), QLatin1Char('\''));
    // The joined letters are the two letters: "soeur" is "sœur", and the letters line up.
    t.replace(QChar(0x0153), QStringLiteral("oe")).replace(QChar(0x00E6), QStringLiteral("ae"));
    static const QString blanks = QStringLiteral(".,!?;:«»\"…");
    // Every kind of space counts as one: French models put a narrow no-break space before "?".
    for (QChar& c : t)
        if (blanks.contains(c) || c.isSpace()) c = QLatin1Char(' ');
    static const QRegularExpression runs(QStringLiteral(" +"));
    t.replace(runs, QStringLiteral(" "));
    return t.trimmed();
}

// Works on the tidied text and replaces each accented vowel or ç with its plain letter, so "Élève"
// becomes "élève" and then "eleve".
QString DictationPlay::bare(const QString& text) {
    const QString t = tidy(text);
    QString out;
    out.reserve(t.size());
    for (QChar c : t) {
        switch (c.unicode()) {
        case u'à':
        case u'â':
        case u'ä':
            out += QLatin1Char('a');
            break;
        case u'é':
        case u'è':
        case u'ê':
        case u'ë':
            out += QLatin1Char('e');
            break;
        case u'î':
        case u'ï':
            out += QLatin1Char('i');
            break;
        case u'ô':
        case u'ö':
            out += QLatin1Char('o');
            break;
        case u'ù':
        case u'û':
        case u'ü':
            out += QLatin1Char('u');
            break;
        case u'ç':
            out += QLatin1Char('c');
            break;
        case u'ÿ':
            out += QLatin1Char('y');
            break;
        case u'œ':
            out += QStringLiteral("oe");
            break;
        case u'æ':
            out += QStringLiteral("ae");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The tests run in order: an exact tidy match wins first, and "accents" means only the diacritics
// differ. For example, "a bientot" against "À bientôt" fails the tidy match but passes the bare
// one.
QString DictationPlay::verdictFor(const QString& answer, const QString& model) {
    if (tidy(answer) == tidy(model)) return QStringLiteral("perfect");
    if (bare(answer) == bare(model)) return QStringLiteral("accents");
    return QStringLiteral("wrong");
}

// Compares the tidied strings position by position over the model's length, with no realignment. A
// missing letter therefore marks every later position false: model "chat" against answer "cht"
// gives true, true, false, false.
QVector<bool> DictationPlay::letters(const QString& answer, const QString& model) {
    const QString t = tidy(model), a = tidy(answer);
    QVector<bool> out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) out << (i < a.size() && a[i] == t[i]);
    return out;
}

QString DictationPlay::pointsText(double points) {
    // Whole numbers show no decimals and halves show one, so 2.0 gives "2" and 2.5 gives "2.5".
    if (std::abs(points - std::round(points)) < 1e-9) return QString::number(qint64(std::llround(points)));
    return QString::number(points, 'f', 1);
}

// Slows the voice by 0.2 but not below 0.5, so 1.0 gives 0.8 and 0.6 gives 0.5.
double DictationPlay::slowRate(double speed) { return std::max(speed - 0.2, 0.5); }

// Null when PlayPage::start gave no area.
PmButton* DictationPlay::mainButton() const { return area_ ? area_->button() : nullptr; }

DictationPlay::DictationPlay(std::vector<Json> items, std::function<void()> onAgain, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), onAgain_(std::move(onAgain)), playTimer_(new PlayTimer(this)) {
    setObjectName(QStringLiteral("dictationPlay"));
    // The index and the end flag are handed over as callbacks, so start reads at_ and over_ as
    // they change rather than their values at this moment.
    area_ = PlayPage::start(
        this, outer_, kEmpty, int(items_.size()), [this] { return at_; }, [this] { return over_; }, QStringLiteral("dictationMain"));
    if (!area_) return;
    QVBoxLayout* col = area_->column();

    auto* card = new PmCard(nullptr, {.padding = {16, 16, 16, 16}});
    auto* cc = card->column();
    cc->setSpacing(0);
    cc->addWidget(new PmLabel(QStringLiteral("Listen and type it")), 0, Qt::AlignHCenter);
    cc->addSpacing(12);
    auto* sounds = new QHBoxLayout;
    sounds->setSpacing(18);
    sounds->addStretch(1);
    // Tap actions hold a guarded pointer and do nothing once the play is destroyed.
    QPointer<DictationPlay> self(this);
    auto* listen = new RoundKey(QStringLiteral("🔊"), QStringLiteral("Listen"), 72, true);
    listen->setOnTap([self] {
        if (self) self->play(false);
    });
    auto* slowly = new RoundKey(QStringLiteral("🐢"), QStringLiteral("Slowly"), 54, false);
    slowly->setOnTap([self] {
        if (self) self->play(true);
    });
    sounds->addWidget(listen, 0, Qt::AlignVCenter);
    sounds->addWidget(slowly, 0, Qt::AlignVCenter);
    sounds->addStretch(1);
    cc->addLayout(sounds);
    cc->addSpacing(10);
    auto* meaningSlot = new QVBoxLayout;
    cc->addLayout(meaningSlot);
    // A plain placeholder; the first refresh fails its Meaning cast and puts the hint for item 0
    // in its place.
    meaning_ = new QWidget;
    meaningSlot->addWidget(meaning_);
    col->addWidget(card);
    col->addSpacing(14);

    input_ = new PmField({.hint = QStringLiteral("Écrivez ici…"),
                          .style = Pm::display(20, {.weight = 600}),
                          .height = 54,
                          .radius = 16,
                          .outline = 1.5,
                          .focusOutline = 1.5,
                          .margins = {12, 0, 12, 0},
                          .alignment = Qt::AlignCenter});
    input_->setObjectName(QStringLiteral("answer"));
    // Turns off prediction and automatic capitals so the device does not correct the spelling
    // being tested.
    input_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
    // Every edit refreshes, so Check gets an action only once the field holds non-blank text.
    connect(input_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(input_, &QLineEdit::returnPressed, this, [this] { check(); });
    col->addWidget(input_);
    col->addSpacing(12);

    keys_ = new QWidget;
    auto* flow = new FlowLayout(keys_, 6, true);
    for (const QString& letter : kAccents) {
        auto* key = new GmChip(letter, {.background = Pm::lilac, .ink = Pm::purple, .padding = {14, 8, 14, 8}, .fontSize = 16});
        key->setObjectName(QStringLiteral("accent"));
        key->setAccessibleName(letter);
        // The keys never take the focus, so the field keeps its caret and selection for addLetter.
        key->setFocusPolicy(Qt::NoFocus);
        key->setAction([self, letter] {
            if (self) self->addLetter(letter);
        });
        flow->addWidget(key);
    }
    col->addWidget(keys_);
    verdictSlot_ = new QVBoxLayout;
    col->addLayout(verdictSlot_);
    col->addStretch(1);

    // The refresh builds the hint and offers Check before the first automatic playback is queued.
    refresh();
    queue();
}

void DictationPlay::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The first sentence opens ready for typing.
    if (!focusGiven_ && input_ && input_->isEnabled()) {
        focusGiven_ = true;
        input_->setFocus(Qt::OtherFocusReason);
    }
}

void DictationPlay::queue() {
    QPointer<DictationPlay> self(this);
    playTimer_->start(kAutoPlayMs, [self] {
        if (self) self->play(false);
    });
}

void DictationPlay::play(bool slow) {
    // Does nothing once the game is over or when there is nothing to say.
    if (over_ || items_.empty()) return;
    Voice::SpeakOptions o{.audioPath = audioOf(item())};
    // Only the slow key overrides the speed, deriving it from the voice's current speed.
    if (slow) o.speedOverride = slowRate(Voice::I().speed());
    // Speaking runs detached, so the tap returns at once.
    pmDetach(Voice::I().speak(str(field(item(), "fr")), std::move(o)));
}

void DictationPlay::addLetter(const QString& letter) {
    if (!input_ || !input_->isEnabled()) return;
    // Over the selection when there is one, else at the caret; the caret ends after it.
    input_->insert(letter);
    input_->setFocus();
}

void DictationPlay::check() {
    // Only one verdict per item, and a blank answer, including Return on an empty field, is
    // ignored.
    if (verdict_ || over_ || !input_ || input_->text().trimmed().isEmpty()) return;
    verdict_ = verdictFor(input_->text(), str(field(item(), "fr")));
    // A perfect answer scores 1, an accent slip scores 0.5, and a wrong answer scores nothing.
    if (*verdict_ == QLatin1String("perfect")) points_ += 1;
    else if (*verdict_ == QLatin1String("accents")) points_ += 0.5;
    showVerdict();
    refresh();
    // Return again goes on: the main button, now "Next", takes the keys the field gave up.
    area_->button()->setFocus(Qt::OtherFocusReason);
}

void DictationPlay::showVerdict() {
    // The box is mint for perfect, butter for accents and lilac for wrong.
    const bool perfect = *verdict_ == QLatin1String("perfect");
    const bool accents = *verdict_ == QLatin1String("accents");
    auto* box = new Tinted(perfect ? Pm::mint : accents ? Pm::butter : Pm::lilac);
    box->setObjectName(QStringLiteral("verdictBox"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(8);
    auto* headline = new PmText(perfect   ? QStringLiteral("🎉 Parfait !")
                                : accents ? QStringLiteral("👍 Right letters. Watch the accents.")
                                          : QStringLiteral("🌱 Not yet. Compare:"),
                                Pm::text(15, {.weight = 800}));
    headline->setObjectName(QStringLiteral("headline"));
    col->addWidget(headline);
    const QString model = str(field(item(), "fr"));
    // The coloured letter-by-letter comparison appears only when the answer was not perfect.
    if (!perfect) {
        const QString t = tidy(model);
        const QVector<bool> ok = letters(input_->text(), model);
        QVector<RunsText::Run> runs;
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QColor c = ok[i] ? Pm::deepGreen : Pm::red;
            // Neighbouring letters of the same colour share one run, so "chat" against "cht" gives
            // a green "ch" and a red "at".
            if (!runs.isEmpty() && runs.last().color == c) runs.last().text += t[i];
            else runs.push_back({QString(t[i]), c});
        }
        auto* compare = new RunsText(Pm::display(19, {.weight = 700}), Qt::AlignLeft);
        compare->setObjectName(QStringLiteral("comparison"));
        compare->setRuns(runs);
        col->addWidget(compare);
    }
    auto* fr = new PmText(model, Pm::display(18));
    fr->setObjectName(QStringLiteral("model"));
    col->addWidget(fr);
    auto* pop = new Pop(box, 0);
    // Kept so next can remove the box before the following item.
    verdictBox_ = pop;
    verdictSlot_->addSpacing(4);
    verdictSlot_->addWidget(pop);
    pop->show();
}

void DictationPlay::next() {
    if (!verdict_ || over_) return;
    // Stops any sentence still being spoken before the screen changes.
    pmDetach(Voice::I().stop());
    if (at_ + 1 < int(items_.size())) {
        ++at_;
        // The verdict is cleared before refresh so that refresh enables the field again before it
        // takes the focus.
        verdict_.reset();
        if (verdictBox_) {
            verdictBox_->hide();
            verdictBox_->deleteLater();
        }
        while (QLayoutItem* i = verdictSlot_->takeAt(0)) delete i;
        input_->clear();
        refresh();
        input_->setFocus(Qt::OtherFocusReason);
        queue();
    } else {
        // Set before finish so that later refresh and play calls return at once.
        over_ = true;
        finish();
    }
}

void DictationPlay::refresh() {
    if (!area_ || over_) return;
    area_->dots()->refresh();
    // Rebuilds the hint when the slot still holds the placeholder or the "at" property no longer
    // matches the current index.
    if (!qobject_cast<Meaning*>(meaning_) || meaning_->property("at").toInt() != at_) {
        // The hint of the sentence now on screen.
        auto* old = meaning_;
        auto* m = new Meaning({.text = str(field(item(), "fr")), .meaning = str(field(item(), "meaning")), .centered = true, .fontSize = 14});
        m->setProperty("at", at_);
        m->setObjectName(QStringLiteral("meaning"));
        // Swaps the new hint into the same layout position as the old one.
        old->parentWidget()->layout()->replaceWidget(old, m);
        old->hide();
        old->deleteLater();
        meaning_ = m;
        m->show();
    }
    // While a verdict is shown, the field and the accent keys are locked.
    input_->setEnabled(!verdict_);
    keys_->setVisible(!verdict_);
    QPointer<DictationPlay> self(this);
    if (!verdict_) {
        // Passes an empty action while the field is blank.
        area_->offerCheck(input_->text().trimmed().isEmpty() ? std::function<void()>() : [self] {
            if (self) self->check();
        });
    } else {
        // The flag is true on the last item.
        area_->offerNext(at_ + 1 >= int(items_.size()), [self] {
            if (self) self->next();
        });
    }
}

void DictationPlay::finish() {
    playTimer_->cancel();
    const int n = int(items_.size());
    GameResultOptions o;
    o.game = QStringLiteral("dictation");
    // The score is a percentage of the points, so 2.5 points over 3 items gives about 83.3.
    o.score = points_ / n * 100.0;
    // The pencil emoji is set only when every item was perfect.
    if (std::abs(points_ - n) < 1e-9) o.emoji = QStringLiteral("✏️");
    o.send = true;
    o.onAgain = onAgain_;
    // Reads, for example, "2.5 of 3".
    o.rows = {new ResultRow(QStringLiteral("✏️  Points"), {.value = pointsText(points_) + QStringLiteral(" of ") + QString::number(n)})};
    PlayPage::handOver(area_, outer_, std::move(o));
}
