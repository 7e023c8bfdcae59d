/*
 * The two tabs of a basics topic. SayTab walks through up to eight sentences to say, one
 * SayPractice page at a time, and calls onQuiz after the last; QuizRound asks up to eight
 * questions from quizQuestions as QuizOption cards and, after the last, hands the percent right to
 * onScore. Each tab rebuilds its page for every record or question, retiring the one before, and
 * passes keyboard focus on to the new page. In the quiz, choose records a pick, renderPick shows
 * it, and next moves on or scores, with picked_, reveal_ and right_ carrying the state between
 * them.
 */
#include "app/screens/basics/practice.h"

#include "app/base/async.h"
#include "app/screens/activity/say_practice.h"
#include "app/ui/speech/meaning.h"
#include "app/speech/voice.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/draws.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/text.h"
#include "app/ui/motion.h"
#include "app/ui/retire.h"
#include "app/ui/runs_text.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace kit;

namespace basics {

namespace {

// Builds one PmText line with an object name and alignment; the caller's layout takes it.
PmText* line(const QString& t, const Pm::TextStyle& s, const QString& name, Qt::Alignment a = Qt::AlignLeft) {
    auto* w = new PmText(t, s);
    w->setObjectName(name);
    w->setAlignment(a);
    return w;
}

// Off the page at once (out of its parent's children too), deleted once the tap that led here has ended.
}  // namespace

// ---- say tab ----

SayTab::SayTab(const Json& topic, std::function<void()> onQuiz, QWidget* parent) : QWidget(parent), onQuiz_(std::move(onQuiz)) {
    setObjectName(QStringLiteral("basics.say"));
    auto rng = pmNewRandom();
    round_ = sayRecords(asMaps(field(topic, "items")), str(field(topic, "kind")), *rng);
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(0, 0, 0, 0);
    // An empty round shows only a note and never calls show, so show and moveOn only run with at
    // least one record.
    if (round_.isEmpty()) {
        col_->addWidget(new GmNote(QStringLiteral("Nothing to say in this topic. Try the quiz.")));
        return;
    }
    show(0);
}

void SayTab::show(int index) {
    // "Next" goes with its sentence: the keyboard goes on to the next one's microphone.
    const PmFocusHandoff handoff(this);
    // The focus reason is read before the old practice is retired, so settle below can hand the
    // new microphone the same reason.
    const Qt::FocusReason why = pmHandReason();
    index_ = index;
    pmRetire(practice_);
    const SayRecord& r = round_[index];
    auto* header = new QWidget;
    auto* hl = new QVBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(4);
    auto* row = new QHBoxLayout;
    // Example: the third of eight records reads "3 of 8".
    auto* chip = new GmChip(QStringLiteral("%1 of %2").arg(index + 1).arg(round_.size()), {.enabled = true});
    chip->setObjectName(QStringLiteral("basics.sayCount"));
    // The chip keeps its one line; the facts beside it wrap, right-aligned, when they are long.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->setSpacing(12);
    row->addWidget(chip, 0, Qt::AlignVCenter);
    QStringList parts;
    if (!r.label.isEmpty()) parts << r.label;
    if (!r.meaning.isEmpty()) parts << r.meaning;
    QVector<RunsText::Run> runs;
    // Label and meaning share one muted run; the sound follows in brown, with its separator only
    // when a run is before it: label "A" and sound "ah" give "A · ah".
    if (!parts.isEmpty()) runs.push_back({parts.join(QStringLiteral(" · ")), Pm::muted});
    if (!r.sound.isEmpty()) runs.push_back({(parts.isEmpty() ? QString() : QStringLiteral(" · ")) + r.sound, Pm::brown});
    auto* facts = new RunsText(Pm::text(12.5, {.color = Pm::muted, .weight = 800}), Qt::AlignRight);
    facts->setObjectName(QStringLiteral("basics.sayFacts"));
    facts->setRuns(runs);
    row->addWidget(facts, 1, Qt::AlignVCenter);
    hl->addLayout(row);
    // The gloss line is added only when the record carries no meaning of its own.
    if (r.meaning.isEmpty()) {
        // Made in its place: a gloss known already shows at once, and a line without a
        // parent would open as a window of its own, taking the keyboard from the app's.
        auto* m = new Meaning({.text = r.fr, .fontSize = 12.5}, header);
        m->setObjectName(QStringLiteral("basics.sayMeaning"));
        m->findChild<PmText*>()->setAlignment(Qt::AlignRight | Qt::AlignTop);
        hl->addWidget(m);
    }
    // The callback holds a guarded pointer and its own index: it may run after the tab is gone or
    // after the tab has moved on, and moveOn drops an index that is no longer current.
    QPointer<SayTab> self(this);
    const int at = index;
    auto* practice = new SayPractice({
        .text = r.fr,
        .audio = r.audio.value_or(QString()),
        .header = header,
        .tip = r.tip,
        .nextLabel = index + 1 < round_.size() ? QStringLiteral("Next") : QStringLiteral("Go to the quiz"),
        .selfGrade = false,
        .onNext = [self, at](std::optional<int>) -> QCoro::Task<void> {
            if (self) self->moveOn(at);
            co_return;
        },
    });
    practice->setObjectName(QStringLiteral("basics.sayPractice.%1").arg(index));
    practice_ = practice;
    col_->addWidget(practice);
    // Shown at once, so the microphone is visible when settle gives it focus.
    practice->show();
    handoff.settle(practice->findChild<QWidget*>(QStringLiteral("sayPractice.mic")), why);
}

void SayTab::moveOn(int from) {
    if (from != index_) return;  // a second tap of the same record's button
    if (index_ + 1 < round_.size()) {
        show(index_ + 1);
        return;
    }
    // After the last record onQuiz_ runs if one was given; otherwise nothing happens.
    if (onQuiz_) onQuiz_();
}

// ---- quiz tab ----

class QuizOption : public Pressable {
public:
    enum class Look { plain, right, wrong, dimmed };
    // The length of one fade between looks, in ms, for the option's clock.
    static constexpr int kChangeMs = 200;
    QuizOption(int position, int item, const QString& text, bool display) : item_(item) {
        setObjectName(QStringLiteral("basics.option.%1").arg(position));
        // Position 0 gives "A", 2 gives "C"; the accessible name then reads "C. " followed by the
        // option's text.
        letter_ = QString(QChar(u'A' + position));
        setAccessibleName(letter_ + QStringLiteral(". ") + text);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(0);
        // The disc's place and the 10 px after it: a box layout puts no spacing beside a spacer.
        row->addSpacing(26 + 10);
        text_ = new PmText(text, display ? Pm::display(18, {.weight = 700}) : Pm::text(15, {.weight = 700}));
        text_->setObjectName(QStringLiteral("basics.optionText"));
        row->addWidget(text_, 1, Qt::AlignVCenter);
        clock_ = new PmClock(this, kChangeMs);
        connect(clock_, &PmClock::ticked, this, [this](double v) { apply(v); });
        // All three colour sets start plain, so the first change fades from the plain look.
        from_ = to_ = shown_ = coloursOf(Look::plain);
    }
    int item() const { return item_; }
    Look look() const { return look_; }
    QString letter() const { return letter_; }
    // Fades from the look shown to the new one on the kit's clock; at once when asked (a
    // question's first build) or while the option is not on screen yet.
    void setLook(Look l, bool fade) {
        // A repeat of the same look is ignored only when no fade is running; while one runs, it
        // starts again from the colours shown.
        if (l == look_ && !clock_->isRunning()) return;
        look_ = l;
        setProperty("look", int(l));
        // Starting from the colours on screen, not the last target, keeps a change made mid-fade
        // from jumping.
        from_ = shown_;
        to_ = coloursOf(l);
        if (fade && isVisible()) {
            clock_->forward(0);
            return;
        }
        // Without a fade the clock stops and apply(1) lands straight on the new colours.
        clock_->stop();
        apply(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QString sign = letter_;
        QColor ink = Pm::purple;
        // Right and wrong swap the letter for a white tick or cross; the other looks keep the
        // purple letter.
        if (look_ == Look::right) ink = Pm::white, sign = QStringLiteral("✓");
        if (look_ == Look::wrong) ink = Pm::white, sign = QStringLiteral("✕");
        p.setPen(QPen(shown_.border, 1.5));
        p.setBrush(shown_.fill);
        // Inset by half the 1.5 px pen, so the whole border lies inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
        // The 26 px disc sits at the layout's 14 px margin, in the room the 26 + 10 spacing left,
        // centred on the height.
        const QRectF d(14, (height() - 26) / 2.0, 26, 26);
        p.setPen(Qt::NoPen);
        p.setBrush(shown_.disc);
        p.drawEllipse(d);
        p.setFont(Pm::text(12, {.weight = 800}).font());
        p.setPen(ink);
        p.drawText(d, Qt::AlignCenter, sign);
    }

private:
    struct Colours {
        QColor fill, border, disc, text;
        // Below 1 only for the dimmed look.
        qreal opacity = 1;
    };
    static Colours coloursOf(Look l) {
        switch (l) {
        case Look::right:
            return {Pm::mint, Pm::green, Pm::green, Pm::deepGreen};
        case Look::wrong:
            return {QColor::fromRgba(0xFFFDE8E8), Pm::red, Pm::red, QColor::fromRgba(0xFFB42318)};
        // Dimmed as a whole, its text with it.
        case Look::dimmed:
            return {Pm::white, Pm::line, Pm::lilac, Pm::ink, 0.5};
        case Look::plain:
            break;
        }
        return {Pm::white, Pm::line, Pm::lilac, Pm::ink};
    }
    // Each channel, alpha too, moves linearly from a to b: a channel going from 0 to 1 is 0.25 at
    // t = 0.25.
    static QColor blend(const QColor& a, const QColor& b, qreal t) {
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
    }
    // Called with the fade's progress on each clock tick, and with 1 when a look is set at once;
    // text colour, opacity and painted colours all follow the same fraction.
    void apply(double v) {
        shown_.fill = blend(from_.fill, to_.fill, v);
        shown_.border = blend(from_.border, to_.border, v);
        shown_.disc = blend(from_.disc, to_.disc, v);
        shown_.text = blend(from_.text, to_.text, v);
        shown_.opacity = from_.opacity + (to_.opacity - from_.opacity) * v;
        text_->setColor(shown_.text);
        // The option shares the press effect, so its fade never needs a second effect.
        PmEffect::of(this)->setOpacity(shown_.opacity);
        update();
    }

    int item_;
    QString letter_;
    Look look_ = Look::plain;
    PmText* text_;
    PmClock* clock_;
    Colours from_, to_, shown_;
};

namespace {
// The round coral button of a listening question.
class BigListen : public Pressable {
public:
    explicit BigListen(std::function<void()> onTap) {
        setObjectName(QStringLiteral("basics.listenAgain"));
        setAccessibleName(QStringLiteral("Listen again"));
        setFixedSize(76, 76);
        setCursor(Qt::PointingHandCursor);
        setOnTap(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::warmGradient(QRectF(rect())));
        p.drawEllipse(rect());
        // The 32 px speaker at 22 px in leaves 22 px on each side of the 76 px disc, so it sits
        // centred.
        PmIcon::paint(p, PmIcon::Kind::speaker, QRectF(22, 22, 32, 32), Pm::white);
    }
};
}  // namespace

QuizRound::QuizRound(const Json& topic, OnScore onScore, QWidget* parent)
    : QWidget(parent), items_(asMaps(field(topic, "items"))), kind_(str(field(topic, "kind"))), onScore_(std::move(onScore)) {
    setObjectName(QStringLiteral("basics.quiz"));
    // The cue timer plays a listening question's item after kCueMs; the reveal timer, started by a
    // wrong pick, marks the right answer after kRevealMs and fades the options to it.
    cueTimer_ = new QTimer(this);
    cueTimer_->setSingleShot(true);
    cueTimer_->setInterval(kCueMs);
    connect(cueTimer_, &QTimer::timeout, this, [this] { play(); });
    revealTimer_ = new QTimer(this);
    revealTimer_->setSingleShot(true);
    revealTimer_->setInterval(kRevealMs);
    connect(revealTimer_, &QTimer::timeout, this, [this] {
        reveal_ = true;
        refreshOptions(true);
    });
    auto rng = pmNewRandom();
    qs_ = quizQuestions(items_, kind_, *rng);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // An empty quiz shows only a note: list_, button_ and the page are never made, and cue, play,
    // choose and next all stop on an empty qs_.
    if (qs_.isEmpty()) {
        col->addWidget(new GmNote(QStringLiteral("Nothing to quiz in this topic yet.")));
        return;
    }
    auto* scroll = new FillScroll({}, {.padding = {16, 8, 16, 12}});
    list_ = scroll->column();
    list_->setSpacing(10);
    col->addWidget(scroll, 1);
    auto* foot = new QWidget;
    auto* fl = new QVBoxLayout(foot);
    fl->setContentsMargins(16, 6, 16, 16);
    QPointer<QuizRound> self(this);
    button_ = new PmButton(QString(), {});
    button_->setObjectName(QStringLiteral("basics.quizNext"));
    fl->addWidget(button_);
    col->addWidget(foot);
    // The first question is built, then its cue is scheduled if it is a listening one.
    showQuestion();
    cue();
}

void QuizRound::cue() {
    // Any pending cue is stopped first, so a question that does not listen never plays the last
    // one's item.
    cueTimer_->stop();
    if (!qs_.isEmpty() && qs_[index_].hear) cueTimer_->start();
}

void QuizRound::play() {
    // Nothing plays while the round is hidden, so a cue that fires after the tab is left stays
    // silent.
    if (qs_.isEmpty() || !isVisible()) return;
    const Json& item = items_[size_t(qs_[index_].i)];
    Voice::SpeakOptions o;
    o.audioPath = audioOf(item, "audio").value_or(QString());
    pmDetach(Voice::I().speak(itemText(item, "say"), o));
}

void QuizRound::choose(int c) {
    // Only the first pick counts; picked_ is an optional, so picking item 0 still counts as a
    // pick.
    if (picked_ || qs_.isEmpty()) return;
    const Question& q = qs_[index_];
    const bool right = c == q.i;
    picked_ = c;
    reveal_ = right;
    if (right) ++right_;
    renderPick();
    // A right pick shows green at once; a wrong one plays the answer now and waits kRevealMs
    // before marking it.
    if (!right) {
        revealTimer_->start();
        play();
    }
}

QCoro::Task<void> QuizRound::next() {
    // Next does nothing before a pick or while a score is being handed on.
    if (!picked_ || busy_ || qs_.isEmpty()) co_return;
    if (index_ + 1 < qs_.size()) {
        // Moving on clears the pick, the reveal and a pending reveal, so the old question's timer
        // cannot mark the new page.
        ++index_;
        picked_.reset();
        reveal_ = false;
        revealTimer_->stop();
        showQuestion();
        cue();
        co_return;
    }
    QPointer<QuizRound> self(this);
    busy_ = true;
    button_->setBusy(true);
    // Counted once: a second "See my score" after a failed save posts the same score.
    if (!final_) final_ = pmPercent(right_, int(qs_.size()));
    if (onScore_) co_await onScore_(*final_);
    // The round may be deleted while onScore_ runs, and the guarded pointer keeps it from touching
    // its members then. index_ stays on the last question, so a later tap runs the save again with
    // the same final_.
    if (!self) co_return;
    busy_ = false;
    button_->setBusy(false);
}

void QuizRound::refreshOptions(bool fade) {
    // Before a pick every option is plain and tappable. After one, a wrong pick turns red, the
    // answer green once reveal_ is set and plain until then, the rest dim, and none can be tapped
    // again.
    const Question& q = qs_[index_];
    for (QuizOption* o : options_) {
        const int c = o->item();
        QuizOption::Look look = QuizOption::Look::plain;
        if (picked_) {
            if (c == q.i) look = reveal_ ? QuizOption::Look::right : QuizOption::Look::plain;
            else if (*picked_ == c) look = QuizOption::Look::wrong;
            else look = QuizOption::Look::dimmed;
        }
        o->setLook(look, fade);
        o->setTapEnabled(!picked_);
    }
}

void QuizRound::showQuestion() {
    // The keyboard, on "Next" or on the question that goes, goes on to the first answer.
    QWidget* focused = QApplication::focusWidget();
    // Focus moves to the first answer only when it was inside the round before the rebuild, so a
    // learner elsewhere keeps theirs.
    const bool held = focused && isAncestorOf(focused);
    const Qt::FocusReason why = pmHandReason();
    pmRetire(page_);
    // options_ and fx_ point into the old page, so they are emptied before the new one fills them.
    options_.clear();
    fx_.clear();
    const Question& q = qs_[index_];
    const Json& item = items_[size_t(q.i)];
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("basics.quizPage.%1").arg(index_));
    auto* pl = new QVBoxLayout(page);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(10);
    const int at = index_;
    const int count = int(qs_.size());
    // Dots before the current question are purple, the current one violet, those after it plain
    // track.
    auto* dots = new SegDots(
        count, [at](int k) { return k < at    ? Pm::purple
                                    : k == at ? Pm::violet
                                              : Pm::track; }, 6);
    dots->setObjectName(QStringLiteral("basics.quizDots"));
    pl->addWidget(dots);

    QPointer<QuizRound> self(this);
    auto* card = new PmCard(nullptr, {.padding = {16, 18, 16, 18}, .radius = 22});
    card->setObjectName(QStringLiteral("basics.prompt"));
    card->column()->setSpacing(8);
    if (q.hear) {
        auto* label = new PmLabel(QStringLiteral("Which one do you hear?"), Pm::coral);
        label->setAlignment(Qt::AlignHCenter);
        label->setObjectName(QStringLiteral("basics.promptLabel"));
        card->column()->addWidget(label);
        card->column()->addWidget(new BigListen([self] {
                                      if (self) self->play();
                                  }),
                                  0, Qt::AlignHCenter);
        card->column()->addWidget(line(QStringLiteral("Tap to hear it again"), Pm::text(12.5, {.color = Pm::muted}), QStringLiteral("basics.tapAgain"), Qt::AlignHCenter));
    } else {
        auto* label = new PmLabel(QStringLiteral("What does this mean?"), Pm::coral);
        label->setAlignment(Qt::AlignHCenter);
        label->setObjectName(QStringLiteral("basics.promptLabel"));
        card->column()->addWidget(label);
        card->column()->addWidget(line(itemText(item, "show"), Pm::display(26, {.weight = 700}), QStringLiteral("basics.promptShow"), Qt::AlignHCenter));
        auto* listen = new GmChip(QStringLiteral("🔊 Listen"), {.onTap = [self] {
                                      if (self) self->play();
                                  }});
        listen->setObjectName(QStringLiteral("basics.promptListen"));
        card->column()->addWidget(listen, 0, Qt::AlignHCenter);
    }
    // A new question's prompt makes its entrance; a pick changes the page it is on and
    // does not play it again.
    pl->addWidget(new Pop(card, 0));

    const QByteArray key = q.key.toLatin1();
    for (int pos = 0; pos < q.opts.size(); ++pos) {
        const int c = q.opts[pos];
        // Options built from "show" texts use the larger display face.
        auto* o = new QuizOption(pos, c, itemText(items_[size_t(c)], key.constData()), q.key == QLatin1String("show"));
        o->setOnTap([self, c] {
            if (self) self->choose(c);
        });
        options_ << o;
        // Each option is wrapped in a flash and the flash in a shake; fx_ keeps both per item so
        // renderPick can set off the right one.
        auto* flash = new Fx(FxKind::flash, QVariant(), o);
        auto* shake = new Fx(FxKind::shake, QVariant(), flash);
        fx_.push_back({c, flash, shake});
        pl->addWidget(shake);
    }
    pl->addStretch(1);
    page_ = page;
    pageColumn_ = pl;
    list_->addWidget(page);
    page->show();
    // The first looks are set without a fade.
    refreshOptions(false);
    button_->setLabel(index_ + 1 < count ? QStringLiteral("Next") : QStringLiteral("See my score"));
    // The button gets no action until renderPick gives it one after a pick.
    button_->setAction({});
    if (held && !options_.isEmpty()) options_.first()->setFocus(why);
}

// A pick shows on the question's page as it stands: the options take their looks, the one
// picked flashes or shakes, and the lines under them tell the sound and the meaning.
void QuizRound::renderPick() {
    const Question& q = qs_[index_];
    const Json& item = items_[size_t(q.i)];
    for (const PickFx& f : fx_) {
        // Only the picked option shakes, and only when it is wrong; only the answer flashes, and
        // only when it was the pick.
        const bool wrongPick = *picked_ == f.item && f.item != q.i;
        const bool rightPick = *picked_ == q.i && f.item == q.i;
        f.flash->setTrigger(rightPick ? QVariant(true) : QVariant());
        f.shake->setTrigger(wrongPick ? QVariant(true) : QVariant());
    }
    const QString show = itemText(item, "show");
    const QString sound = itemText(item, "sound");
    // Count less one places new lines just before the page's closing stretch, under the options.
    int at = pageColumn_->count() - 1;  // before the stretch
    // A sounds-like line is added only after a wrong pick of an item that has a sound, above the
    // heard line; at++ keeps that order.
    if (*picked_ != q.i && !sound.isEmpty()) {
        // Only the sound is heavy.
        auto* l = new RunsText(Pm::text(12.5, {.color = Pm::muted}), Qt::AlignHCenter);
        l->setRuns({{show + QStringLiteral(" sounds like "), Pm::muted}, {.text = sound, .color = Pm::brown, .weight = 800}});
        l->setObjectName(QStringLiteral("basics.soundsLikeLine"));
        pageColumn_->insertWidget(at++, l);
    }
    // Listening questions, right or wrong, end with the answer's show text and meaning.
    if (q.hear)
        pageColumn_->insertWidget(at, line(show + QStringLiteral(" · ") + itemText(item, "meaning"), Pm::text(12.5, {.color = Pm::muted}),
                                           QStringLiteral("basics.heardLine"), Qt::AlignHCenter));
    // The options were shown plain a moment ago: they fade to their new looks.
    refreshOptions(true);
    QPointer<QuizRound> self(this);
    // Next is wired only now, through the guarded pointer, and runs as a task spawned on the
    // round.
    button_->setAction([self] {
        if (self) pmSpawn(self, self->next());
    });
    // Tab goes down the page as it is shown: the question's page was made after the button
    // below it, so the button is put after the page's last control.
    if (!options_.isEmpty()) QWidget::setTabOrder(options_.last(), button_);
}

}  // namespace basics
