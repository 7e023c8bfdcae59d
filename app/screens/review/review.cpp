/*
 * Runs the review of due sentences. A frame loads /api/review and shows a resting screen when the
 * reply's items list is empty, or otherwise a Cards widget. Cards takes the items one at a time:
 * it first asks for the sentence from its meaning, then after Show French lets the learner say it
 * and grade themselves. Each grade is posted before the next card; after the last one, the
 * session's count and mean are posted and the page is replaced by a summary. Cards keeps the
 * index, the reveal flag, the saved scores and two completion flags, and every rebuild reads them
 * to decide what to show.
 */
#include "app/screens/review/review.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/base/json.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/say_practice.h"
#include "app/screens/frame/nav.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/glass.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/motion.h"
#include "app/ui/navigator.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

using namespace kit;

// Shown when a post fails with anything other than an ApiError, or with an ApiError whose message
// is empty.
const QString ReviewScreen::kSaveFailed = QStringLiteral("We could not save that. Try again.");

// Mean of the scores rounded to a whole number; an empty list gives 0 instead of dividing by zero.
int ReviewScreen::meanOf(const QVector<int>& scores) {
    if (scores.isEmpty()) return 0;
    qint64 sum = 0;
    for (int s : scores) sum += s;
    // Whole-number arithmetic: halves go up (69 and 70 give 70), nothing is truncated.
    const qint64 n = scores.size();
    // The negative branch keeps halves going up too, where plain C++ division would truncate
    // toward zero: -3 over 2 gives -1, and -5 over 3 gives -2.
    return int(sum >= 0 ? (2 * sum + n) / (2 * n) : -((-2 * sum + n - 1) / (2 * n)));
}

// Counts scores of 80 and above, which the summary shows as "Said clearly": 85, 80 and 79 give 2.
int ReviewScreen::clearOf(const QVector<int>& scores) {
    int clear = 0;
    for (int s : scores)
        if (s > 79) ++clear;
    return clear;
}

// Zero or a negative total gives an empty string, which the empty screen takes as "leave the line
// out". A total of 1 gives "1 sentence is resting until the right day." and 3 gives "3 sentences
// are resting until the right day."
QString ReviewScreen::restingLine(qint64 total) {
    if (total <= 0) return {};
    return QString::number(total) + QStringLiteral(" ") + (total == 1 ? QStringLiteral("sentence is") : QStringLiteral("sentences are")) +
           QStringLiteral(" resting until the right day.");
}

namespace {

const QColor kDash = QColor::fromRgba(0xFFD9CFBF);

PmText* centred(const QString& text, const Pm::TextStyle& style, const QString& name) {
    auto* t = new PmText(text, style);
    t->setObjectName(name);
    t->setAlignment(Qt::AlignHCenter);
    return t;
}

// The hint box of a prompt, inside a dashed outline.
class DashedBox : public QWidget {
public:
    DashedBox() {
        setObjectName(QStringLiteral("review.hint"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(20, 18, 20, 18);
        col->setSpacing(6);
        col->addWidget(centred(QStringLiteral("🤔"), Pm::text(28, {.height = 1.2}), QStringLiteral("review.hintEmoji")));
        col->addWidget(centred(QStringLiteral("Try to say it aloud from memory first. Then check."), Pm::text(14, {.color = Pm::muted, .weight = 600}),
                               QStringLiteral("review.hintText")));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        DashedRRect{.colour = kDash, .radius = 22, .strokeWidth = 2, .inset = 1}.paint(p, QRectF(rect()));
    }
};

// The meaning to recall, and where the sentence was learnt.
QWidget* header(const Json& item, bool revealed) {
    // The top label reads "Now say it" once revealed. The source line is added only when the item
    // has a non-empty source.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("review.header"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(6);
    auto* label = new PmLabel(revealed ? QStringLiteral("Now say it") : QStringLiteral("How do you say this in French?"), Pm::coral);
    label->setObjectName(QStringLiteral("review.label"));
    label->setAlignment(Qt::AlignHCenter);
    col->addWidget(label);
    col->addWidget(centred(str(field(item, "meaning")), Pm::display(21), QStringLiteral("review.meaning")));
    const QString source = str(field(item, "source"));
    if (!source.isEmpty())
        col->addWidget(
            centred(QStringLiteral("From “") + source + QStringLiteral("”"), Pm::text(12.5, {.color = Pm::muted, .weight = 600}), QStringLiteral("review.source")));
    return box;
}

// Does nothing when no Navigator is found for the widget.
void closeScreen(QWidget* from) {
    if (Navigator* nav = Navigator::of(from)) nav->close(from);
}

// Built from the saved scores only, so n is the number of posts that succeeded. onDone runs when
// Done is pressed.
QWidget* summary(const QVector<int>& scores, std::function<void()> onDone) {
    const int n = int(scores.size());
    const int avg = ReviewScreen::meanOf(scores);
    const int clear = ReviewScreen::clearOf(scores);

    auto* screen = new GmScreen(nullptr, {.dark = true});
    screen->setObjectName(QStringLiteral("review.summary"));
    auto* scroll = new FillScroll({}, {.padding = {20, 24, 20, 20}});
    screen->column()->addWidget(scroll, 1);
    QWidget* content = scroll->content();
    QVBoxLayout* col = scroll->column();
    col->addStretch(1);
    // rise wraps the three lines in Pops under content and returns them in the order given, so
    // indexes 0 to 2 are the brain, the title and the line.
    const QList<Pop*> risen = rise({centred(QStringLiteral("🧠"), Pm::text(60, {.height = 1.2}), QStringLiteral("review.brain")),
                                    centred(QStringLiteral("Review done"), Pm::display(30, {.color = Pm::white}), QStringLiteral("review.doneTitle")),
                                    centred(QStringLiteral("You just made these sentences harder to forget."),
                                            Pm::text(15, {.color = Pm::alpha(Pm::white, 0.8), .weight = 600}), QStringLiteral("review.doneLine"))},
                                   content);
    col->addWidget(risen[0]);
    col->addSpacing(6);
    col->addWidget(risen[1]);
    col->addSpacing(6);
    col->addWidget(risen[2]);
    col->addSpacing(22);

    auto* panel = new Glass(nullptr, {.padding = {16, 14, 16, 14}});
    panel->setObjectName(QStringLiteral("review.rows"));
    panel->column()->setSpacing(10);
    const Pm::TextStyle value = Pm::text(14.5, {.color = Pm::white, .weight = 800});
    auto* reviewed = new CountUp(n, value);
    reviewed->setObjectName(QStringLiteral("review.count"));
    auto* r1 = new ResultRow(QStringLiteral("🔁  Sentences reviewed"), {.valueWidget = reviewed, .dark = true});
    r1->setObjectName(QStringLiteral("review.rowCount"));
    auto* mean = new CountUp(avg, value, {.suffix = QStringLiteral("%")});
    mean->setObjectName(QStringLiteral("review.avg"));
    auto* r2 = new ResultRow(QStringLiteral("🗣️  Average match"), {.valueWidget = mean, .dark = true});
    r2->setObjectName(QStringLiteral("review.rowAvg"));
    auto* r3 = new ResultRow(QStringLiteral("💪  Said clearly"), {.value = QStringLiteral("%1 of %2").arg(clear).arg(n), .dark = true, .valueColour = Pm::amber});
    r3->setObjectName(QStringLiteral("review.rowClear"));
    panel->column()->addWidget(r1);
    panel->column()->addWidget(r2);
    panel->column()->addWidget(r3);
    col->addWidget(new Pop(panel, 0, content));
    col->addSpacing(16);
    col->addWidget(centred(QStringLiteral("The ones you said clearly will come back later; the others will come back sooner."),
                           Pm::text(13, {.color = Pm::alpha(Pm::white, 0.7)}), QStringLiteral("review.laterLine")));
    col->addStretch(1);
    col->addSpacing(24);
    auto* done = new PmButton(QStringLiteral("Done"), std::move(onDone), {.warm = true});
    done->setObjectName(QStringLiteral("review.done"));
    col->addWidget(done);

    // Confetti appears only for a mean of 70 or more. It is a child of screen and is raised so it
    // draws above the content already added.
    if (avg > 69) {
        auto* confetti = new Confetti(screen, 60);
        confetti->setObjectName(QStringLiteral("review.confetti"));
        confetti->raise();
    }
    return screen;
}

// Only created by the builder below when items is not empty, which keeps n() above zero for
// progress().
class Cards : public QWidget {
public:
    explicit Cards(std::vector<Json> items, QWidget* parent = nullptr) : QWidget(parent), items_(std::move(items)) {
        setObjectName(QStringLiteral("review.cards"));
        outer_ = new QVBoxLayout(this);
        outer_->setContentsMargins(0, 0, 0, 0);
        outer_->setSpacing(0);
        page_ = new GmScreen(nullptr, {.dark = false});
        page_->setObjectName(QStringLiteral("review.page"));
        chip_ = new GmChip(chipText(), {.background = Pm::lilac, .ink = Pm::purple});
        chip_->setObjectName(QStringLiteral("review.chip"));
        page_->column()->addWidget(new GmTopBar(QStringLiteral("Review"), {.chip = chip_}));
        auto* barHolder = new QWidget;
        auto* bl = new QVBoxLayout(barHolder);
        bl->setContentsMargins(16, 0, 16, 4);
        bar_ = new PmBar(progress(), {.track = Pm::track, .height = 6});
        bar_->setObjectName(QStringLiteral("review.progress"));
        bl->addWidget(bar_);
        page_->column()->addWidget(barHolder);
        page_->column()->addLayout(body_ = new QVBoxLayout, 1);
        outer_->addWidget(page_);
        rebuild();
    }

private:
    int n() const { return int(items_.size()); }
    // With 4 items the bar reads 0, 0.25, 0.5 and 0.75 while cards 1 to 4 are shown, and the chip
    // reads "1 of 4" to "4 of 4".
    qreal progress() const { return qreal(index_) / qreal(n()); }
    QString chipText() const { return QStringLiteral("%1 of %2").arg(index_ + 1).arg(n()); }

    void rebuild() {
        // The control the learner was on goes with the part it stood in; the focus goes on
        // to the part that replaces it rather than to whatever Qt picks (the back arrow).
        const PmFocusHandoff handoff(shown_);
        // When done, the summary is added beside the page, and the page is deleted later rather
        // than at once. This rebuild runs from the practice's own next callback, which lives
        // inside that page.
        if (done_) {
            QPointer<Cards> self(this);
            // The Done callback holds a QPointer, so a press after Cards is gone does nothing.
            QWidget* done = summary(scores_, [self] {
                if (self) closeScreen(self);
            });
            outer_->addWidget(done);
            page_->hide();
            page_->deleteLater();
            done->show();
            handoff.settle(PmFocusHandoff::firstControl(done), Qt::TabFocusReason);
            return;
        }
        chip_->setText(chipText());
        bar_->setValue(progress());
        // shown_ is a QPointer, so it is null on the first build. Removing it from body_ first
        // keeps the layout from holding it until the deferred delete.
        if (shown_) {
            body_->removeWidget(shown_);
            shown_->hide();
            shown_->deleteLater();
        }
        // revealed_ chooses the part: the prompt before Show French, the practice after.
        shown_ = revealed_ ? practice() : prompt();
        body_->addWidget(shown_, 1);
        shown_->show();
        handoff.settle(PmFocusHandoff::firstControl(shown_), Qt::TabFocusReason);
    }

    QWidget* prompt() {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("review.ask%1").arg(index_));
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto* scroll = new FillScroll({}, {.padding = {20, 16, 20, 16}});
        scroll->column()->setSpacing(18);
        scroll->column()->addWidget(header(items_[size_t(index_)], false));
        scroll->column()->addWidget(new Pop(new DashedBox, 0, scroll->content()));
        scroll->column()->addStretch(1);
        col->addWidget(scroll, 1);
        auto* bottom = new QWidget;
        auto* bl = new QVBoxLayout(bottom);
        bl->setContentsMargins(20, 8, 20, 20);
        QPointer<Cards> self(this);
        // The guard ignores a second press that arrives before the rebuild replaces this button.
        auto* show = new PmButton(QStringLiteral("Show French"), [self] {
            if (!self || self->revealed_) return;
            self->revealed_ = true;
            self->rebuild();
        });
        show->setObjectName(QStringLiteral("review.show"));
        bl->addWidget(show);
        col->addWidget(bottom);
        return box;
    }

    QWidget* practice() {
        const Json& item = items_[size_t(index_)];
        // A null audio field yields an empty path rather than being passed to str.
        const Json& audio = field(item, "audio");
        QPointer<Cards> self(this);
        // The button reads "Finish" on the last card. Grades go through relay with a QPointer, so
        // a grade arriving after Cards is destroyed is dropped.
        auto* say = new SayPractice({
            .text = str(field(item, "fr")),
            .audio = audio.is_null() ? QString() : str(audio),
            .header = header(item, true),
            .tip = {},
            .nextLabel = index_ + 1 < n() ? QStringLiteral("Next") : QStringLiteral("Finish"),
            .selfGrade = true,
            .onNext = [self](std::optional<int> score) { return relay(self, score); },
        });
        // A fresh practice per card: the item's identity and its position.
        say->setObjectName(QStringLiteral("review.say.") + QString::fromStdString(field(item, "item").dump()) + QStringLiteral(".%1").arg(index_));
        return say;
    }

    // Static, so the coroutine never starts by dereferencing a dead this; it awaits next only
    // while Cards lives.
    static QCoro::Task<void> relay(QPointer<Cards> self, std::optional<int> score) {
        if (self) co_await self->next(score);
    }

    QCoro::Task<void> next(std::optional<int> score) {
        QPointer<Cards> self(this);
        // A missing score is posted as 0, which counts as not clear and lowers the mean.
        const int s = score.value_or(0);
        // After a failed session post the last card is already saved: only the session goes again.
        if (!lastSaved_) {
            Json body = Json::object();
            body["item"] = field(items_[size_t(index_)], "item");
            body["score"] = s;
            // Cards may be destroyed during the await, hence the self check before touching
            // members. A failed post leaves the index and the shown practice unchanged, so the
            // learner can press again.
            if (!co_await save(QStringLiteral("/api/review"), body) || !self) co_return;
            // Scores are recorded only after their post succeeds, so the session's count and avg
            // match what was saved.
            scores_.push_back(s);
            if (index_ + 1 < n()) {
                ++index_;
                revealed_ = false;
                rebuild();
                co_return;
            }
            lastSaved_ = true;
        }
        Json session = Json::object();
        // For example, scores of 85 and 70 post count 2 and avg 78, since 77.5 rounds up.
        session["count"] = int(scores_.size());
        session["avg"] = ReviewScreen::meanOf(scores_);
        if (!co_await save(QStringLiteral("/api/review/done"), session) || !self) co_return;
        // done_ is set only after the session post succeeds. After a failure the last practice
        // stays on screen, and its next press posts only the session.
        done_ = true;
        rebuild();
    }

    // Posts body; on failure an error toast (while shown) and false.
    QCoro::Task<bool> save(QString path, Json body) {
        // The await can outlive Cards, so self guards the toast after a failure.
        QPointer<Cards> self(this);
        QString failure;
        try {
            co_await Api::I().post(path, body);
            co_return true;
        } catch (const ApiError& e) {
            failure = e.message;
        } catch (...) {
            failure = ReviewScreen::kSaveFailed;
        }
        // An empty server message falls back to kSaveFailed; the third argument marks the toast as
        // an error.
        if (self) pmToast(this, failure.isEmpty() ? ReviewScreen::kSaveFailed : failure, true);
        co_return false;
    }

    std::vector<Json> items_;
    int index_ = 0;
    bool revealed_ = false;
    QVector<int> scores_;
    bool done_ = false;
    bool lastSaved_ = false;
    QVBoxLayout* outer_;
    QVBoxLayout* body_ = nullptr;
    QPointer<GmScreen> page_;
    GmChip* chip_;
    PmBar* bar_;
    QPointer<QWidget> shown_;
};

// Nothing due: what review is for, how many sentences rest, and the way to the lessons.
QWidget* empty(qint64 total) {
    auto* screen = new GmScreen(nullptr, {.dark = false});
    screen->setObjectName(QStringLiteral("review.empty"));
    screen->column()->addWidget(new GmTopBar(QStringLiteral("Review")));
    auto* card = new PmCard(nullptr, {.padding = {22, 24, 22, 22}});
    card->setObjectName(QStringLiteral("review.emptyCard"));
    QVBoxLayout* col = card->column();
    col->setSpacing(10);
    col->addWidget(new Bob(centred(QStringLiteral("🌿"), Pm::text(48, {.height = 1.2}), QStringLiteral("review.leaf"))));
    col->addWidget(centred(QStringLiteral("Nothing to review right now"), Pm::display(22), QStringLiteral("review.emptyTitle")));
    col->addWidget(centred(QStringLiteral("What you learn in lessons comes back here just before you would forget it. A few minutes "
                                          "of review at the right moment is what makes French stay."),
                           Pm::text(14, {.color = Pm::muted, .weight = 500}), QStringLiteral("review.emptyText")));
    const QString resting = ReviewScreen::restingLine(total);
    if (!resting.isEmpty()) col->addWidget(centred(resting, Pm::text(14, {.color = Pm::purple, .weight = 800}), QStringLiteral("review.resting")));
    col->addSpacing(6);
    // opening is shared by every copy of the lambda and stays true after the first accepted press,
    // so repeated presses start at most one replace.
    auto opening = std::make_shared<bool>(false);
    QPointer<GmScreen> page(screen);
    auto* go = new PmButton(QStringLiteral("Go to lessons"), [page, opening] {
        if (!page || *opening) return;
        QWidget* route = page;
        // Walking up, each ReviewScreen ancestor overwrites route, so the outermost one is
        // replaced. With none, the empty page itself is.
        for (QWidget* w = page; w; w = w->parentWidget())
            if (qobject_cast<ReviewScreen*>(w)) route = w;
        Navigator* nav = Navigator::of(route);
        // Stops when no Navigator is found or when nav->contains(route) is false.
        if (!nav || !nav->contains(route)) return;
        *opening = true;
        // The replace runs detached. The coroutine takes QPointers and skips the replace if the
        // navigator or the page has been destroyed in the meantime.
        pmDetach([](QPointer<Navigator> stack, QPointer<QWidget> replaced) -> QCoro::Task<void> {
            if (stack && replaced) co_await stack->replace(replaced, Nav::lessonsPage());
        }(nav, route));
    });
    go->setObjectName(QStringLiteral("review.toLessons"));
    col->addWidget(go);

    auto* middle = new QWidget;
    auto* ml = new QVBoxLayout(middle);
    ml->setContentsMargins(20, 12, 20, 24);
    ml->addStretch(1);
    // The card is centred vertically between two equal stretches.
    ml->addWidget(new Pop(card, 0, middle));
    ml->addStretch(1);
    screen->column()->addWidget(middle, 1);
    return screen;
}

}  // namespace

ReviewScreen::ReviewScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reviewScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // GameFrame loads the path and hands the reply to the builder. The builder ignores its first
    // and third arguments and returns either the empty screen or the cards.
    frame_ = new GameFrame(
        QStringLiteral("/api/review"), {.title = QStringLiteral("Review"), .dark = false, .bare = true},
        [](QWidget*, const Json& data, std::function<void()>) -> QWidget* {
            std::vector<Json> items = asMaps(field(data, "items"));
            // total is read from the reply with asInt and decides whether the resting line is
            // shown and what it says.
            if (items.empty()) return empty(asInt(field(data, "total")));
            return new Cards(std::move(items));
        },
        this);
    layout->addWidget(frame_);
}
