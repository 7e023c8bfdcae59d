/*
 * The lesson screen. A GameFrame loads the lesson from /api/lessons/<id>, and LessonBody leads the
 * learner through its stages: an understand page, one SayPractice per phrase, one Quiz per
 * question, then a saving page that posts to …/complete, and finally the done page. Each stage
 * change sets stage_ and index_ and calls rebuild. Rebuild retires the old stage view, builds the
 * new one, updates the chip and the progress bar, and hands keyboard focus on. Speaking scores
 * gather in scores_ and right answers in correct_. A failed post offers "Try again". From the done
 * page, goNext replaces the screen with the next lesson, then refreshes the session and emits
 * LessonFollowUps' signal.
 */
#include "app/screens/lessons/lesson.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/motion.h"
#include "app/ui/navigator.h"
#include "app/session/state.h"
#include "app/ui/retire.h"
#include "app/ui/runs_text.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/activity/say_practice.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/lessons/lesson_parts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

using namespace kit;

// Shown in the toast when the failed post brings no message of its own.
const QString LessonScreen::kSaveFailed = QStringLiteral("We could not save your lesson.");

// One function-local static hub, created on the first call and shared by every lesson.
LessonFollowUps& LessonFollowUps::I() {
    static LessonFollowUps hub;
    return hub;
}

// The rounded mean, or none for an empty list. For example, {70, 85} gives 77.5, which rounds to
// 78.
std::optional<int> LessonScreen::average(const QVector<int>& scores) {
    if (scores.isEmpty()) return std::nullopt;
    double sum = 0;
    for (int s : scores) sum += s;
    return int(std::round(sum / double(scores.size())));  // std::round: halves away from zero
}

// With no speaking scores, speak_score is left out entirely rather than sent as zero. For example,
// scores {80, 91} and 2 correct give {"speak_score": 86, "quiz_correct": 2}, since 85.5 rounds to
// 86.
Json LessonScreen::completionBody(const QVector<int>& scores, int correct) {
    Json body = Json::object();
    if (const auto avg = average(scores)) body["speak_score"] = *avg;
    body["quiz_correct"] = correct;
    return body;
}

namespace lessonparts {

Tint::Tint(const QColor& colour, qreal radius, QWidget* parent) : QWidget(parent), colour_(colour), radius_(radius) {}

void Tint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The radius is capped at half the height, so a radius of 999 gives fully round ends. At a
    // height of 30 the corners use 15.
    const qreal r = std::min(radius_, height() / 2.0);
    box.addRoundedRect(QRectF(rect()), r, r);
    p.fillPath(box, colour_);
}

}  // namespace lessonparts

namespace {

using lessonparts::Tint;

// The stages in the order the lesson passes through them; saving can be shown twice, once before
// and once after a failed post.
enum class Stage { understand, speak, quiz, saving, done };

// A PmText with the given style and alignment.
PmText* line(const QString& text, const Pm::TextStyle& style, Qt::Alignment align = Qt::AlignLeft) {
    auto* t = new PmText(text, style);
    t->setAlignment(align);
    return t;
}

// The pill's line: as wide as its runs at their own weights, wrapped (centred) when the
// row is narrower, so a long hint is never cut.
class SoundLine : public RunsText {
public:
    SoundLine() : RunsText(style(), Qt::AlignHCenter) {}
    // Adds each run's advance at that run's own weight, plus 2 px of slack. A run with weight 0
    // keeps the style's 600. The height comes from heightForWidth at that width.
    QSize sizeHint() const override {
        qreal natural = 2;
        for (const Run& r : runs()) {
            QFont font = style().font();
            if (r.weight > 0) font.setWeight(QFont::Weight(r.weight));
            natural += QFontMetricsF(font).horizontalAdvance(r.text);
        }
        // Rounded up, so a fractional natural width is never cut short by truncation.
        const int w = int(std::ceil(natural));
        return {w, heightForWidth(w)};
    }

private:
    static Pm::TextStyle style() { return Pm::text(12.5, {.color = Pm::brown, .weight = 600}); }
};

// "Sounds like  " and the hint in heavy weight, in a rounded butter pill.
QWidget* soundPill(const QString& sound) {
    // Tint clamps the 999 radius to half the pill's height, giving round ends at any height.
    auto* pill = new Tint(Pm::butter, 999);
    pill->setObjectName(QStringLiteral("lesson.sound"));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(0);
    auto* text = new SoundLine;
    text->setObjectName(QStringLiteral("lesson.soundText"));
    // Two runs: the fixed prefix at weight 600 and the hint itself at 800. SoundLine sizes itself
    // to these.
    text->setRuns({{.text = QStringLiteral("Sounds like  "), .color = Pm::brown, .weight = 600}, {.text = sound, .color = Pm::brown, .weight = 800}});
    row->addWidget(text);
    return pill;
}

class LessonBody : public QWidget {
public:
    // Questions whose options list is empty are dropped, so Q() and the quiz indexes count only
    // answerable questions.
    LessonBody(QString id, const Json& data, QWidget* parent = nullptr) : QWidget(parent), id_(std::move(id)), phrases_(asMaps(field(data, "phrases"))) {
        setObjectName(QStringLiteral("lessonBody"));
        // A question without options could never be answered: it is left out.
        for (const Json& q : asMaps(field(data, "quiz")))
            if (!asStrings(field(q, "options")).isEmpty()) quiz_.push_back(q);
        // title_ falls back to "Lesson" for the top bar when title_en is absent; titleEn_, used on
        // the understand page, has no fallback.
        title_ = str(field(data, "title_en"), QStringLiteral("Lesson"));
        titleEn_ = str(field(data, "title_en"));
        titleFr_ = str(field(data, "title_fr"));
        level_ = str(field(data, "level"));
        objective_ = str(field(data, "objective_en"));
        explain_ = str(field(data, "explain"));
        outer_ = new QVBoxLayout(this);
        outer_->setContentsMargins(0, 0, 0, 0);
        outer_->setSpacing(0);
        // buildPage must come first: rebuild writes to chip_, bar_ and stageHolder_, which it
        // creates.
        buildPage();
        rebuild();
    }

private:
    int P() const { return int(phrases_.size()); }
    int Q() const { return int(quiz_.size()); }

    // The page shell is built once. Only the stage view inside stageHolder_ is swapped, and it
    // takes all the spare height.
    void buildPage() {
        page_ = new GmScreen(nullptr, {.dark = false});
        page_->setObjectName(QStringLiteral("lesson.page"));
        chip_ = new GmChip(chipText(), {.background = Pm::lilac, .ink = Pm::purple, .fontSize = 11.5});
        chip_->setObjectName(QStringLiteral("lesson.chip"));
        page_->column()->addWidget(new GmTopBar(title_, {.chip = chip_}));
        auto* barHolder = new QWidget;
        auto* bl = new QVBoxLayout(barHolder);
        bl->setContentsMargins(16, 0, 16, 4);
        bar_ = new PmBar(progress(), {.track = Pm::track, .height = 6});
        bar_->setObjectName(QStringLiteral("lesson.progress"));
        bl->addWidget(bar_);
        page_->column()->addWidget(barHolder);
        stageHolder_ = new QVBoxLayout;
        stageHolder_->setContentsMargins(0, 0, 0, 0);
        page_->column()->addLayout(stageHolder_, 1);
        outer_->addWidget(page_);
    }

    // For example, the second of three phrases reads "Say it · 2/3". Saving and done both read
    // "Done".
    QString chipText() const {
        switch (stage_) {
        case Stage::understand:
            return QStringLiteral("Understand");
        case Stage::speak:
            return QStringLiteral("Say it · %1/%2").arg(index_ + 1).arg(P());
        case Stage::quiz:
            return QStringLiteral("Check · %1/%2").arg(index_ + 1).arg(Q());
        case Stage::saving:
        case Stage::done:
            return QStringLiteral("Done");
        }
        return {};
    }

    // The total is P + Q + 1. The extra step is saving/done, so the last question does not yet
    // fill the bar, and an empty lesson does not divide by zero. For example, P=3 and Q=2 give a
    // total of 6: the first question shows 4/6 ≈ 0.67, and saving shows 1.
    double progress() const {
        const int total = P() + Q() + 1;
        int steps = 0;
        switch (stage_) {
        case Stage::understand:
            steps = 0;
            break;
        case Stage::speak:
            steps = index_ + 1;
            break;
        case Stage::quiz:
            steps = P() + index_ + 1;
            break;
        case Stage::saving:
        case Stage::done:
            steps = total;
            break;
        }
        return double(steps) / double(total);
    }

    void rebuild() {
        // The control the learner was on goes with its stage: the keyboard goes on to the
        // control of the stage that replaces it (Qt would pass it on out of the page).
        const PmFocusHandoff handoff(this);
        // The saving page holds the keyboard without a ring of its own: how it came there
        // was kept when it did.
        QWidget* focused = QApplication::focusWidget();
        // When focus sits on the saving view itself, the reason recorded when it arrived there is
        // kept. Otherwise the reason is taken afresh from pmHandReason.
        if (!(stageView_ && stageView_ == focused)) why_ = pmHandReason();
        pmRetire(stageView_);
        stageView_.clear();
        // The done page replaces the whole page, not only the stage. chip_ and bar_ were its
        // children, so they are nulled along with it.
        if (stage_ == Stage::done) {
            pmRetire(page_);
            page_.clear();
            chip_ = nullptr;
            bar_ = nullptr;
            QWidget* done = showDone();
            handoff.settle(PmFocusHandoff::firstControl(done), why_);
            return;
        }
        // This point is reached only while the page stands, because only the done branch clears
        // chip_ and bar_, and that branch returns.
        chip_->setText(chipText());
        bar_->setValue(progress());
        QWidget* view = nullptr;
        // Cleared before building, so a stage that names no control of its own, such as saving,
        // falls back to its first control.
        stageControl_.clear();
        switch (stage_) {
        case Stage::understand:
            view = understandStage();
            break;
        case Stage::speak:
            view = speakStage();
            break;
        case Stage::quiz:
            view = quizStage();
            break;
        case Stage::saving:
            view = savingStage();
            break;
        case Stage::done:
            break;
        }
        stageView_ = view;
        stageHolder_->addWidget(view);
        view->show();
        // A stage's named control is used only while visible. Otherwise focus goes to the first
        // control in the view, or to none.
        QWidget* next = stageControl_ && stageControl_->isVisible() ? stageControl_.data() : PmFocusHandoff::firstControl(view);
        // What the frame gives the keyboard when the lesson arrives.
        setProperty(GameFrame::kArrival, next ? next->objectName() : QString());
        if (!next && stage_ == Stage::saving) {
            // Nothing to press while the lesson is saved: the keyboard waits on the saving
            // page itself (on the back arrow, one Return would leave the lesson unsaved),
            // and goes on to "Try again" or the done page from there.
            handoff.settle(view, Qt::OtherFocusReason);
            return;
        }
        // With no control in the stage, focus goes to the page's first control.
        handoff.settle(next ? next : PmFocusHandoff::firstControl(page_), why_);
    }

    QWidget* understandStage() {
        auto* stage = new QWidget;
        stage->setObjectName(QStringLiteral("lesson.understand"));
        auto* col = new QVBoxLayout(stage);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto* scroll = new FillScroll({}, {.padding = {16, 12, 16, 16}});
        QVBoxLayout* list = scroll->column();
        list->setSpacing(14);

        auto* head = new QWidget;
        auto* hl = new QVBoxLayout(head);
        hl->setContentsMargins(0, 0, 0, 0);
        hl->setSpacing(4);
        auto* level = new PmLabel(QStringLiteral("Lesson · ") + level_);
        level->setObjectName(QStringLiteral("lesson.level"));
        hl->addWidget(level);
        auto* fr = line(titleFr_, Pm::display(28));
        fr->setObjectName(QStringLiteral("lesson.titleFr"));
        hl->addWidget(fr);
        auto* en = line(titleEn_, Pm::text(15, {.color = Pm::muted, .weight = 600}));
        en->setObjectName(QStringLiteral("lesson.titleEn"));
        hl->addWidget(en);

        auto* goal = new Tint(Pm::lilac, 18);
        goal->setObjectName(QStringLiteral("lesson.goal"));
        auto* gl = new QVBoxLayout(goal);
        gl->setContentsMargins(16, 14, 16, 14);
        gl->setSpacing(6);
        gl->addWidget(new PmLabel(QStringLiteral("Your goal"), Pm::purple));
        auto* objective = line(objective_, Pm::text(14.5, {.weight = 600}));
        objective->setObjectName(QStringLiteral("lesson.objective"));
        gl->addWidget(objective);

        auto* how = new PmCard(nullptr, {.padding = {16, 14, 16, 14}, .radius = 18});
        how->setObjectName(QStringLiteral("lesson.how"));
        how->column()->setSpacing(6);
        how->column()->addWidget(new PmLabel(QStringLiteral("How it works")));
        auto* explain = line(explain_, Pm::text(14, {.height = 1.5}));
        explain->setObjectName(QStringLiteral("lesson.explain"));
        how->column()->addWidget(explain);

        auto* next = line(QStringLiteral("Next: %1 sentences to listen to and say aloud, then %2 quick questions.").arg(P()).arg(Q()),
                          Pm::text(13, {.color = Pm::muted, .weight = 600}), Qt::AlignHCenter);
        next->setObjectName(QStringLiteral("lesson.plan"));

        // The four blocks go into the scroll list in order, each wrapped in the Pop that rise
        // returns.
        for (Pop* p : rise({head, goal, how, next}, scroll->content())) list->addWidget(p);
        list->addStretch(1);
        col->addWidget(scroll, 1);

        auto* footer = new QWidget;
        auto* fl = new QVBoxLayout(footer);
        fl->setContentsMargins(16, 8, 16, 16);
        // The guard pointer makes the button do nothing once the body has been destroyed.
        QPointer<LessonBody> self(this);
        auto* start = new PmButton(QStringLiteral("Start speaking"), [self] {
            if (self) self->startSpeaking();
        });
        start->setObjectName(QStringLiteral("lesson.start"));
        // Focus lands on "Start speaking" rather than on the first control found in the scroll.
        stageControl_ = start;
        fl->addWidget(start);
        col->addWidget(footer);
        return stage;
    }

    // Runs only from the understand stage. A lesson with neither phrases nor questions goes
    // straight to saving with no scores; one with no phrases starts at the quiz.
    void startSpeaking() {
        if (stage_ != Stage::understand) return;
        if (P() == 0 && Q() == 0) {
            complete(scores_, 0);
            return;
        }
        index_ = 0;
        stage_ = P() > 0 ? Stage::speak : Stage::quiz;
        rebuild();
    }

    // SayPractice's onNext expects a task. This wraps the synchronous afterPhrase and skips it if
    // the body is gone.
    static QCoro::Task<void> relayPhrase(QPointer<LessonBody> body, int index, std::optional<int> score) {
        if (body) body->afterPhrase(index, score);
        co_return;
    }

    QWidget* speakStage() {
        // index_ < P() holds here: speak is entered only when P() > 0, and index_ grows only while
        // index_ + 1 < P().
        const Json& phrase = phrases_[size_t(index_)];
        auto* header = new QWidget;
        auto* hl = new QVBoxLayout(header);
        hl->setContentsMargins(0, 0, 0, 0);
        hl->setSpacing(6);
        auto* label = new PmLabel(QStringLiteral("Listen and say"));
        label->setAlignment(Qt::AlignHCenter);
        hl->addWidget(label);
        const QString meaning = str(field(phrase, "meaning"));
        auto* main = line(meaning, Pm::text(16, {.weight = 600}), Qt::AlignHCenter);
        main->setObjectName(QStringLiteral("lesson.meaning"));
        hl->addWidget(main);
        const QString en = str(field(phrase, "en"));
        // The English line is shown only when it adds something beyond the meaning.
        if (!en.isEmpty() && en != meaning) {
            auto* enLine = line(en, Pm::text(12.5, {.color = Pm::muted}), Qt::AlignHCenter);
            enLine->setObjectName(QStringLiteral("lesson.en"));
            hl->addWidget(enLine);
        }
        const QString sound = str(field(phrase, "sound"));
        if (!sound.isEmpty()) {
            hl->addSpacing(2);
            hl->addWidget(soundPill(sound), 0, Qt::AlignHCenter);
        }

        // The index is captured by value, so a late callback from a phrase already passed is
        // recognised and ignored in afterPhrase.
        const int at = index_;
        QPointer<LessonBody> self(this);
        // A null audio or tip becomes an empty string. The last phrase's button reads "Quick
        // check" instead of "Next".
        auto* say = new SayPractice({
            .text = str(field(phrase, "fr")),
            .audio = field(phrase, "audio").is_null() ? QString() : str(field(phrase, "audio")),
            .header = header,
            .tip = field(phrase, "tip").is_null() ? QString() : str(field(phrase, "tip")),
            .nextLabel = at + 1 < P() ? QStringLiteral("Next") : QStringLiteral("Quick check"),
            .selfGrade = false,
            .onNext = [self, at](std::optional<int> score) { return relayPhrase(self, at, score); },
        });
        say->setObjectName(QStringLiteral("lesson.say.%1").arg(at));
        // Focus goes to the mic, found by its object name. If no such child exists, this is null
        // and rebuild uses the first control.
        stageControl_ = say->findChild<QWidget*>(QStringLiteral("sayPractice.mic"));
        return say;
    }

    // A phrase finished with no score adds nothing, so the average covers scored phrases only.
    // After the last phrase, the quiz follows, or, with no questions, saving with 0 correct.
    void afterPhrase(int at, std::optional<int> score) {
        if (stage_ != Stage::speak || at != index_) return;  // a later tap of a phrase already done
        QVector<int> scores = scores_;
        if (score) scores.push_back(*score);
        scores_ = scores;
        if (index_ + 1 < P()) {
            ++index_;
            rebuild();
        } else if (Q() > 0) {
            index_ = 0;
            stage_ = Stage::quiz;
            rebuild();
        } else {
            complete(scores_, 0);
        }
    }

    QWidget* quizStage() {
        const Json& q = quiz_[size_t(index_)];
        const QStringList options = asStrings(field(q, "options"));
        // Anything but the index of an option (a number too large for one included) is no right answer.
        const qint64 a = asInt(field(q, "a"), -1);
        // For example, with three options an "a" of 2 is kept, while 3, a negative number or a
        // missing value becomes -1.
        const int answer = a >= 0 && a < options.size() ? int(a) : -1;
        auto* stage = new QWidget;
        stage->setObjectName(QStringLiteral("lesson.quiz"));
        auto* col = new QVBoxLayout(stage);
        col->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new FillScroll({}, {.padding = {16, 16, 16, 16}});
        QVBoxLayout* list = scroll->column();
        list->addWidget(new PmLabel(QStringLiteral("Quick check")));
        list->addSpacing(10);
        const int at = index_;
        QPointer<LessonBody> self(this);
        auto* quiz = new Quiz({
            .question = str(field(q, "q")),
            .options = options,
            .answer = answer,
            .onDone =
                [self, at](bool right) {
                    // The guard pointer stops the callback from reaching a destroyed body.
                    if (self) self->afterQuestion(at, right);
                },
            .nextLabel = at + 1 < Q() ? QStringLiteral("Next question") : QStringLiteral("Finish lesson"),
            .french = false,
        });
        quiz->setObjectName(QStringLiteral("lesson.quiz.%1").arg(at));
        list->addWidget(new Pop(quiz, 0, scroll->content()));
        list->addStretch(1);
        col->addWidget(scroll, 1);
        return stage;
    }

    // Each right answer adds one to correct_. After the last question, complete is called with the
    // speaking scores and the count.
    void afterQuestion(int at, bool right) {
        if (stage_ != Stage::quiz || at != index_) return;  // the button tapped again
        if (right) ++correct_;
        if (index_ + 1 < Q()) {
            ++index_;
            rebuild();
        } else {
            complete(scores_, correct_);
        }
    }

    QWidget* savingStage() {
        auto* stage = new QWidget;
        stage->setObjectName(QStringLiteral("lesson.saving"));
        auto* col = new QVBoxLayout(stage);
        col->setContentsMargins(24, 16, 24, 32);
        col->setSpacing(12);
        col->addStretch(1);
        // The spinner face holds no control, so rebuild settles focus on the stage view itself.
        if (!failed_) {
            auto* spinner = new PmSpinner(Pm::purple, 26, 3);
            spinner->setObjectName(QStringLiteral("lesson.savingSpinner"));
            col->addWidget(spinner, 0, Qt::AlignHCenter);
            auto* note = line(QStringLiteral("Saving your lesson…"), Pm::text(13, {.color = Pm::muted, .weight = 600}), Qt::AlignHCenter);
            note->setObjectName(QStringLiteral("lesson.savingNote"));
            col->addWidget(note);
        } else {
            col->addWidget(line(QStringLiteral("🍂"), Pm::text(46, {.height = 1.2}), Qt::AlignHCenter));
            auto* note = line(QStringLiteral("Your lesson was not saved yet."), Pm::text(15, {.weight = 700}), Qt::AlignHCenter);
            note->setObjectName(QStringLiteral("lesson.notSaved"));
            col->addWidget(note);
            col->addSpacing(4);
            QPointer<LessonBody> self(this);
            auto* retry = new PmButton(QStringLiteral("Try again"),
                                       [self] {
                                           if (self) self->retry();
                                       },
                                       {.ghost = true});
            retry->setObjectName(QStringLiteral("lesson.retry"));
            retry->setFixedWidth(200);
            col->addWidget(retry, 0, Qt::AlignHCenter);
        }
        col->addStretch(2);
        return stage;
    }

    // Only the failed saving page can retry, and only when no post is still in flight.
    void retry() {
        if (stage_ != Stage::saving || !failed_ || posting_) return;
        complete(scores_, correct_);
    }

    // posting_ blocks a second post while one runs. The stage switches to saving and rebuilds
    // before posting, so the spinner is shown for the whole wait.
    void complete(QVector<int> scores, int correct) {
        if (posting_) return;
        scores_ = std::move(scores);
        correct_ = correct;
        stage_ = Stage::saving;
        failed_ = false;
        rebuild();
        post(LessonScreen::completionBody(scores_, correct_));
    }

    // posting_ is cleared first in both callbacks, so a later retry is accepted. On success a null
    // "next" becomes none and the done page follows. On failure the saving page is rebuilt with
    // "Try again" and a toast.
    void post(const Json& body) {
        posting_ = true;
        pmStart<Json>(
            this, Api::I().post(QStringLiteral("/api/lessons/") + Api::segment(id_) + QStringLiteral("/complete"), body),
            [this](const Json& reply) {
                posting_ = false;
                const Json answer = asMap(reply);
                xp_ = asInt(field(answer, "xp"));
                const Json& next = field(answer, "next");
                next_ = next.is_null() ? std::nullopt : std::optional<QString>(str(next));
                stage_ = Stage::done;
                rebuild();
            },
            [this](const QString& message) {
                posting_ = false;
                failed_ = true;
                rebuild();
                pmToast(this, message.isEmpty() ? LessonScreen::kSaveFailed : message, true);
            });
    }

    // hasNext holds only when the reply named a non-empty lesson other than this one, so a reply
    // pointing back to the same lesson offers no Next.
    QWidget* showDone() {
        QPointer<LessonBody> self(this);
        lessonparts::DoneFacts facts;
        facts.title = title_;
        facts.speakScore = LessonScreen::average(scores_);
        facts.questions = Q();
        facts.correct = correct_;
        facts.xp = xp_;
        facts.hasNext = next_ && !next_->isEmpty() && *next_ != id_;
        facts.onNext = [self] {
            if (self) self->goNext();
        };
        facts.onDone = [self] {
            if (!self) return;
            // "Done" asks the navigator that holds the body to close it.
            if (auto* nav = Navigator::of(self)) nav->close(self);
        };
        QWidget* done = lessonparts::donePage(facts);
        outer_->addWidget(done);
        done->show();
        return done;
    }

    // The next lesson takes this one's place; when it closes in turn, the session is
    // refreshed and the openers told, since the wait they had ended at the replacement.
    static QCoro::Task<void> followNext(QPointer<QWidget> screen, QString next) {
        QPointer<Navigator> nav = screen ? Navigator::of(screen) : nullptr;
        if (!nav) co_return;
        co_await nav->replace(screen, new LessonScreen(next));
        // A refresh the server failed leaves the last data; the openers are told in any case,
        // and any other failure goes on to the handler after.
        std::exception_ptr fault;
        // A failed refresh is caught so the signal is emitted in every case, then rethrown
        // afterwards.
        try {
            co_await App::I().refreshQuietly();
        } catch (...) {
            fault = std::current_exception();
        }
        emit LessonFollowUps::I().replacementClosed();
        if (fault) std::rethrow_exception(fault);
    }

    // The navigator replaces the LessonScreen, not this body, so the parents are walked up to find
    // it. leaving_ keeps a second tap from starting a second replacement.
    void goNext() {
        if (leaving_ || !next_) return;
        QWidget* screen = nullptr;
        for (QWidget* w = this; w; w = w->parentWidget())
            if (qobject_cast<LessonScreen*>(w)) {
                screen = w;
                break;
            }
        if (!screen || !Navigator::of(screen)) return;
        leaving_ = true;
        // The follow-up task is handed to pmDetach rather than awaited here.
        pmDetach(followNext(screen, *next_));
    }

    QString id_;
    std::vector<Json> phrases_;
    std::vector<Json> quiz_;
    QString title_, titleEn_, titleFr_, level_, objective_, explain_;

    Stage stage_ = Stage::understand;
    // The current phrase's index during speak, and the current question's index during quiz.
    int index_ = 0;
    // One entry per phrase that returned a score.
    QVector<int> scores_;
    int correct_ = 0;
    qint64 xp_ = 0;
    std::optional<QString> next_;
    // Set when the last post failed; chooses the saving page's "Try again" face.
    bool failed_ = false;
    // True while a completion post is in flight.
    bool posting_ = false;
    // Set once goNext has begun replacing the screen.
    bool leaving_ = false;

    QVBoxLayout* outer_;
    QPointer<GmScreen> page_;
    GmChip* chip_ = nullptr;
    PmBar* bar_ = nullptr;
    QVBoxLayout* stageHolder_ = nullptr;
    QPointer<QWidget> stageView_;
    QPointer<QWidget> stageControl_;              // the control a stage goes on with, when not its first
    Qt::FocusReason why_ = Qt::OtherFocusReason;  // how the keyboard's place came to the stage
};

}  // namespace

// The GameFrame fetches the lesson and builds a LessonBody from its reply. The id is copied, so
// the factory does not capture this, and the factory's last argument goes unused.
LessonScreen::LessonScreen(QString id, QWidget* parent) : QWidget(parent), id_(std::move(id)) {
    setObjectName(QStringLiteral("lessonScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString lessonId = id_;
    frame_ = new GameFrame(
        QStringLiteral("/api/lessons/") + Api::segment(id_),
        {.title = QStringLiteral("Lesson"), .dark = false, .bare = true, .loading = QStringLiteral("Preparing your lesson…")},
        [lessonId](QWidget*, const Json& data, std::function<void()>) -> QWidget* { return new LessonBody(lessonId, data); }, this);
    layout->addWidget(frame_);
}
