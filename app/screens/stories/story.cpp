#include "app/screens/stories/story.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/activity/result.h"
#include "app/speech/say_clear.h"
#include "app/speech/voice.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/draws.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/flow.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/icon.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/motion.h"
#include "app/ui/navigator.h"
#include "app/ui/retire.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QCoroTimer>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

const QString& StoryScreen::kSaveFailed = GameResult::kSaveFailed;

QString StoryScreen::stripWord(const QString& piece) {
    static const QRegularExpression edgeStart(QStringLiteral("^[«»“”(,\"\\s]+"));
    static const QRegularExpression edgeEnd(QStringLiteral("[«»“”.,!?;:)…\"\\s]+$"));
    QString w = piece;
    w.remove(edgeStart);
    w.remove(edgeEnd);
    return w;
}

namespace {

enum class Step { read, quiz, saving, done };

Pm::TextStyle sentenceStyle() { return Pm::display(19, {.height = 1.5, .weight = 600}); }

// One word of the current sentence: a dotted violet underline and a click cursor.
class Word : public Pressable {
public:
    Word(const QString& w, std::function<void()> onTap) : word_(w) {
        setObjectName(QStringLiteral("story.word"));
        setAccessibleName(w);
        setCursor(Qt::PointingHandCursor);
        setOnTap(std::move(onTap));
    }
    QString word() const { return word_; }
    QSize sizeHint() const override {
        const QFontMetricsF m(sentenceStyle().font());
        return {int(std::ceil(m.horizontalAdvance(word_))) + 1, int(std::ceil(sentenceStyle().lineHeight()))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont f = sentenceStyle().font();
        const QFontMetricsF m(f);
        p.setFont(f);
        p.setPen(Pm::ink);
        const qreal base = (height() - m.height()) / 2 + m.ascent();
        p.drawText(QPointF(0, base), word_);
        QPen dots(Pm::purple, 1.5, Qt::DotLine);
        p.setPen(dots);
        p.drawLine(QPointF(0, base + 3), QPointF(m.horizontalAdvance(word_), base + 3));
    }

private:
    QString word_;
};

// A sentence's block: butter while it is the current one. The blocks are built anew at
// each change, so a block that becomes (or stops being) current fades its background in
// (or out) over 200 ms from what the last build showed.
class Block : public Pressable {
public:
    Block(bool current, bool wasCurrent) : current_(current) {
        setProperty("current", current);
        if (current != wasCurrent) {
            clock_ = new PmClock(this, kLookMs);
            connect(clock_, &PmClock::ticked, this, [this] { update(); });
            connect(clock_, &PmClock::finished, this, [this] {
                clock_->deleteLater();
                clock_ = nullptr;
                update();
            });
            clock_->forward();
        }
    }
    static constexpr int kLookMs = 200;
    // How much of the butter shows now, 0 to 1.
    qreal butter() const {
        if (!clock_) return current_ ? 1.0 : 0.0;
        const qreal v = ease::outCubic(clock_->value());
        return current_ ? v : 1.0 - v;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const qreal b = butter();
        if (b <= 0) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 14, 14);
        p.setOpacity(b);
        p.fillPath(box, Pm::butter);
    }

private:
    bool current_;
    PmClock* clock_ = nullptr;
};

class Story : public QWidget {
public:
    Story(const Json& data, QString openedId) : data_(data) {
        setObjectName(QStringLiteral("story.body"));
        s_ = asMaps(field(data_, "sentences"));
        qs_ = asMaps(field(data_, "questions"));
        const QString own = str(field(data_, "id"));
        id_ = own.isEmpty() ? openedId : own;
        emoji_ = str(field(data_, "emoji"));
        titleFr_ = str(field(data_, "title_fr"));
        titleEn_ = str(field(data_, "title_en"));
        level_ = str(field(data_, "level"));
        outer_ = new QVBoxLayout(this);
        outer_->setContentsMargins(0, 0, 0, 0);
        buildFrame();
        showStep();
    }
    ~Story() override {
        ++generation_;
        pmDetach(Voice::I().stop());
    }

    // Test hooks through properties would be clumsy; these are read by the screen tests via findChild.
    int current() const { return current_; }

private:
    int N() const { return int(qs_.size()); }
    int S() const { return int(s_.size()); }

    // Kept on this body, not on the screen: a body replaced by a reload takes its refusal with it.
    void guardBack() {
        if (step_ == Step::quiz || step_ == Step::saving) {
            QPointer<Story> self(this);
            Navigator::refuseBack(this, [self] {
                if (self) self->back();
            });
        } else {
            Navigator::allowBack(this);
        }
    }

    void back() {
        if (step_ == Step::saving) return;
        if (step_ == Step::quiz) {
            step_ = Step::read;
            question_ = 0;
            right_ = 0;
            pending_.reset();
            showStep();
            return;
        }
        if (auto* nav = Navigator::of(this)) nav->close(this);
    }

    void buildFrame() {
        page_ = new GmScreen(nullptr, {.dark = false});
        page_->setObjectName(QStringLiteral("story.page"));
        auto* chip = new GmChip(level_);
        chip->setObjectName(QStringLiteral("story.level"));
        QPointer<Story> self(this);
        bar_ = new GmTopBar(emoji_ + QLatin1Char(' ') + titleFr_, {.chip = chip, .onBack = [self] {
                                                                       if (self) self->back();
                                                                   }});
        page_->column()->addWidget(bar_);
        stepHolder_ = new QVBoxLayout;
        stepHolder_->setContentsMargins(0, 0, 0, 0);
        page_->column()->addLayout(stepHolder_, 1);
        outer_->addWidget(page_);
    }

    void showStep() {
        guardBack();
        if (step_ == Step::done) {
            pmRetire(page_);
            showResult();
            return;
        }
        if (step_ == Step::read) {
            pmRetire(quizPage_);
            quizPage_.clear();
        }
        pmRetire(readPage_);
        pmRetire(spinner_);
        readPage_.clear();
        spinner_.clear();
        switch (step_) {
        case Step::read:
            buildRead();
            break;
        case Step::quiz:
            if (quizPage_) quizPage_->show();
            else buildQuiz();
            break;
        case Step::saving: {
            if (quizPage_) quizPage_->hide();
            auto* sp = new GmSpinner(GmSpinnerOptions{});
            sp->setObjectName(QStringLiteral("story.saving"));
            spinner_ = sp;
            stepHolder_->addWidget(sp);
            sp->show();
            break;
        }
        case Step::done:
            break;
        }
    }

    // ---- reading ----

    void buildRead() {
        auto* pageW = new QWidget;
        pageW->setObjectName(QStringLiteral("story.read"));
        auto* col = new QVBoxLayout(pageW);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto* chips = new QHBoxLayout;
        chips->setContentsMargins(16, 0, 16, 8);
        chips->setSpacing(8);
        QPointer<Story> self(this);
        playChip_ = new GmChip(QString(), {.background = Pm::purple, .ink = Pm::white, .onTap = [self] {
                                               if (self) self->playTap();
                                           }});
        playChip_->setObjectName(QStringLiteral("story.play"));
        meaningsChip_ = new GmChip(QString(), {.onTap = [self] {
                                       if (!self) return;
                                       self->showMeanings_ = !self->showMeanings_;
                                       self->refreshRead();
                                   }});
        meaningsChip_->setObjectName(QStringLiteral("story.meanings"));
        chips->addWidget(playChip_);
        chips->addWidget(meaningsChip_);
        chips->addStretch(1);
        col->addLayout(chips);
        scroll_ = new FillScroll({}, {.padding = {16, 4, 16, 12}});
        scroll_->setObjectName(QStringLiteral("story.scroll"));
        auto* paper = new GmPaper;
        paper->setObjectName(QStringLiteral("story.paper"));
        paperColumn_ = paper->column();
        scroll_->column()->addWidget(paper);
        scroll_->column()->addSpacing(10);
        scroll_->column()->addWidget(pmText(QStringLiteral("Tap a sentence to hear it. Then tap any word in it for its meaning."), Pm::text(12.5, {.color = Pm::muted}),
                                            QStringLiteral("story.hint"), Qt::AlignHCenter));
        scroll_->column()->addStretch(1);
        col->addWidget(scroll_, 1);
        auto* bottom = new QWidget;
        bottomColumn_ = new QVBoxLayout(bottom);
        bottomColumn_->setContentsMargins(16, 6, 16, 16);
        bottomColumn_->setSpacing(10);
        auto* ask = new PmButton(QStringLiteral("I have read it. Ask me 🎯"), [self] {
            if (self) self->toQuiz();
        });
        ask->setObjectName(QStringLiteral("story.ask"));
        bottomColumn_->addWidget(ask);
        col->addWidget(bottom);
        readPage_ = pageW;
        stepHolder_->addWidget(pageW);
        pageW->show();
        refreshRead();
    }

    void refreshRead() {
        if (!readPage_ || step_ != Step::read) return;
        playChip_->setText(playing_ ? QStringLiteral("■ Stop") : (current_ > 0 && current_ < S() - 1) ? QStringLiteral("▶ Continue") : QStringLiteral("▶ Read it to me"));
        meaningsChip_->setText(showMeanings_ ? QStringLiteral("Hide meanings") : QStringLiteral("Show meanings"));
        if (showMeanings_) meaningsChip_->setColours(Pm::amber, Pm::ink);
        else meaningsChip_->setColours(Pm::lilac, Pm::purple);
        // The word handlers of the last build go first, so they never pile up.
        for (QWidget* b : blocks_) pmRetire(b);
        blocks_.clear();
        karaoke_.clear();
        for (int i = 0; i < S(); ++i) {
            QWidget* b = sentence(i);
            blocks_ << b;
            paperColumn_->addWidget(b);
            b->show();
        }
        shownCurrent_ = current_;
        refreshCard();
    }

    QWidget* sentence(int i) {
        const Json& sen = s_[size_t(i)];
        const QString fr = str(field(sen, "fr")), meaning = str(field(sen, "meaning"));
        const bool current = i == current_;
        auto* block = new Block(current, i == shownCurrent_);
        block->setObjectName(QStringLiteral("story.sentence.%1").arg(i));
        auto* col = new QVBoxLayout(block);
        col->setContentsMargins(10, 6, 10, 6);
        col->setSpacing(2);
        QPointer<Story> self(this);
        if (current && playing_) {
            auto* k = new Karaoke(fr, progress_, {.style = sentenceStyle(), .dim = Pm::alpha(Pm::ink, 0.35), .current = Pm::coral});
            k->setObjectName(QStringLiteral("story.karaoke"));
            karaoke_ = k;
            col->addWidget(k);
        } else if (current) {
            QList<QWidget*> words;
            for (const QString& piece : fr.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                words << new Word(piece, [self, piece] {
                    if (self) self->lookUp(piece);
                });
            auto* flow = new PmFlow(words, {.gap = int(QFontMetricsF(sentenceStyle().font()).horizontalAdvance(QLatin1Char(' '))), .lineGap = 0});
            flow->setObjectName(QStringLiteral("story.words"));
            col->addWidget(flow);
        } else {
            col->addWidget(pmText(fr, sentenceStyle(), QStringLiteral("story.text")));
            block->setCursor(Qt::PointingHandCursor);
            block->setOnTap([self, i] {
                if (!self) return;
                self->stop();
                pmStart(self, self->playFrom(i, false));
            });
        }
        if (!meaning.isEmpty() && (showMeanings_ || current)) col->addWidget(pmText(meaning, Pm::text(12.5, {.color = Pm::muted}), QStringLiteral("story.meaning")));
        return block;
    }

    void playTap() {
        if (playing_) {
            stop();
            return;
        }
        const int from = current_ >= 0 && current_ < S() - 1 ? current_ : 0;
        pmStart(this, playFrom(from, true));
    }

    void stop() {
        ++generation_;
        pmDetach(Voice::I().stop());
        playing_ = false;
        progress_ = 1.0;
        refreshRead();
    }

    QCoro::Task<void> playFrom(int start, bool continuous) {
        QPointer<Story> self(this);
        const int g = ++generation_;
        playing_ = true;
        for (int i = start;; ++i) {
            if (i >= S()) break;
            if (!self || generation_ != g) co_return;
            current_ = i;
            progress_ = 0;
            refreshRead();
            QTimer::singleShot(0, this, [self, g, i] {
                if (self && self->generation_ == g) self->scrollTo(i);
            });
            const Json sen = s_[size_t(i)];
            Voice::SpeakOptions o;
            // A sentence "audio" that is not a text counts as none.
            o.audioPath = field(sen, "audio").is_string() ? qs(field(sen, "audio").get<std::string>()) : QString();
            o.onProgress = [self, g](double v) {
                if (!self || self->generation_ != g) return;
                self->progress_ = v;
                if (self->karaoke_) self->karaoke_->setProgress(v);
            };
            co_await Voice::I().speak(str(field(sen, "fr")), o);
            if (!self || generation_ != g) co_return;
            if (!continuous) break;
            co_await QCoro::sleepFor(std::chrono::milliseconds(StoryScreen::kPauseMs));
        }
        if (!self || generation_ != g) co_return;
        playing_ = false;
        progress_ = 1.0;
        refreshRead();
    }

    void scrollTo(int i) {
        if (!scroll_ || i >= blocks_.size()) return;
        QWidget* b = blocks_[i];
        QScrollBar* bar = scroll_->verticalScrollBar();
        const int top = b->mapTo(scroll_->widget(), QPoint(0, 0)).y();
        const int target = qBound(bar->minimum(), int(top - 0.4 * (scroll_->viewport()->height() - b->height())), bar->maximum());
        auto* glide = new QVariantAnimation(scroll_);
        glide->setStartValue(bar->value());
        glide->setEndValue(target);
        glide->setDuration(350);
        glide->setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(glide, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
        glide->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // ---- words ----

    void lookUp(const QString& piece) {
        const QString word = StoryScreen::stripWord(piece);
        if (word.isEmpty()) return;
        looked_ = {word, QStringLiteral("…")};
        refreshCard();
        fetchMeaning(word);
    }

    void fetchMeaning(const QString& word) {
        Json body = Json::object();
        body["texts"] = Json::array({ss(word)});
        // Only the word still looked up takes its meaning; a failure is its meaning's place.
        auto show = [this, word](const QString& meaning) {
            if (!looked_ || looked_->first != word) return;
            looked_->second = meaning;
            refreshCard();
        };
        pmStart<Json>(
            this, Api::I().post(QStringLiteral("/api/meaning"), body),
            [show](const Json& reply) {
                const QStringList list = asStrings(field(asMap(reply), "meanings"));
                show(!list.isEmpty() && !list.first().isEmpty() ? list.first() : QStringLiteral("?"));
            },
            show);
    }

    void refreshCard() {
        if (!bottomColumn_) return;
        const std::optional<QString> shownWord = card_ ? std::optional<QString>(card_->property("word").toString()) : std::nullopt;
        if (!looked_) {
            pmRetire(card_);
            card_.clear();
            return;
        }
        if (card_ && shownWord == looked_->first) {
            if (auto* m = card_->findChild<PmText*>(QStringLiteral("story.cardMeaning"))) m->setText(QStringLiteral(" · ") + looked_->second);
            return;
        }
        pmRetire(card_);
        auto* box = new DarkBox();
        box->setObjectName(QStringLiteral("story.card"));
        box->setProperty("word", looked_->first);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(16, 12, 10, 12);
        row->setSpacing(6);
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        auto* w = pmText(looked_->first, Pm::display(18, {.color = Pm::white, .weight = 700}), QStringLiteral("story.cardWord"));
        w->setWrap(false);
        line->addWidget(w);
        line->addWidget(pmText(QStringLiteral(" · ") + looked_->second, Pm::text(14, {.color = Pm::alpha(Pm::white, 0.85)}), QStringLiteral("story.cardMeaning")), 1);
        row->addLayout(line, 1);
        const QString word = looked_->first;
        QPointer<Story> self(this);
        auto* listen = new GmIconButton(new PmIcon(PmIcon::Kind::speaker, Pm::white, 18),
                                        {.onTap = [word] { sayClearLater(word); }, .dark = true, .label = QStringLiteral("Listen")});
        listen->setObjectName(QStringLiteral("story.cardListen"));
        listen->setToolTip(QStringLiteral("Listen"));
        auto* close = new GmIconButton(new PmIcon(PmIcon::Kind::close, Pm::white, 16), {.onTap =
                                                                                            [self] {
                                                                                                if (!self) return;
                                                                                                self->looked_.reset();
                                                                                                self->refreshCard();
                                                                                            },
                                                                                        .dark = true,
                                                                                        .label = QStringLiteral("Close")});
        close->setObjectName(QStringLiteral("story.cardClose"));
        close->setToolTip(QStringLiteral("Close"));
        row->addWidget(listen, 0, Qt::AlignVCenter);
        row->addWidget(close, 0, Qt::AlignVCenter);
        auto* pop = new Pop(box, 0);
        card_ = pop;
        pop->setProperty("word", looked_->first);
        bottomColumn_->insertWidget(0, pop);
        pop->show();
    }

    // A dark rounded box.
    class DarkBox : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath box;
            box.addRoundedRect(QRectF(rect()), 18, 18);
            p.fillPath(box, Pm::night);
        }
    };

    // ---- quiz ----

    void toQuiz() {
        if (step_ != Step::read) return;
        ++generation_;
        pmDetach(Voice::I().stop());
        playing_ = false;
        progress_ = 1.0;
        looked_.reset();
        card_.clear();
        step_ = Step::quiz;
        question_ = 0;
        right_ = 0;
        showStep();
    }

    void buildQuiz() {
        pmRetire(quizPage_);
        auto* pageW = new QWidget;
        pageW->setObjectName(QStringLiteral("story.quiz"));
        auto* col = new QVBoxLayout(pageW);
        col->setContentsMargins(0, 0, 0, 0);
        if (N() == 0) {
            col->addWidget(new GmNote(QStringLiteral("This story has no questions yet.")));
        } else {
            auto* scroll = new FillScroll({}, {.padding = {16, 8, 16, 16}});
            auto* label = new PmLabel(QStringLiteral("Question %1 of %2").arg(question_ + 1).arg(N()));
            label->setObjectName(QStringLiteral("story.questionLabel"));
            scroll->column()->addWidget(label);
            scroll->column()->addSpacing(10);
            const Json& q = qs_[size_t(question_)];
            const int at = question_;
            QPointer<Story> self(this);
            auto* quiz = new Quiz({
                .question = str(field(q, "q")),
                .options = asStrings(field(q, "options")),
                .answer = int(asInt(field(q, "a"), -1)),
                .onDone =
                    [self, at](bool right) {
                        if (self) self->answer(at, right);
                    },
                .nextLabel = question_ + 1 < N() ? QStringLiteral("Next") : QStringLiteral("See my score"),
                .french = true,
            });
            quiz->setObjectName(QStringLiteral("story.quiz.%1").arg(at));
            scroll->column()->addWidget(new Pop(quiz, 0));
            scroll->column()->addStretch(1);
            col->addWidget(scroll);
        }
        quizPage_ = pageW;
        stepHolder_->addWidget(pageW);
        pageW->show();
    }

    void answer(int at, bool right) {
        if (step_ != Step::quiz || at != question_) return;  // the button tapped again
        if (question_ + 1 < N()) {
            if (right) ++right_;
            ++question_;
            buildQuiz();
            return;
        }
        // The last answer counts once, even when its score is sent again after a failure.
        if (!pending_) {
            if (right) ++right_;
            pending_ = right_;
        }
        step_ = Step::saving;
        showStep();
        complete(pmPercent(*pending_, N()));
    }

    void complete(int score) {
        Json body = Json::object();
        body["score"] = score;
        pmStart<Json>(
            this, Api::I().post(QStringLiteral("/api/stories/") + Api::segment(id_) + QStringLiteral("/complete"), body),
            [this](const Json& reply) {
                if (step_ != Step::saving) return;
                xp_ = asInt(field(asMap(reply), "xp"));
                step_ = Step::done;
                showStep();
            },
            [this](const QString& message) {
                if (step_ != Step::saving) return;
                step_ = Step::quiz;
                showStep();
                pmToast(this, message.isEmpty() ? StoryScreen::kSaveFailed : message, true);
            });
    }

    void showResult() {
        auto* page = new GmScreen(nullptr, {.dark = false});
        page->setObjectName(QStringLiteral("story.resultPage"));
        page->column()->addWidget(new GmTopBar(titleFr_));
        const int count = pending_.value_or(right_);
        QList<QWidget*> rows;
        rows << pmText(titleEn_, Pm::text(12.5, {.color = Pm::muted}), QStringLiteral("story.resultTitle"));
        auto* r = new ResultRow(QStringLiteral("✅  Right answers"), {.value = QStringLiteral("%1 of %2").arg(count).arg(N())});
        r->setObjectName(QStringLiteral("story.rightRow"));
        rows << r;
        GameResultOptions o;
        o.game = QStringLiteral("story");
        o.score = N() ? double(count) / N() * 100.0 : 0;
        o.emoji = emoji_.isEmpty() ? QStringLiteral("📖") : emoji_;
        o.send = false;
        o.xp = xp_;
        o.rows = rows;
        page->column()->addWidget(new GameResult(o), 1);
        outer_->addWidget(page);
        page->show();
    }

    Json data_;
    std::vector<Json> s_, qs_;
    QString id_, emoji_, titleFr_, titleEn_, level_;
    int current_ = -1;
    int shownCurrent_ = -1;  // the current sentence of the blocks on screen
    double progress_ = 1.0;
    bool playing_ = false;
    bool showMeanings_ = false;
    std::optional<std::pair<QString, QString>> looked_;
    Step step_ = Step::read;
    int question_ = 0;
    int right_ = 0;
    std::optional<int> pending_;
    qint64 xp_ = 0;
    int generation_ = 0;

    QVBoxLayout* outer_;
    QPointer<GmScreen> page_;
    GmTopBar* bar_ = nullptr;
    QVBoxLayout* stepHolder_ = nullptr;
    QPointer<QWidget> readPage_, quizPage_, spinner_;
    QPointer<FillScroll> scroll_;
    GmChip* playChip_ = nullptr;
    GmChip* meaningsChip_ = nullptr;
    QVBoxLayout* paperColumn_ = nullptr;
    QVBoxLayout* bottomColumn_ = nullptr;
    QList<QPointer<QWidget>> blocks_;
    QPointer<Karaoke> karaoke_;
    QPointer<QWidget> card_;
};

}  // namespace

StoryScreen::StoryScreen(QString id, QWidget* parent) : QWidget(parent), id_(std::move(id)) {
    setObjectName(QStringLiteral("storyScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString opened = id_;
    frame_ = new GameFrame(
        QStringLiteral("/api/stories/") + Api::segment(id_),
        {.title = QStringLiteral("Town stories"), .dark = false, .bare = true, .loading = QStringLiteral("Getting the story ready…")},
        [opened](QWidget*, const Json& data, std::function<void()>) -> QWidget* { return new Story(data, opened); }, this);
    layout->addWidget(frame_);
}
