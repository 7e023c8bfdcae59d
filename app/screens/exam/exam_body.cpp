/*
 * Runs the rehearsal as a state machine over Step: the intro, then each part the paper holds in
 * turn, then the result. show swaps the content in slot_ and keeps one shared part page, with its
 * progress row, across the parts. Each part reports through after, which stores its score in
 * scores_ and moves on to the next part present, or to finish. finish shows a spinner, posts
 * scores_, and redraws the result from the reply, or from a fallback with a retry when saving
 * fails. Back requests go through back: it closes on the intro or result, asks before stopping a
 * part, and leaves speaking to its own page.
 */
#include "app/screens/exam/exam_body.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/exam/papers.h"
#include "app/screens/exam/speaking.h"
#include "app/screens/exam/writing.h"
#include "app/session/state.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/sheet_panel.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/motion.h"
#include "app/ui/navigator.h"
#include "app/ui/retire.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace kit;

namespace exam {

namespace {

// Shown in the toast when the save fails with an empty message.
const QString kSaveFailed = QStringLiteral("We could not save your result.");

// One segment of the progress row: a rounded box with the part's emoji and name.
class Segment : public QWidget {
public:
    // The Ignored horizontal policy and zero minimum width let the row split its width evenly
    // among the segments, however long their names are.
    explicit Segment(const QString& label) {
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(4, 6, 4, 6);
        text_ = new PmText(label, Pm::text(10.5, {.color = Pm::muted, .weight = 700}));
        text_->setWrap(false);
        text_->setMaxLines(1);
        text_->setAlignment(Qt::AlignHCenter);
        l->addWidget(text_);
        setMinimumWidth(0);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    // The text colour is set on every call, but a repaint is only asked for when the fill changes.
    void setColours(const QColor& ink, const QColor& fill) {
        text_->setColor(ink);
        if (fill == fill_) return;
        fill_ = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    PmText* text_;
    QColor fill_;
};

// A skill's bar with the target marker: the ink line where the target lies.
class TargetStrip : public QWidget {
public:
    // level is empty for a skill that was not done. The strip then draws only the track and the
    // target marker.
    TargetStrip(std::optional<int> level, int target, bool meets) : level_(level), target_(target), meets_(meets) {
        setFixedHeight(14);
        setObjectName(QStringLiteral("exam.strip"));
    }
    int marker() const { return markerLeft(target_, width()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal barH = 8, y = (height() - barH) / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::track);
        p.drawRoundedRect(QRectF(0, y, width(), barH), barH / 2, barH / 2);
        // The bar's share is the level over 10, clamped. Level 7 fills 70 % of the track, and any
        // level of 10 or more fills it all.
        const qreal share = level_ ? std::clamp(*level_ / 10.0, 0.0, 1.0) : 0.0;
        if (share > 0) {
            p.setBrush(meets_ ? Pm::green : Pm::coral);
            p.drawRoundedRect(QRectF(0, y, width() * share, barH), barH / 2, barH / 2);
        }
        // The 2 px marker is drawn last, so it stays over the bar.
        p.fillRect(QRect(marker(), 0, 2, height()), Pm::ink);
    }

private:
    std::optional<int> level_;
    int target_;
    bool meets_;
};

}  // namespace

// scores_ starts from emptyScores, and the target is read from the paper before the intro first
// shows it.
ExamBody::ExamBody(Json paper, QWidget* parent) : QWidget(parent), paper_(std::move(paper)), scores_(emptyScores()) {
    setObjectName(QStringLiteral("exam.body"));
    target_ = targetOf(paper_);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    page_ = new GmScreen(nullptr, {.dark = false});
    page_->column()->addWidget(new GmTopBar(QStringLiteral("Dress rehearsal"), {.onBack = [this] { back(); }}));
    slot_ = new QVBoxLayout;
    slot_->setContentsMargins(0, 0, 0, 0);
    page_->column()->addLayout(slot_, 1);
    l->addWidget(page_);
    show(Step::intro);
}

void ExamBody::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Every back request comes here: on a part it asks first. Kept on this body, so that it
    // goes with it.
    Navigator::refuseBack(this, [self = QPointer<ExamBody>(this)] {
        // The QPointer makes a back request that arrives after the body has gone do nothing.
        if (self) self->back();
    });
}

// Walks up to the enclosing ExamScreen, which is what the navigator closes. Returns null when the
// body is not inside one.
QWidget* ExamBody::routePage() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (w->inherits("ExamScreen")) return w;
    return nullptr;
}

// Listening and reading count as present when their list is non-empty, writing and speaking when
// they are objects. The intro and result always count.
bool ExamBody::has(Step step) const {
    switch (step) {
    case Step::listening:
        return !asMaps(field(paper_, "listening")).empty();
    case Step::reading:
        return !asMaps(field(paper_, "reading")).empty();
    case Step::writing:
        return field(paper_, "writing").is_object();
    case Step::speaking:
        return field(paper_, "speaking").is_object();
    default:
        return true;
    }
}

// Closes the enclosing screen, or this body itself when there is no enclosing screen.
void ExamBody::closeScreen() {
    pmDetach(Voice::I().stop());
    QWidget* page = routePage();
    if (Navigator* nav = Navigator::of(page ? page : this)) nav->close(page ? page : this);
}

void ExamBody::start() {
    // Ignored unless the intro is showing, so a second press does not skip a part.
    if (step_ != Step::intro) return;
    after(Step::intro);
}

void ExamBody::back() {
    switch (step_) {
    case Step::intro:
    case Step::result:
        closeScreen();
        break;
    case Step::speaking:
        break;  // the speaking page lies on top and takes its own back requests
    default:
        leave();
    }
}

// Relies on the four parts following listening in Step. For example, after(Step::listening) starts
// at position 1 and tries reading, writing and speaking in turn, showing the first one the paper
// has. From the intro, position starts at −1 so listening is tried first. When no part remains,
// the rehearsal finishes.
void ExamBody::after(Step from, const char* scoreKey, std::optional<int> score) {
    if (step_ != from || step_ == Step::result) return;  // a part reports once, while it is shown
    // A missing score is stored as JSON null, so the key is still present for a skill with no
    // level.
    if (scoreKey) scores_[scoreKey] = score ? Json(*score) : Json();
    pmDetach(Voice::I().stop());
    int position = from == Step::intro ? -1 : int(from) - int(Step::listening);
    for (++position; position < 4; ++position) {
        const Step next = Step(int(Step::listening) + position);
        if (!has(next)) continue;
        show(next);
        // The speaking part gets its own page pushed on the navigator, while the part view shows a
        // spinner.
        if (next == Step::speaking) speak();
        return;
    }
    finish();
}

// Asks in a sheet that resolves to true for stop and false for keep going. Only true finishes, and
// only while a part is on.
void ExamBody::leave() {
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    auto* sheet = new SheetPanel(false);
    sheet->setObjectName(QStringLiteral("exam.stopSheet"));
    QVBoxLayout* col = sheet->column();
    col->addWidget(pmText(QStringLiteral("Stop the rehearsal?"), Pm::display(20)));
    col->addWidget(pmText(QStringLiteral("You can see your levels for the parts you have finished."), Pm::text(14, {.color = Pm::muted})));
    QPointer<QWidget> s(sheet);
    // The buttons hold QPointers, so they do nothing if the navigator or the sheet has already
    // gone.
    auto* yes = new PmButton(QStringLiteral("Stop and see my levels"), [nav = QPointer<Navigator>(nav), s] {
        if (nav && s) nav->close(s, true);
    });
    yes->setObjectName(QStringLiteral("exam.stop"));
    auto* no = new PmButton(QStringLiteral("Keep going"),
                            [nav = QPointer<Navigator>(nav), s] {
                                if (nav && s) nav->close(s, false);
                            },
                            {.ghost = true});
    no->setObjectName(QStringLiteral("exam.keepGoing"));
    col->addWidget(yes);
    col->addWidget(no);
    pmStart<Json>(this, nav->sheet(sheet), [this](const Json& answer) {
        if (answer.is_boolean() && answer.get<bool>() && step_ != Step::result && step_ != Step::intro) finish();
    });
}

void ExamBody::speak() {
    // speaking_ stops a second push while the speaking page is open. It is cleared when that page
    // returns.
    if (speaking_) return;
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    speaking_ = true;
    const QString id = str(field(asMap(field(paper_, "speaking")), "id"));
    pmStart<Json>(this, nav->push(new SpeakingPage(id)), [this](const Json& record) {
        speaking_ = false;
        // A returned object is turned into the speaking score. Anything else records no level for
        // speaking.
        after(Step::speaking, "speaking_score", record.is_object() ? speakingScore(record) : std::nullopt);
    });
}

namespace {

QCoro::Task<Json> saveResult(Json scores) {
    // scores is taken by value, so the coroutine owns its own copy after finish returns.
    Json reply = co_await Api::I().post(QStringLiteral("/api/exam/result"), std::move(scores));
    // The plan now leans towards the weakest skill: the session follows, also when the
    // rehearsal has closed meanwhile.
    pmDetach(App::I().refreshQuietly());
    co_return reply;
}

}  // namespace

void ExamBody::finish() {
    // saving_ turns away a second finish while a save is pending, including a Retry press.
    if (saving_) return;
    pmDetach(Voice::I().stop());
    saving_ = true;
    result_.reset();
    saveFailed_ = false;
    // The result step is shown twice: first as a spinner, since result_ was just reset, and then
    // with the reply or the fallback.
    show(Step::result);
    pmStart<Json>(
        this, saveResult(scores_),
        [this](const Json& reply) {
            saving_ = false;
            result_ = asMap(reply);
            show(Step::result);
        },
        [this](const QString& message) {
            // On failure a fallback result is shown with saveFailed_ set, which adds the notice
            // and the retry button to the result view.
            pmToast(this, message.isEmpty() ? kSaveFailed : message, true);
            saving_ = false;
            result_ = fallbackResult();
            saveFailed_ = true;
            show(Step::result);
        });
}

void ExamBody::show(Step step) {
    step_ = step;
    // The control the learner was on goes with its step: the keyboard goes on to the next
    // one's first control (or the back arrow while nothing on the page can be pressed).
    const PmFocusHandoff handoff(this);
    const bool part = step != Step::intro && step != Step::result;
    // The parts share one page: the progress row stays and shows where the learner is; each
    // part's own content is new.
    pmRetire(partView_);
    partView_.clear();
    // Moving from the intro to the first part also retires shown_, because the intro is not
    // partPage_.
    if (!part || shown_ != partPage_) {
        pmRetire(shown_);
        shown_.clear();
    }
    QWidget* content = nullptr;
    if (step == Step::intro) {
        content = intro();
    } else if (step == Step::result) {
        content = resultView();
    } else {
        // The part page is built once with its progress row, and later parts reuse it.
        if (!partPage_) {
            auto* page = new QWidget;
            auto* col = new QVBoxLayout(page);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(0);
            col->addWidget(progressRow());
            partPage_ = page;
        }
        renderProgress();
        QWidget* view = nullptr;
        if (step == Step::listening || step == Step::reading) {
            const bool listening = step == Step::listening;
            const char* key = listening ? "listening_pct" : "reading_pct";
            // Each callback names its own step, so after ignores a report from a part that is no
            // longer shown.
            view = new Papers(listening, asMaps(field(paper_, listening ? "listening" : "reading")), [this, step, key](std::optional<int> pct) { after(step, key, pct); });
        } else if (step == Step::writing) {
            view = new Writing(asMap(field(paper_, "writing")), [this](std::optional<int> level) { after(Step::writing, "writing_nclc", level); });
        } else {
            view = new GmSpinner({.text = QStringLiteral("Your debate partner is on the way…")});
        }
        partView_ = view;
        static_cast<QVBoxLayout*>(partPage_->layout())->addWidget(view, 1);
        view->show();
        content = partPage_;
    }
    // Content is added to slot_ only when it has changed, so the shared part page is not added
    // again between parts.
    if (content != shown_) {
        shown_ = content;
        slot_->addWidget(content, 1);
        content->show();
    }
    // The writing part goes on in its text field; the others with their first control.
    QWidget* answer = step == Step::writing ? partView_->findChild<QWidget*>(QStringLiteral("exam.answer")) : nullptr;
    // If the part view or content has no first control, focus falls back to the first control of
    // the whole page, such as the back arrow.
    QWidget* next = answer ? answer : PmFocusHandoff::firstControl(part ? partView_.data() : content);
    handoff.settle(next ? next : PmFocusHandoff::firstControl(page_), Qt::TabFocusReason);
}

QWidget* ExamBody::progressRow() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("exam.progress"));
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(16, 4, 16, 8);
    l->setSpacing(6);
    // segments_ is rebuilt in parts() order, and renderProgress matches segments to parts by that
    // same index.
    segments_.clear();
    for (const PartInfo& p : parts()) {
        auto* seg = new Segment(p.emoji + QLatin1Char(' ') + p.name);
        seg->setObjectName(QStringLiteral("exam.segment.") + QLatin1String(p.skill));
        segments_.push_back(seg);
        l->addWidget(seg, 1);
    }
    return row;
}

void ExamBody::renderProgress() {
    const auto& ps = parts();
    for (size_t i = 0; i < ps.size() && i < segments_.size(); ++i) {
        const PartInfo& p = ps[i];
        QColor ink = Pm::muted, fill = Pm::lilac;
        // Parts before the current step in Step order are done, the current one is highlighted and
        // later ones stay muted. On writing, for example, listening and reading show as done.
        if (int(p.step) < int(step_)) ink = Pm::deepGreen, fill = Pm::mint;
        else if (p.step == step_) ink = Pm::white, fill = Pm::purple;
        auto* seg = static_cast<Segment*>(segments_[i]);
        seg->setColours(ink, fill);
        seg->setProperty("state", int(p.step) < int(step_) ? "done" : p.step == step_ ? "current" : "later");
    }
}

QWidget* ExamBody::intro() {
    auto* scroll = new FillScroll({}, {.padding = QMargins(16, 8, 16, 24)});
    scroll->setObjectName(QStringLiteral("exam.intro"));
    QList<QWidget*> blocks;

    auto* hero = new PmCard(nullptr, {.colour = Pm::night});
    hero->column()->setSpacing(6);
    hero->column()->addWidget(new PmLabel(QStringLiteral("About 25 minutes"), Pm::amber));
    hero->column()->addWidget(pmText(QStringLiteral("See where you stand"), Pm::display(24, {.color = Pm::white})));
    hero->column()->addWidget(pmText(QStringLiteral("Four short parts, in the same order as a real exam day. At the end you get a rough "
                                                    "level for each skill, next to your target of NCLC %1.")
                                         .arg(target_),
                                     Pm::text(14, {.color = Pm::alpha(Pm::white, 0.85)}), QStringLiteral("exam.introText")));
    blocks << hero;

    for (const PartInfo& p : parts()) {
        auto* card = new PmCard;
        card->setObjectName(QStringLiteral("exam.introPart.") + QLatin1String(p.skill));
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* emoji = pmText(p.emoji, Pm::text(24));
        emoji->setWrap(false);
        row->addWidget(emoji, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(pmText(p.name, Pm::display(17)));
        QString line;
        // Parts the paper lacks still get a card, marked as not in this paper, so all four parts
        // are listed.
        if (!has(p.step)) line = QStringLiteral("Not in this paper");
        else if (p.step == Step::listening) line = QStringLiteral("%1 recordings, two plays each").arg(asMaps(field(paper_, "listening")).size());
        else if (p.step == Step::reading) line = QStringLiteral("%1 documents with questions").arg(asMaps(field(paper_, "reading")).size());
        else if (p.step == Step::writing)
            line = QStringLiteral("Answer a reader's letter, at least %1 words").arg(asInt(field(asMap(field(paper_, "writing")), "min_words"), 120));
        else if (p.step == Step::speaking) line = QStringLiteral("A short debate, spoken aloud with a partner");
        if (!line.isEmpty()) texts->addWidget(pmText(line, Pm::text(13, {.color = Pm::muted}), QStringLiteral("exam.introLine")));
        row->addLayout(texts, 1);
        card->column()->addLayout(row);
        blocks << card;
    }
    blocks << pmText(QStringLiteral("This is a practice paper made by Parlemontier, not an official TEF or TCF test. The levels are "
                                    "a rough guide and can be a level or more away from a real result."),
                     Pm::text(12, {.color = Pm::muted}));

    // Each earlier rehearsal shows one level per skill in parts() order, or a dash where that
    // skill had none.
    const auto past = asMaps(field(paper_, "past"));
    if (!past.empty()) {
        auto* card = new PmCard(nullptr, {.colour = Pm::lilac});
        card->setObjectName(QStringLiteral("exam.past"));
        card->column()->setSpacing(8);
        card->column()->addWidget(new PmLabel(QStringLiteral("Your earlier rehearsals"), Pm::coral));
        for (const Json& entry : past) {
            auto* row = new QHBoxLayout;
            row->addWidget(pmText(str(field(entry, "date")), Pm::text(13)));
            QStringList levels;
            const Json nclc = asMap(field(entry, "nclc"));
            for (const PartInfo& p : parts()) {
                const Json& v = field(nclc, p.skill);
                levels << p.emoji + QLatin1Char(' ') + (v.is_null() ? QStringLiteral("–") : str(v));
            }
            auto* right = pmText(levels.join(QStringLiteral("  ")), Pm::text(13, {.weight = 800}), QStringLiteral("exam.pastLevels"));
            right->setAlignment(Qt::AlignRight);
            row->addWidget(right, 1);
            card->column()->addLayout(row);
        }
        blocks << card;
    }
    auto* go = new PmButton(QStringLiteral("Start the rehearsal"), [this] { start(); }, {.warm = true});
    go->setObjectName(QStringLiteral("exam.start"));
    auto* later = new PmButton(QStringLiteral("Not now"), [this] { closeScreen(); }, {.ghost = true});
    later->setObjectName(QStringLiteral("exam.notNow"));
    blocks << go << later;
    // The cards only inform: Tab goes past them to the buttons, and the keyboard that
    // arrives with the paper lands on "Start the rehearsal".
    for (QWidget* b : blocks)
        if (auto* card = qobject_cast<PmCard*>(b)) card->setFocusPolicy(Qt::NoFocus);
    setProperty(GameFrame::kArrival, go->objectName());
    // rise wraps each block for its entrance, and the wrappers, not the blocks, go into the
    // column.
    for (Pop* b : rise(blocks, scroll->content())) scroll->column()->addWidget(b);
    scroll->column()->addStretch(1);
    scroll->column()->setSpacing(12);
    return scroll;
}

QWidget* ExamBody::resultView() {
    // Until result_ is set the view is a spinner. finish calls show again once the reply or the
    // fallback arrives.
    if (!result_) return new GmSpinner({.text = QStringLiteral("Working out your levels…")});
    const Levels levels = levelsOf(*result_, target_);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("exam.result"));
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new FillScroll({}, {.padding = QMargins(16, 8, 16, 24)});
    hl->addWidget(scroll);
    QList<QWidget*> blocks;
    auto* sign = pmText(levels.sign(), Pm::text(52), QStringLiteral("exam.sign"));
    sign->setAlignment(Qt::AlignHCenter);
    blocks << sign;
    auto* title = pmText(levels.title(), Pm::display(26), QStringLiteral("exam.title"));
    title->setAlignment(Qt::AlignHCenter);
    blocks << title;
    auto* targetLine = pmText(QStringLiteral("Your target is NCLC %1 in every skill.").arg(target_), Pm::text(14, {.color = Pm::muted}));
    targetLine->setAlignment(Qt::AlignHCenter);
    blocks << targetLine;

    auto* card = new PmCard;
    card->column()->setSpacing(6);
    for (size_t i = 0; i < parts().size(); ++i) {
        const PartInfo& p = parts()[i];
        // levels.skill is indexed in parts() order. An empty level reads "not done" and is drawn
        // in muted ink.
        const auto& level = levels.skill[i];
        const bool meets = levels.meets(int(i));
        const QColor colour = !level ? Pm::muted : meets ? Pm::deepGreen : Pm::coral;
        auto* row = new ResultRow(p.emoji + QStringLiteral("  ") + p.name,
                                  {.value = level ? QStringLiteral("about NCLC %1").arg(*level) : QStringLiteral("not done"), .valueColour = colour});
        row->setObjectName(QStringLiteral("exam.skill.") + QLatin1String(p.skill));
        card->column()->addWidget(row);
        card->column()->addWidget(new TargetStrip(level, target_, meets));
    }
    blocks << card;

    // The experience card appears only when the result grants some experience.
    if (levels.xp > 0) {
        auto* box = new PmCard(nullptr, {.colour = Pm::butter});
        auto* count = new CountUp(levels.xp, Pm::text(15, {.weight = 800}), {.prefix = QStringLiteral("+"), .suffix = QStringLiteral(" XP")});
        count->setObjectName(QStringLiteral("exam.xp"));
        box->column()->addWidget(new ResultRow(QStringLiteral("⭐  Experience"), {.valueWidget = count}));
        blocks << box;
    }
    if (saveFailed_) {
        blocks << pmText(QStringLiteral("Your levels were not saved yet."), Pm::text(14, {.color = Pm::coral, .weight = 700}), QStringLiteral("exam.notSaved"));
        // Retry calls finish again, which goes back to the spinner and posts the same scores_.
        auto* retry = new PmButton(QStringLiteral("Try again"), [this] { finish(); });
        retry->setObjectName(QStringLiteral("exam.retry"));
        blocks << retry;
    }
    blocks << pmText(QStringLiteral("These are rough levels from a short practice paper, not an official result. The black line is "
                                    "your target. Your daily plan now leans towards the weakest skill."),
                     Pm::text(12, {.color = Pm::muted}));
    auto* done = new PmButton(QStringLiteral("Done"), [this] { closeScreen(); });
    done->setObjectName(QStringLiteral("exam.done"));
    blocks << done;
    for (Pop* b : rise(blocks, scroll->content())) scroll->column()->addWidget(b);
    scroll->column()->addStretch(1);
    scroll->column()->setSpacing(12);
    // The confetti is parented to holder, so it goes away with the result view when that is
    // retired.
    if (levels.atTarget()) new Confetti(holder, 60);
    return holder;
}

}  // namespace exam
