/*
 * Lists the verbs of the /api/verbs reply in a two-column grid of cards. A verb opens a page that
 * speaks its forms and its example, quizzes the learner on those forms, and posts the round's
 * score before showing a result. VerbsScreen wraps a GameFrame that loads the reply and builds one
 * Verbs body. Later replies reach that body through renew(), which keeps the cards keyed by id and
 * infinitive. Inside Verbs, open_, quiz_ and result_ choose the part that renderPage() shows,
 * while round_ and generation_ make saves and playback of a replaced page or round do nothing. A
 * failed save hands the quiz back to its last question, so the same score can be sent again.
 */
#include "app/screens/verbs/verbs.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/activity/result.h"
#include "app/ui/speech/meaning.h"
#include "app/speech/say_clear.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/draws.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/focus_handoff.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/keyed_rows.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "app/ui/retire.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>

using namespace kit;

const QString& VerbsScreen::kSaveFailed = GameResult::kSaveFailed;

namespace {

// The spoken text of a form. The form rows and playAll both use it, so a row and Play all say the
// same words.
QString sayOf(const Json& form) {
    const Json& say = field(form, "say");
    return say.is_null() ? str(field(form, "form")) : str(say);
}

}  // namespace

// Built from the first form only. When its "who" is "j'" the form is joined without a space ("j'"
// and "aime" give "j'aime"); otherwise "je " comes before it. Empty when the verb has no forms.
QString VerbsScreen::sample(const Json& verb) {
    const std::vector<Json> forms = asMaps(field(verb, "forms"));
    if (forms.empty()) return {};
    const QString form = str(field(forms[0], "form"));
    return str(field(forms[0], "who")) == QLatin1String("j'") ? QStringLiteral("j'") + form : QStringLiteral("je ") + form;
}

// One question per form, in shuffled order. The options are the right form plus up to three other
// distinct forms, shuffled, and a is the right one's index. With six different forms, each
// question has four options. When two persons share a form, that form is counted once, and
// removeAll drops every copy of the right one, so no option repeats it. With a single distinct
// form, the only option is the answer.
QVector<VerbsScreen::Question> VerbsScreen::makeQuiz(const Json& verb, QRandomGenerator& rng) {
    std::vector<Json> forms = asMaps(field(verb, "forms"));
    pmShuffle(forms, rng);
    // Keeps the first-seen order of the already shuffled forms, which are the pool the wrong
    // options are drawn from.
    QStringList distinct;
    for (const Json& f : forms) {
        const QString t = str(field(f, "form"));
        if (!distinct.contains(t)) distinct << t;
    }
    const QString inf = str(field(verb, "inf"));
    QVector<Question> out;
    for (const Json& f : forms) {
        const QString r = str(field(f, "form"));
        QStringList wrong = distinct;
        wrong.removeAll(r);
        pmShuffle(wrong, rng);
        // After its own shuffle, the pool is cut to three, so there are never more than four
        // options.
        if (wrong.size() > 3) wrong = wrong.mid(0, 3);
        Question q;
        q.options = QStringList{r} + wrong;
        pmShuffle(q.options, rng);
        q.a = int(q.options.indexOf(r));
        // Reads as the person, a blank, and the infinitive in brackets.
        q.q = str(field(f, "who")) + QStringLiteral(" ___   (") + inf + QLatin1Char(')');
        q.say = field(f, "say").is_null() ? r : str(field(f, "say"));
        out.push_back(q);
    }
    return out;
}

namespace {

// One verb's quiz: the questions of one round, one at a time.
class VerbQuiz : public QWidget {
public:
    // Each quiz gets a new generator, so taking a round again gives a new order. A verb without
    // forms shows only a note, and onDone is never called.
    VerbQuiz(const Json& verb, std::function<void(int score)> onDone) : onDone_(std::move(onDone)) {
        setObjectName(QStringLiteral("verbs.quiz"));
        auto rng = pmNewRandom();
        qs_ = VerbsScreen::makeQuiz(verb, *rng);
        col_ = new QVBoxLayout(this);
        col_->setContentsMargins(16, 8, 16, 16);
        col_->setSpacing(0);
        if (qs_.isEmpty()) {
            col_->addWidget(new GmNote(QStringLiteral("This verb has no questions yet.")));
            return;
        }
        show(0);
    }
    int index() const { return index_; }
    int right() const { return right_; }

    // Not saved: the answered question again, whose button sends the same score.
    void unsaved() {
        if (!finished_) return;
        finished_ = false;
        pmRetire(spinner_);
        spinner_.clear();
        if (page_) page_->show();
    }

private:
    void show(int i) {
        // Each question gets a fresh page, and the page of the previous one is retired.
        pmRetire(page_);
        index_ = i;
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("verbs.question.%1").arg(i));
        auto* pl = new QVBoxLayout(page);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->setSpacing(12);
        auto* label = new PmLabel(QStringLiteral("Question %1 of %2").arg(i + 1).arg(qs_.size()), Pm::coral);
        label->setObjectName(QStringLiteral("verbs.questionLabel"));
        pl->addWidget(label);
        const auto& q = qs_[i];
        QPointer<VerbQuiz> self(this);
        auto* quiz = new Quiz({
            .question = q.q,
            .options = q.options,
            .answer = q.a,
            .onDone =
                [self, i](bool right) {
                    // The guard drops a tap that arrives after this quiz is gone. The index lets
                    // next() ignore taps from earlier questions.
                    if (self) self->next(i, right);
                },
            .nextLabel = i + 1 < qs_.size() ? QStringLiteral("Next") : QStringLiteral("See my score"),
            .french = false,
        });
        quiz->setObjectName(QStringLiteral("verbs.quizItem"));
        pl->addWidget(new Pop(quiz, 0));
        pl->addStretch(1);
        page_ = page;
        col_->addWidget(page);
        page->show();
    }

    void next(int at, bool right) {
        // A tap from a question already passed, or any tap while the score is being saved, changes
        // nothing.
        if (at != index_ || finished_) return;  // the button tapped again
        // The right form is spoken after each answer, whether or not it was right.
        sayClearLater(qs_[at].say, {.skipEmpty = true});
        if (at + 1 < qs_.size()) {
            if (right) ++right_;
            show(at + 1);
            return;
        }
        // The last answer counts once, even when its score is sent again after a failure.
        if (!final_) {
            if (right) ++right_;
            final_ = pmPercent(right_, int(qs_.size()));
        }
        finished_ = true;
        // The page is hidden, not retired, so unsaved() can show it again.
        page_->hide();
        auto* sp = new GmSpinner(GmSpinnerOptions{});
        sp->setObjectName(QStringLiteral("verbs.saving"));
        spinner_ = sp;
        col_->addWidget(sp);
        // Without a receiver nothing is saved, so the quiz returns at once to its last question.
        if (onDone_) onDone_(*final_);
        else unsaved();
    }

    std::function<void(int)> onDone_;
    QVector<VerbsScreen::Question> qs_;
    int index_ = 0;
    int right_ = 0;
    bool finished_ = false;
    std::optional<int> final_;
    QVBoxLayout* col_;
    QPointer<QWidget> page_;
    QPointer<QWidget> spinner_;
};

// A white rounded row with a thin border.
class FormRow : public Pressable {
public:
    FormRow(int i, const Json& form, std::function<void()> onTap) {
        setObjectName(QStringLiteral("verbs.form.%1").arg(i));
        setCursor(Qt::PointingHandCursor);
        setOnTap(std::move(onTap));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 11, 14, 11);
        row->setSpacing(8);
        auto* who = pmText(str(field(form, "who")), Pm::text(13.5, {.color = Pm::muted, .weight = 800}), QStringLiteral("verbs.who"));
        // The fixed width lines up the forms across all the rows.
        who->setFixedWidth(82);
        row->addWidget(who, 0, Qt::AlignVCenter);
        row->addWidget(pmText(str(field(form, "form")), Pm::display(19, {.weight = 700}), QStringLiteral("verbs.formText")), 1, Qt::AlignVCenter);
        row->addWidget(new PmIcon(PmIcon::Kind::speaker, Pm::purple, 18), 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // A half-pixel inset keeps the 1 px border sharp. The radius is 16.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        p.fillPath(box, Pm::white);
        p.strokePath(box, QPen(Pm::line, 1));
    }
};

// One verb of the list: its infinitive, meaning, sample and best score. Built once per verb;
// render() shows a new state of it.
class VerbCard : public PmCard {
public:
    VerbCard() : PmCard(nullptr, {.padding = {14, 14, 14, 14}, .radius = 20}) {
        setCursor(Qt::PointingHandCursor);
        column()->setSpacing(3);
        inf_ = pmText({}, Pm::display(19, {.weight = 700}), QStringLiteral("verbs.inf"));
        column()->addWidget(inf_);
        en_ = pmText({}, Pm::text(12.5, {.color = Pm::muted}), QStringLiteral("verbs.en"));
        column()->addWidget(en_);
        sample_ = pmText({}, Pm::display(14, {.color = Pm::purple, .weight = 700}), QStringLiteral("verbs.sample"));
        column()->addWidget(sample_);
        best_ = new GmChip({}, {.background = Pm::mint, .ink = Pm::deepGreen, .padding = {9, 4, 9, 4}, .fontSize = 10.5});
        best_->setObjectName(QStringLiteral("verbs.best"));
        auto* l = new QHBoxLayout;
        l->addWidget(best_);
        l->addStretch(1);
        column()->addLayout(l);
        column()->addStretch(1);
    }

    const Json& verb() const { return verb_; }

    // The verb is stored so the card's tap opens the verb as last rendered. The sample is hidden
    // when empty, and the best chip when its score is 0 or lower.
    void render(const Json& v) {
        verb_ = v;
        setObjectName(QStringLiteral("verbs.card.") + str(field(v, "inf")));
        inf_->setText(str(field(v, "inf")));
        en_->setText(str(field(v, "en")));
        const QString s = VerbsScreen::sample(v);
        sample_->setText(s);
        sample_->setVisible(!s.isEmpty());
        const qint64 best = asInt(field(v, "best"));
        best_->setText(QStringLiteral("★ %1").arg(best));
        best_->setVisible(best > 0);
    }

private:
    Json verb_;
    PmText* inf_;
    PmText* en_;
    PmText* sample_;
    GmChip* best_;
};

class Verbs : public QWidget {
public:
    Verbs(std::vector<Json> verbs, std::function<void()> reload) : reload_(std::move(reload)) {
        setObjectName(QStringLiteral("verbs.body"));
        outer_ = new QVBoxLayout(this);
        outer_->setContentsMargins(0, 0, 0, 0);
        // The grid has to exist before renew() fills it.
        buildList();
        renew(std::move(verbs));
    }
    ~Verbs() override {
        // Raising the generation ends a running playAll at its next form.
        ++generation_;
        pmDetach(Voice::I().stop());
    }

    // The list from a new reply, shown as it was left: its cards keep their place, scroll and focus.
    void renew(std::vector<Json> verbs) {
        // The cards are updated first. Any open verb page then closes, and since closeVerb()
        // advances round_, a save still on its way is ignored.
        verbs_ = std::move(verbs);
        renderList();
        if (open_) closeVerb();
    }

protected:
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        // Hidden while the frame loaded again: the card that had the focus takes it back.
        takeFocusBack();
    }

private:
    void stopPlayback() {
        // A playAll loop stops at its next check. Voice::stop() is detached, not awaited.
        ++generation_;
        pmDetach(Voice::I().stop());
    }

    // There are three cases. On the list, the screen asks the navigator to close it. On a result,
    // the frame reloads, and its renew closes the page, so the new best scores show. Otherwise
    // playback stops and the page closes.
    void back() {
        if (!open_) {
            if (auto* nav = Navigator::of(this)) nav->close(this);
            return;
        }
        if (result_) {
            if (reload_) reload_();
            return;
        }
        stopPlayback();
        closeVerb();
    }

    // The verb page goes; the list under it shows again as it was.
    void closeVerb() {
        open_.reset();
        quiz_ = false;
        result_.reset();
        ++round_;  // a completion still on its way is for a quiz that is gone
        pmRetire(page_);
        page_.clear();
        pageBar_ = nullptr;
        formsView_.clear();
        quizView_.clear();
        resultView_.clear();
        // This undoes the refuseBack set in renderPage, so the system's back gesture goes to the
        // navigator again.
        Navigator::allowBack(this);
        list_->show();
        restoreFocus_ = true;
        takeFocusBack();
    }

    // Once the list shows again, the card that had the focus takes it back (the frame may
    // still hide this body while it loads again).
    void takeFocusBack() {
        // The flag stays set while the list is hidden, so the next showEvent tries again.
        if (!restoreFocus_ || !list_->isVisible()) return;
        restoreFocus_ = false;
        if (listFocus_ && listFocus_->isVisible()) listFocus_->setFocus(Qt::OtherFocusReason);
    }

    void openVerb(const Json& v) {
        // The list stays under the verb's page; the card tapped gets the focus back after.
        QWidget* f = QApplication::focusWidget();
        // Only a focus inside the list is remembered, since only that can be given back when the
        // page closes.
        listFocus_ = f && list_->isAncestorOf(f) ? f : nullptr;
        open_ = v;
        quiz_ = false;
        result_.reset();
        renderPage();
    }

    // The list: built once; renderList() places the cards of the verbs, keyed by their ids.
    void buildList() {
        auto* page = new GmScreen(nullptr, {.dark = false});
        page->setObjectName(QStringLiteral("verbs.list"));
        list_ = page;
        count_ = new GmChip({});
        count_->setObjectName(QStringLiteral("verbs.count"));
        page->column()->addWidget(new GmTopBar(QStringLiteral("First verbs"), {.chip = count_}));
        auto* scroll = new FillScroll({}, {.padding = {16, 4, 16, 24}});
        scroll->setObjectName(QStringLiteral("verbs.scroll"));
        QVBoxLayout* col = scroll->column();
        col->setSpacing(10);
        col->addWidget(pmText(QStringLiteral("The verbs you will use in every conversation, in the present. Tap one to hear every form, then test yourself."),
                              Pm::text(13, {.color = Pm::muted, .weight = 600}), QStringLiteral("verbs.intro")));
        auto* cards = new QWidget;
        grid_ = new QGridLayout(cards);
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setHorizontalSpacing(10);
        grid_->setVerticalSpacing(10);
        grid_->setColumnStretch(0, 1);
        grid_->setColumnStretch(1, 1);
        col->addWidget(cards);
        col->addStretch(1);
        page->column()->addWidget(scroll, 1);
        outer_->addWidget(page);
    }

    void renderList() {
        int best = 0;
        for (const Json& v : verbs_)
            if (asInt(field(v, "best")) > 0) ++best;
        count_->setText(QStringLiteral("%1 of %2").arg(best).arg(verbs_.size()));
        // Cards of verbs still listed stay; those of verbs that went go; new verbs get theirs.
        QStringList keys;
        // The key joins id and infinitive, as in "3/être". A verb whose infinitive changes gets a
        // new card.
        for (const Json& v : verbs_) keys << str(field(v, "id")) + QLatin1Char('/') + str(field(v, "inf"));
        QPointer<Verbs> self(this);
        cards_.sync(
            keys,
            [&](qsizetype i) {
                auto* card = new VerbCard;
                QPointer<VerbCard> c(card);
                // The tap reads the card's current verb, not the one it was created with, because
                // render() replaces it on later replies.
                card->setOnTap([self, c] {
                    if (self && c) self->openVerb(c->verb());
                });
                card->render(verbs_[size_t(i)]);
                return card;
            },
            [&](VerbCard* card, qsizetype i) { card->render(verbs_[size_t(i)]); });
        const std::vector<VerbCard*> order = cards_.rows();
        // Card i goes to row i / 2, column i % 2, so card 5 lands at row 2, column 1. Cards
        // already in place are not moved, which avoids a relayout.
        for (size_t i = 0; i < order.size(); ++i) {
            QWidget* at = grid_->itemAtPosition(int(i / 2), int(i % 2)) ? grid_->itemAtPosition(int(i / 2), int(i % 2))->widget() : nullptr;
            if (at == order[i]) continue;
            grid_->removeWidget(order[i]);
            grid_->addWidget(order[i], int(i / 2), int(i % 2));
        }
    }

    // The verb's page: built once per verb opened, its top bar kept; render sets the title
    // and shows the part of the state (the forms, kept while the quiz and the result lie
    // over them; a round's quiz and a result, each new).
    void renderPage() {
        QPointer<Verbs> self(this);
        // The page and its top bar are built once per opened verb. refuseBack sends the system's
        // back gesture to back() while the page exists.
        if (!page_) {
            auto* page = new GmScreen(nullptr, {.dark = false});
            page_ = page;
            // Kept on this body, not on the screen: the list shown alone needs none.
            Navigator::refuseBack(this, [self] {
                if (self) self->back();
            });
            pageBar_ = new GmTopBar({}, {.onBack = [self] {
                                        if (self) self->back();
                                    }});
            page->column()->addWidget(pageBar_);
            outer_->addWidget(page);
        }
        GmScreen* page = page_;
        const QString inf = str(field(*open_, "inf")), en = str(field(*open_, "en"));
        pageBar_->setTitle(result_ ? inf : inf + QStringLiteral(" · ") + en);
        // The forms are built once per opened verb and stay, hidden, under the quiz and the
        // result.
        if (!formsView_) {
            formsView_ = forms();
            page->column()->addWidget(formsView_, 1);
        }
        // The keyboard goes on into the part that shows (from the list's card too): a quiz
        // goes once its round has a result, a result once the round is taken again.
        const PmFocusHandoff handoff(this);
        QWidget* body = formsView_;
        // With a result, the quiz is retired. While a quiz runs, the old result is retired and a
        // new quiz with a new round is made if none exists. On the forms, both are retired, so
        // taking the quiz again always starts fresh.
        if (result_) {
            pmRetire(quizView_);
            quizView_.clear();
            if (!resultView_) {
                resultView_ = resultView();
                page->column()->addWidget(resultView_, 1);
            }
            body = resultView_;
        } else if (quiz_) {
            pmRetire(resultView_);
            resultView_.clear();
            // quizView() sets quizView_ itself, so body can be read from it on the next line.
            if (!quizView_) page->column()->addWidget(quizView(), 1);
            body = quizView_;
        } else {
            pmRetire(quizView_);
            quizView_.clear();
            pmRetire(resultView_);
            resultView_.clear();
        }
        QWidget* const parts[] = {formsView_, quizView_, resultView_};
        for (QWidget* part : parts)
            if (part && part != body) part->hide();
        // The page's object name follows the part it shows.
        page->setObjectName(result_ ? QStringLiteral("verbs.result") : quiz_ ? QStringLiteral("verbs.quizPage") : QStringLiteral("verbs.page"));
        list_->hide();
        body->show();
        page->show();
        // The keyboard focus moves to the first control of the part now shown.
        handoff.settle(PmFocusHandoff::firstControl(body), Qt::TabFocusReason);
    }

    QWidget* forms() {
        // The verb is copied so the buttons' callbacks keep their own copy of it.
        const Json verb = *open_;
        auto* scroll = new FillScroll({}, {.padding = {16, 4, 16, 20}});
        scroll->setObjectName(QStringLiteral("verbs.forms"));
        QVBoxLayout* col = scroll->column();
        col->setSpacing(8);
        QPointer<Verbs> self(this);
        const std::vector<Json> fs = asMaps(field(verb, "forms"));
        for (size_t i = 0; i < fs.size(); ++i) {
            const QString say = sayOf(fs[i]);
            // A tap stops any playback before saying its form, so two voices never overlap.
            col->addWidget(new FormRow(int(i), fs[i], [self, say] {
                if (!self) return;
                self->stopPlayback();
                sayClearLater(say, {.skipEmpty = true});
            }));
        }
        const QString example = str(field(verb, "example"));
        if (!example.isEmpty()) {
            auto* ex = new PmCard(nullptr, {.padding = {16, 14, 16, 14},
                                            .colour = Pm::butter,
                                            .onTap =
                                                [self, example] {
                                                    if (!self) return;
                                                    self->stopPlayback();
                                                    sayClearLater(example, {.skipEmpty = true});
                                                },
                                            .radius = 18});
            ex->setObjectName(QStringLiteral("verbs.example"));
            ex->setCursor(Qt::PointingHandCursor);
            ex->column()->setSpacing(4);
            ex->column()->addWidget(new PmLabel(QStringLiteral("In a sentence · tap to hear"), Pm::brown));
            ex->column()->addWidget(pmText(example, Pm::display(18, {.weight = 700}), QStringLiteral("verbs.exampleText")));
            ex->column()->addWidget(new Meaning({.text = example, .fontSize = 13}, ex));
            col->addSpacing(6);
            col->addWidget(ex);
        }
        col->addSpacing(6);
        auto* all = new PmButton(QStringLiteral("▶ Play all six"),
                                 [self, verb] {
                                     // The coroutine is tied to this body through pmSpawn, and
                                     // playAll itself checks self after each spoken form.
                                     if (self) pmSpawn(self, self->playAll(verb));
                                 },
                                 {.ghost = true});
        all->setObjectName(QStringLiteral("verbs.playAll"));
        col->addWidget(all);
        auto* test = new PmButton(QStringLiteral("Test me 🎯"), [self] {
            if (!self) return;
            self->stopPlayback();
            // Moving to the quiz stops playback first.
            self->quiz_ = true;
            self->renderPage();
        });
        test->setObjectName(QStringLiteral("verbs.test"));
        col->addWidget(test);
        col->addStretch(1);
        return scroll;
    }

    QCoro::Task<void> playAll(Json verb) {
        QPointer<Verbs> self(this);
        // Any later playAll or stopPlayback raises generation_, so this loop ends before its next
        // form.
        const int g = ++generation_;
        for (const Json& f : asMaps(field(verb, "forms"))) {
            if (!self || generation_ != g) co_return;
            const SayClearOptions once{.skipEmpty = true};
            co_await sayClear(sayOf(f), once);
        }
    }

    QWidget* quizView() {
        QPointer<Verbs> self(this);
        // The round is captured in the quiz's callback, so a score from a quiz that closeVerb() or
        // a new round has replaced is ignored.
        const int round = ++round_;
        const Json verb = *open_;
        auto* q = new VerbQuiz(verb, [self, verb, round](int score) {
            if (self) self->save(verb, round, score);
        });
        quizView_ = q;
        return q;
    }

    // A round's score; the quiz asks again when it is not saved.
    void save(const Json& verb, int round, int score) {
        Json body = Json::object();
        body["score"] = score;
        // The learner went back meanwhile: the list stays, and no verb is read again.
        auto current = [this, round] { return round == round_ && open_ && quiz_; };
        pmStart<Json>(
            this, Api::I().post(QStringLiteral("/api/verbs/") + Api::segment(field(verb, "id")) + QStringLiteral("/complete"), body),
            [this, current, score](const Json& reply) {
                if (!current()) return;
                result_ = std::pair<int, qint64>{score, asInt(field(asMap(reply), "xp"))};
                renderPage();
            },
            [this, current](const QString& message) {
                if (!current()) return;
                pmToast(this, message.isEmpty() ? VerbsScreen::kSaveFailed : message, true);
                if (quizView_) quizView_->unsaved();
            });
    }

    QWidget* resultView() {
        // send is false because save() has already posted this score.
        const auto [score, xp] = *result_;
        QPointer<Verbs> self(this);
        GameResultOptions o;
        o.game = QStringLiteral("verbs");
        o.score = score;
        o.send = false;
        o.xp = xp;
        // Clearing the result while quiz_ is set makes renderPage() retire the result and build a
        // new quiz with a new round.
        o.onAgain = [self] {
            if (!self) return;
            self->result_.reset();
            self->quiz_ = true;
            self->renderPage();
        };
        o.rows = {pmText(str(field(*open_, "inf")) + QStringLiteral(" · ") + str(field(*open_, "en")), Pm::text(12.5, {.color = Pm::muted}),
                         QStringLiteral("verbs.resultRow"))};
        return new GameResult(o);
    }

    std::vector<Json> verbs_;
    std::function<void()> reload_;
    QPointer<QWidget> list_;
    GmChip* count_ = nullptr;
    QGridLayout* grid_ = nullptr;
    PmKeyedRows<VerbCard> cards_;  // placed in the grid two by two
    QPointer<QWidget> listFocus_;
    bool restoreFocus_ = false;
    std::optional<Json> open_;
    bool quiz_ = false;
    int round_ = 0;
    std::optional<std::pair<int, qint64>> result_;
    int generation_ = 0;
    QVBoxLayout* outer_;
    QPointer<GmScreen> page_;  // the open verb's page: its top bar and its parts
    GmTopBar* pageBar_ = nullptr;
    QPointer<QWidget> formsView_;
    QPointer<VerbQuiz> quizView_;
    QPointer<QWidget> resultView_;
};

}  // namespace

VerbsScreen::VerbsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("verbsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Back from a result loads the list again: the same body shows the new scores.
    GameFrameOptions options{.title = QStringLiteral("First verbs"), .dark = false, .bare = true};
    // A later reply updates the same body instead of building a new one, so the list keeps its
    // cards, its scroll and its focus.
    options.renew = [](QWidget* body, const Json& data) {
        static_cast<Verbs*>(body)->renew(asMaps(field(data, "verbs")));
        return true;
    };
    frame_ = new GameFrame(
        QStringLiteral("/api/verbs"), options,
        [](QWidget*, const Json& data, std::function<void()> reload) -> QWidget* { return new Verbs(asMaps(field(data, "verbs")), std::move(reload)); }, this);
    layout->addWidget(frame_);
}
