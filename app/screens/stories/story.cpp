/*
 * Shows one story and its quiz: StoryScreen's GameFrame loads /api/stories/<id>, and the reply
 * builds a Story body. Story moves through the read, quiz, saving and done steps in step_; each
 * change of step calls showStep(), which swaps the page under the top bar and moves the keyboard
 * focus. While reading, each sentence is a Block. playFrom() speaks sentences in turn, and a
 * generation_ counter ends any playback that a newer action has replaced. Tapping a word looks up
 * its meaning through /api/meaning. After the last answer, the score is posted to …/complete, and
 * the reply's xp goes to a GameResult page.
 */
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
#include "app/ui/kit/focus_handoff.h"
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

using namespace kit;

// It is a reference, so the story screen shows the same text as GameResult.
const QString& StoryScreen::kSaveFailed = GameResult::kSaveFailed;

// Trims opening quotes, brackets, commas and spaces from the start, and closing punctuation,
// quotes and spaces from the end; marks inside the word stay. For example, «Bonjour, becomes
// Bonjour and l'école. becomes l'école. A piece made only of punctuation becomes empty.
QString StoryScreen::stripWord(const QString& piece) {
    // The static patterns are built on the first call and reused after that.
    static const QRegularExpression edgeStart(QStringLiteral("^[«»“”(,\"\\s]+"));
    static const QRegularExpression edgeEnd(QStringLiteral("[«»“”.,!?;:)…\"\\s]+$"));
    QString w = piece;
    w.remove(edgeStart);
    w.remove(edgeEnd);
    return w;
}

namespace {

enum class Step { read, quiz, saving, done };

// The sentence text, the karaoke and the tappable words all use this one style, so their glyphs
// land in the same places.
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
    // The word's advance plus one pixel, so rounding does not clip its last glyph, by one line of
    // the sentence style.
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
        // The baseline centres the font's height in the widget: the top gap plus the ascent.
        const qreal base = (height() - m.height()) / 2 + m.ascent();
        p.drawText(QPointF(0, base), word_);
        QPen dots(Pm::purple, 1.5, Qt::DotLine);
        p.setPen(dots);
        // The dotted underline runs 3 px under the baseline across the word's width.
        p.drawLine(QPointF(0, base + 3), QPointF(m.horizontalAdvance(word_), base + 3));
    }

private:
    QString word_;
};

// The words of the current sentence, each where the sentence's own text puts it: the lines
// break where they break in the text (laid out in the same width), so a sentence that
// becomes current keeps its lines and its height.
class SentenceWords : public QWidget {
public:
    // Each piece gets one Word, whose tap passes that piece, punctuation included, to onTap.
    SentenceWords(const PmText* text, const std::function<void(const QString&)>& onTap) : text_(text) {
        setObjectName(QStringLiteral("story.words"));
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
        p.setHeightForWidth(true);
        setSizePolicy(p);
        for (const QString& piece : pieces(text_->text())) {
            auto* w = new Word(piece, [onTap, piece] { onTap(piece); });
            w->setParent(this);
            words_ << w;
        }
    }
    // The pieces between spaces (any kind of space, the unbreakable ones included).
    static QStringList pieces(const QString& line) {
        QStringList out;
        qsizetype at = 0;
        while (at < line.size()) {
            while (at < line.size() && line[at].isSpace()) ++at;
            qsizetype end = at;
            while (end < line.size() && !line[end].isSpace()) ++end;
            // Trailing spaces leave an empty run, which is skipped.
            if (end > at) out << line.mid(at, end - at);
            at = end;
        }
        return out;
    }
    bool hasHeightForWidth() const override { return true; }
    // All sizes come from the hidden PmText, so the words take exactly the room of the text they
    // replace.
    int heightForWidth(int w) const override { return text_->heightForWidth(w); }
    QSize sizeHint() const override { return text_->sizeHint(); }
    QSize minimumSizeHint() const override { return text_->minimumSizeHint(); }

protected:
    // Walks the text's lines at this width. Each non-space run is given to the next Word in order:
    // x is the advance of the line up to the run, and y is the row times the line height. With a
    // line height of 28.5, row 1 sits at round(28.5) = 29. Words are matched to runs by order
    // alone, so the runs must be the same pieces that pieces() split out.
    void resizeEvent(QResizeEvent*) override {
        const Pm::TextStyle style = sentenceStyle();
        const QFontMetricsF m(style.font());
        const qreal lh = style.lineHeight();
        qsizetype k = 0;
        const auto lines = text_->lines(width());
        for (qsizetype row = 0; row < lines.size(); ++row) {
            const QString& line = lines[row].text;
            qsizetype at = 0;
            while (at < line.size() && k < words_.size()) {
                while (at < line.size() && line[at].isSpace()) ++at;
                qsizetype end = at;
                while (end < line.size() && !line[end].isSpace()) ++end;
                // A line that ends in spaces has no further run, so the loop moves to the next
                // line.
                if (end == at) break;
                const qreal x = m.horizontalAdvance(line.left(at));
                const qreal w = m.horizontalAdvance(line.mid(at, end - at));
                // The width uses the same "+1" as Word::sizeHint.
                words_[k++]->setGeometry(int(std::round(x)), int(std::round(row * lh)), int(std::ceil(w)) + 1, int(std::ceil(lh)));
                at = end;
            }
        }
    }

private:
    const PmText* text_;
    QList<Word*> words_;
};

// A sentence's block, built once: its text, the same words to look up while it is the
// current one (lit word by word while it is read), and its meaning. The block is butter
// while current; becoming (or no longer being) current fades the butter in (or out) over
// 200 ms.
class Block : public Pressable {
public:
    // While the block is not current, a tap on it runs onRead, which plays this sentence. Taps on
    // words go to onWord.
    Block(const QString& fr, const QString& meaning, std::function<void()> onRead, std::function<void(const QString&)> onWord)
        : fr_(fr), onRead_(std::move(onRead)), onWord_(std::move(onWord)) {
        setProperty("current", false);
        col_ = new QVBoxLayout(this);
        col_->setContentsMargins(10, 6, 10, 6);
        col_->setSpacing(2);
        text_ = pmText(fr, sentenceStyle(), QStringLiteral("story.text"));
        col_->addWidget(text_);
        meaningText_ = meaning;
        setOnTap(onRead_);
    }
    static constexpr int kLookMs = 200;
    // How much of the butter shows now, 0 to 1.
    qreal butter() const {
        if (!clock_) return current_ ? 1.0 : 0.0;
        const qreal v = ease::outCubic(clock_->value());
        return current_ ? v : 1.0 - v;
    }
    Karaoke* karaoke() const { return karaoke_; }

    void render(bool current, bool playing, qreal progress, bool showMeaning) {
        // Only a change of current restarts the fade and re-routes the taps; repeated renders with
        // the same state leave them alone.
        if (current != current_) {
            current_ = current;
            setProperty("current", current);
            fade();
            // The current sentence's taps go to its words.
            setOnTap(current ? std::function<void()>() : onRead_);
        }
        // A current block is either playing (lit) or not (looking), so exactly one of the karaoke
        // and the words stands in for the hidden text.
        const bool lit = current && playing;
        if (lit && !karaoke_) {
            // The karaoke starts at the progress given. playFrom then moves it forward through
            // Story's karaoke_ pointer.
            auto* k = new Karaoke(fr_, progress, {.style = sentenceStyle(), .dim = Pm::alpha(Pm::ink, 0.35), .current = Pm::coral});
            k->setObjectName(QStringLiteral("story.karaoke"));
            karaoke_ = k;
            col_->insertWidget(0, k);
        } else if (!lit && karaoke_) {
            // The pointer is cleared so that a later lit render builds a fresh karaoke.
            pmRetire(karaoke_);
            karaoke_.clear();
        }
        // The words are new each time the sentence becomes current to be looked up.
        const bool looking = current && !playing;
        if (looking && !words_) {
            words_ = new SentenceWords(text_, onWord_);
            col_->insertWidget(1, words_);
        } else if (!looking && words_) {
            pmRetire(words_);
            words_.clear();
        }
        if (karaoke_) karaoke_->show();
        if (words_) words_->show();
        text_->setVisible(!current);
        // The meaning is made the first time it shows, and kept.
        const bool meaningShown = !meaningText_.isEmpty() && (showMeaning || current);
        if (meaningShown && !meaning_) {
            meaning_ = pmText(meaningText_, Pm::text(12.5, {.color = Pm::muted}), QStringLiteral("story.meaning"));
            col_->addWidget(meaning_);
        }
        if (meaning_) meaning_->setVisible(meaningShown);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const qreal b = butter();
        // A block that is not current and not fading paints nothing.
        if (b <= 0) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 14, 14);
        p.setOpacity(b);
        p.fillPath(box, Pm::butter);
    }

private:
    // Each change replaces any running fade, so the new direction starts again from 0. The "mine"
    // check lets only the latest clock clear clock_ when it finishes; a replaced clock's late
    // finish is ignored.
    void fade() {
        if (clock_) clock_->deleteLater();
        clock_ = new PmClock(this, kLookMs);
        connect(clock_, &PmClock::ticked, this, [this] { update(); });
        PmClock* mine = clock_;
        connect(clock_, &PmClock::finished, this, [this, mine] {
            if (clock_ != mine) return;
            clock_->deleteLater();
            clock_ = nullptr;
            update();
        });
        clock_->forward();
    }

    QString fr_;
    std::function<void()> onRead_;
    std::function<void(const QString&)> onWord_;
    bool current_ = false;
    PmClock* clock_ = nullptr;
    QVBoxLayout* col_;
    PmText* text_;
    QString meaningText_;
    PmText* meaning_ = nullptr;
    QPointer<Karaoke> karaoke_;
    QPointer<SentenceWords> words_;
};

class Story : public QWidget {
public:
    // openedId is the id the screen was opened with. It is used when the reply carries no "id" of
    // its own.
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
    // Stops the voice and ends the playback token, so the speech does not outlive the body.
    ~Story() override {
        ++generation_;
        pmDetach(Voice::I().stop());
    }

    // Test hooks through properties would be clumsy; these are read by the screen tests via findChild.
    int current() const { return current_; }

private:
    // N is the number of questions; S is the number of sentences.
    int N() const { return int(qs_.size()); }
    int S() const { return int(s_.size()); }

    // Kept on this body, not on the screen: a body replaced by a reload takes its refusal with it.
    void guardBack() {
        // During the quiz and while saving, the navigator's back goes to back() instead of closing
        // the screen.
        if (step_ == Step::quiz || step_ == Step::saving) {
            QPointer<Story> self(this);
            Navigator::refuseBack(this, [self] {
                if (self) self->back();
            });
        } else {
            Navigator::allowBack(this);
        }
    }

    // While saving, back does nothing. From the quiz, it returns to reading and drops the answers
    // and any pending score. From reading, it closes the screen.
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
        // stepHolder_ holds the page of the current step under the top bar.
        stepHolder_ = new QVBoxLayout;
        stepHolder_->setContentsMargins(0, 0, 0, 0);
        page_->column()->addLayout(stepHolder_, 1);
        outer_->addWidget(page_);
    }

    // The done step replaces the whole page, top bar included, with the result page.
    void showStep() {
        guardBack();
        // The control the learner was on goes with its step: the keyboard goes on to the
        // step that replaces it, or to the page's back arrow while nothing can be pressed.
        const PmFocusHandoff handoff(this);
        if (step_ == Step::done) {
            pmRetire(page_);
            handoff.settle(PmFocusHandoff::firstControl(showResult()), Qt::TabFocusReason);
            return;
        }
        // The quiz page is dropped only when going back to reading. Saving just hides it, so a
        // failed save can show it again with the last question still answered.
        if (step_ == Step::read) {
            pmRetire(quizPage_);
            quizPage_.clear();
        }
        // The read page is rebuilt each time reading starts. buildRead() clears blocks_, so the
        // new page gets new blocks.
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
        // Focus goes to the first control of the new page. When there is none, such as on the
        // spinner, it goes to the page's back arrow.
        QWidget* shown = step_ == Step::read ? readPage_.data() : step_ == Step::quiz ? quizPage_.data() : nullptr;
        QWidget* next = shown ? PmFocusHandoff::firstControl(shown) : nullptr;
        handoff.settle(next ? next : PmFocusHandoff::firstControl(page_), Qt::TabFocusReason);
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
                                       // Toggles the meanings of every sentence at once and
                                       // redraws the chip and the blocks.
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
        // The old blocks went with the retired page, so refreshRead() must build new ones.
        blocks_.clear();
        stepHolder_->addWidget(pageW);
        pageW->show();
        refreshRead();
    }

    void refreshRead() {
        if (!readPage_ || step_ != Step::read) return;
        // With S = 5: current 2 shows "Continue", while current 4 (the last), 0 or -1 shows "Read
        // it to me". playTap() starts from the same place: current_ in the first two cases and 0
        // otherwise.
        playChip_->setText(playing_ ? QStringLiteral("■ Stop") : (current_ > 0 && current_ < S() - 1) ? QStringLiteral("▶ Continue") : QStringLiteral("▶ Read it to me"));
        meaningsChip_->setText(showMeanings_ ? QStringLiteral("Hide meanings") : QStringLiteral("Show meanings"));
        if (showMeanings_) meaningsChip_->setColours(Pm::amber, Pm::ink);
        else meaningsChip_->setColours(Pm::lilac, Pm::purple);
        // The blocks stay; each shows whether it is the current sentence, read or not. A
        // word that had the focus goes with its sentence's words: its block takes it.
        const PmFocusHandoff handoff(paperColumn_->parentWidget());
        // Blocks are built only once per read page; later refreshes only re-render them.
        if (blocks_.isEmpty())
            for (int i = 0; i < S(); ++i) {
                QWidget* b = sentence(i);
                blocks_ << b;
                paperColumn_->addWidget(b);
            }
        // karaoke_ points only at the current block's karaoke, which exists only while playing.
        karaoke_.clear();
        for (int i = 0; i < blocks_.size(); ++i) {
            auto* block = static_cast<Block*>(blocks_[i].data());
            block->render(i == current_, playing_, progress_, showMeanings_);
            if (i == current_ && block->karaoke()) karaoke_ = block->karaoke();
        }
        // When current_ is -1, nothing is named for the focus to go to.
        handoff.settle(current_ >= 0 && current_ < blocks_.size() ? blocks_[current_].data() : nullptr);
        refreshCard();
    }

    QWidget* sentence(int i) {
        const Json& sen = s_[size_t(i)];
        QPointer<Story> self(this);
        auto* block = new Block(
            str(field(sen, "fr")), str(field(sen, "meaning")),
            [self, i] {
                if (!self) return;
                self->stop();
                pmSpawn(self, self->playFrom(i, false));
            },
            [self](const QString& piece) {
                if (self) self->lookUp(piece);
            });
        block->setObjectName(QStringLiteral("story.sentence.%1").arg(i));
        return block;
    }

    void playTap() {
        if (playing_) {
            stop();
            return;
        }
        // For example, current_ 2 of 5 continues from sentence 2, while the last sentence or -1
        // restarts from 0.
        const int from = current_ >= 0 && current_ < S() - 1 ? current_ : 0;
        pmSpawn(this, playFrom(from, true));
    }

    // Ending the token makes the running playFrom return at its next check, so it cannot overwrite
    // playing_ or progress_ after this.
    void stop() {
        ++generation_;
        pmDetach(Voice::I().stop());
        playing_ = false;
        progress_ = 1.0;
        refreshRead();
    }

    // Each call takes a new token g. After every await, the loop returns if the body is gone or
    // the token has moved on, which happens on stop(), toQuiz(), another playFrom() or
    // destruction. Only a loop that runs out on its own resets playing_ and progress_.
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
            // The scroll runs on a later turn of the event loop, after the changes made by
            // refreshRead() have been handled, and only if the same playback is still running.
            QTimer::singleShot(0, this, [self, g, i] {
                if (self && self->generation_ == g) self->scrollTo(i);
            });
            const Json sen = s_[size_t(i)];
            Voice::SpeakOptions o;
            // A sentence "audio" that is not a text counts as none.
            o.audioPath = field(sen, "audio").is_string() ? qs(field(sen, "audio").get<std::string>()) : QString();
            // Progress from an older playback is dropped. Without that, it could move the karaoke
            // of a newer sentence.
            o.onProgress = [self, g](double v) {
                if (!self || self->generation_ != g) return;
                self->progress_ = v;
                if (self->karaoke_) self->karaoke_->setProgress(v);
            };
            co_await Voice::I().speak(str(field(sen, "fr")), o);
            if (!self || generation_ != g) co_return;
            if (!continuous) break;
            // In continuous mode, a pause of kPauseMs separates sentences.
            co_await QCoro::sleepFor(std::chrono::milliseconds(StoryScreen::kPauseMs));
        }
        if (!self || generation_ != g) co_return;
        playing_ = false;
        progress_ = 1.0;
        refreshRead();
    }

    // Glides the block to 40% down the free height of the viewport, clamped to the scroll range.
    // For example, with a viewport of 600, a block height of 100 and a top of 900, the target is
    // 900 - 0.4 × 500 = 700. The glide lasts 350 ms.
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
        // The animation is parented to the scroll area and deletes itself when it stops.
        QObject::connect(glide, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
        glide->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // ---- words ----

    void lookUp(const QString& piece) {
        // A piece made only of punctuation gives an empty word, which is ignored. Otherwise the
        // card shows "…" until the reply arrives.
        const QString word = StoryScreen::stripWord(piece);
        if (word.isEmpty()) return;
        looked_ = {word, QStringLiteral("…")};
        refreshCard();
        fetchMeaning(word);
    }

    void fetchMeaning(const QString& word) {
        Json body = Json::object();
        // The server takes a list of texts; only the first meaning of the reply is used.
        body["texts"] = Json::array({ss(word)});
        // Only the word still looked up takes its meaning; a failure is its meaning's place.
        auto show = [this, word](const QString& meaning) {
            // A reply for a word that is no longer looked up, or for a closed card, is dropped.
            if (!looked_ || looked_->first != word) return;
            looked_->second = meaning;
            refreshCard();
        };
        pmStart<Json>(
            this, Api::I().post(QStringLiteral("/api/meaning"), body),
            [show](const Json& reply) {
                const QStringList list = asStrings(field(asMap(reply), "meanings"));
                // An empty list or an empty first meaning shows "?".
                show(!list.isEmpty() && !list.first().isEmpty() ? list.first() : QStringLiteral("?"));
            },
            show);
    }

    // The same word keeps its card and only its meaning text changes, so "…" turns into the
    // meaning in place. A new word replaces the card, and no looked-up word removes it.
    void refreshCard() {
        if (!bottomColumn_) return;
        // The word is read from the Pop's "word" property, which is set when the card is made.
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
        // card_ is the Pop around the box. It goes at index 0 of the bottom column, above the "Ask
        // me" button.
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
        // Going to the quiz stops playback and forgets the looked-up word. The card itself goes
        // with the read page, which showStep() retires.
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

    // Builds one page per question, for question_, replacing any earlier question's page.
    void buildQuiz() {
        pmRetire(quizPage_);
        auto* pageW = new QWidget;
        pageW->setObjectName(QStringLiteral("story.quiz"));
        auto* col = new QVBoxLayout(pageW);
        col->setContentsMargins(0, 0, 0, 0);
        // With no questions, no Quiz is made. answer() then never runs and the step stays quiz
        // until the learner goes back.
        if (N() == 0) {
            col->addWidget(new GmNote(QStringLiteral("This story has no questions yet.")));
        } else {
            auto* scroll = new FillScroll({}, {.padding = {16, 8, 16, 16}});
            auto* label = new PmLabel(QStringLiteral("Question %1 of %2").arg(question_ + 1).arg(N()));
            label->setObjectName(QStringLiteral("story.questionLabel"));
            scroll->column()->addWidget(label);
            scroll->column()->addSpacing(10);
            const Json& q = qs_[size_t(question_)];
            // The question's index is captured so that a late onDone from a replaced question is
            // turned away in answer().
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
        // Before the last question, a right answer is counted and the next question replaces the
        // page.
        if (question_ + 1 < N()) {
            if (right) ++right_;
            ++question_;
            const PmFocusHandoff handoff(this);
            buildQuiz();
            handoff.settle(PmFocusHandoff::firstControl(quizPage_), Qt::TabFocusReason);
            return;
        }
        // The last answer counts once, even when its score is sent again after a failure.
        if (!pending_) {
            if (right) ++right_;
            pending_ = right_;
        }
        step_ = Step::saving;
        showStep();
        // The score sent comes from pending_, so a retry after a failed save sends the same count.
        complete(pmPercent(*pending_, N()));
    }

    void complete(int score) {
        Json body = Json::object();
        body["score"] = score;
        pmStart<Json>(
            this, Api::I().post(QStringLiteral("/api/stories/") + Api::segment(id_) + QStringLiteral("/complete"), body),
            [this](const Json& reply) {
                // A reply that arrives after the step has left saving is ignored.
                if (step_ != Step::saving) return;
                xp_ = asInt(field(asMap(reply), "xp"));
                step_ = Step::done;
                showStep();
            },
            [this](const QString& message) {
                if (step_ != Step::saving) return;
                // On failure, the hidden quiz page comes back on its last question with a toast.
                // Answering again goes back through answer() with pending_ unchanged.
                step_ = Step::quiz;
                showStep();
                pmToast(this, message.isEmpty() ? StoryScreen::kSaveFailed : message, true);
            });
    }

    QWidget* showResult() {
        auto* page = new GmScreen(nullptr, {.dark = false});
        page->setObjectName(QStringLiteral("story.resultPage"));
        page->column()->addWidget(new GmTopBar(titleFr_));
        // After a completed save, pending_ holds the final count; right_ is the count used without
        // it.
        const int count = pending_.value_or(right_);
        QList<QWidget*> rows;
        rows << pmText(titleEn_, Pm::text(12.5, {.color = Pm::muted}), QStringLiteral("story.resultTitle"));
        auto* r = new ResultRow(QStringLiteral("✅  Right answers"), {.value = QStringLiteral("%1 of %2").arg(count).arg(N())});
        r->setObjectName(QStringLiteral("story.rightRow"));
        rows << r;
        GameResultOptions o;
        o.game = QStringLiteral("story");
        // For example, 2 right of 3 gives about 66.7. With no questions, the score is 0.
        o.score = N() ? double(count) / N() * 100.0 : 0;
        o.emoji = emoji_.isEmpty() ? QStringLiteral("📖") : emoji_;
        // The score was already posted by complete(), and the xp shown comes from that reply.
        o.send = false;
        o.xp = xp_;
        o.rows = rows;
        page->column()->addWidget(new GameResult(o), 1);
        outer_->addWidget(page);
        page->show();
        return page;
    }

    Json data_;
    std::vector<Json> s_, qs_;
    QString id_, emoji_, titleFr_, titleEn_, level_;
    // -1 means no sentence is current yet.
    int current_ = -1;
    double progress_ = 1.0;
    bool playing_ = false;
    bool showMeanings_ = false;
    // The looked-up word and its meaning: "…" while waiting, then the meaning, "?" or an error
    // text.
    std::optional<std::pair<QString, QString>> looked_;
    Step step_ = Step::read;
    int question_ = 0;
    int right_ = 0;
    // pending_ is set once, on the last answer. It keeps the final count across failed saves until
    // back() drops it.
    std::optional<int> pending_;
    qint64 xp_ = 0;
    // Playback token: every action that must end a running playFrom() increments it.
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
    // The opened id goes into the body, which uses it when the story reply has no "id".
    const QString opened = id_;
    frame_ = new GameFrame(
        QStringLiteral("/api/stories/") + Api::segment(id_),
        {.title = QStringLiteral("Town stories"), .dark = false, .bare = true, .loading = QStringLiteral("Getting the story ready…")},
        [opened](QWidget*, const Json& data, std::function<void()>) -> QWidget* { return new Story(data, opened); }, this);
    layout->addWidget(frame_);
}
