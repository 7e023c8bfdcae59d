#include "app/screens/activity/say_practice.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/scroll.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/speech/match_note.h"
#include "app/ui/speech/meaning.h"
#include "app/ui/theme.h"
#include "app/speech/voice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace {
const QColor kTipFill = QColor::fromRgba(0xFFFFF3D6);

// Fire and forget: nothing may escape to the event loop.
QCoro::Task<void> silence() {
    try {
        co_await Voice::I().stop();
    } catch (...) {
    }
}

// Runs a step started from a control; a failure ends as an error toast on the view.
QCoro::Task<void> guarded(QPointer<QWidget> view, QCoro::Task<void> step) {
    QString failure;
    try {
        co_await std::move(step);
        co_return;
    } catch (const ApiError& e) {
        failure = e.message;
    } catch (...) {
        failure = kServerErrorText;
    }
    if (view) pmToast(view, failure, true);
}

// A rounded box painted in one colour around a layout.
class Panel : public QWidget {
public:
    Panel(QColor fill, qreal radius, QWidget* parent = nullptr) : QWidget(parent), fill_(fill), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    QColor fill_;
    qreal radius_;
};

void clear(QLayout* layout, QWidget* keep) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget(); w && w != keep) {
            // A control may be running its own tap right now: let it finish first.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clear(inner, keep);
            delete inner;  // the item is the layout itself
            continue;
        }
        delete item;
    }
}
}  // namespace

SayPractice::SayPractice(Config config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), header_(config_.header), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("sayPractice"));
    QPointer<SayPractice> self(this);
    sp_ = new SpeechCheck([self](const QString& message) {
        if (self) pmToast(self, message, true);
    }, this);
    connect(sp_, &SpeechCheck::changed, this, &SayPractice::changed);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sayPractice.list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    pmThinScrollBars(scroll, Pm::alpha(Pm::ink, 0.22));
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(16, 16, 16, 16);
    list_->setSpacing(14);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto* bottom = new QWidget(this);
    Toast::keepClear(bottom);  // the microphone and the buttons under it
    bottom_ = new QVBoxLayout(bottom);
    bottom_->setContentsMargins(16, 8, 16, 16);
    bottom_->setSpacing(10);
    outer->addWidget(bottom);
    if (header_) header_->setParent(content);

    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { launch(play()); });
    timer_->start(kAutoPlayMs);
    rebuild();
}

SayPractice::~SayPractice() {
    timer_->stop();
    disconnect(sp_, nullptr, this, nullptr);
    sp_->dispose();
}

double SayPractice::slowRate(double speed) { return std::max(speed - 0.2, 0.5); }
double SayPractice::alongRate(double speed) { return std::max(speed - 0.1, 0.5); }

void SayPractice::launch(QCoro::Task<void>&& step) { pmDetach(guarded(this, std::move(step))); }

QCoro::Task<void> SayPractice::play(std::optional<double> speed) {
    QPointer<SayPractice> self(this);
    const int c = ++plays_;
    playing_ = true;
    progress_ = 0;
    changed();
    Voice::SpeakOptions options;
    options.audioPath = config_.audio;
    options.speedOverride = speed;
    options.onProgress = [self, c](double v) {
        if (!self || self->plays_ != c) return;
        self->progress_ = v;
        if (self->karaoke_) self->karaoke_->setProgress(v);
    };
    co_await Voice::I().speak(config_.text, std::move(options));
    if (!self || plays_ != c) co_return;
    playing_ = false;
    progress_ = 1;
    changed();
}

QCoro::Task<void> SayPractice::micTap() {
    QPointer<SayPractice> self(this);
    timer_->stop();
    ++plays_;
    pmDetach(silence());
    playing_ = false;
    progress_ = 1;
    changed();
    const std::optional<Check> got = co_await sp_->tap(config_.text);
    if (!self || !got) co_return;
    check_ = got;
    ++verdict_;
    best_ = std::max(best_.value_or(0), got->score);
    changed();
}

QCoro::Task<void> SayPractice::shadow() {
    if (sp_->state() != MicState::ready) co_return;
    QPointer<SayPractice> self(this);
    timer_->stop();
    co_await sp_->tap(config_.text);
    if (!self || sp_->state() != MicState::recording) co_return;
    co_await play(alongRate(Voice::I().speed()));
}

QCoro::Task<void> SayPractice::hearMine() {
    ++plays_;
    playing_ = false;
    progress_ = 1;
    changed();
    co_await sp_->playMine();
}

QCoro::Task<void> SayPractice::compareBoth() {
    QPointer<SayPractice> self(this);
    co_await sp_->stopMine();
    if (!self) co_return;
    const int c = plays_;
    co_await play();
    if (!self || plays_ != c + 1) co_return;
    co_await sp_->playMine();
}

QCoro::Task<void> SayPractice::next(std::optional<int> score) {
    if (busy_) co_return;
    QPointer<SayPractice> self(this);
    busy_ = true;
    changed();
    // Held here: the caller may close this view while its action runs.
    const OnNext onNext = config_.onNext;
    try {
        if (onNext) co_await onNext(score);
    } catch (...) {
        if (self) {
            busy_ = false;
            changed();
        }
        throw;
    }
    if (!self) co_return;
    busy_ = false;
    changed();
}

void SayPractice::tryAgain() {
    if (sp_) pmDetach([](QPointer<SpeechCheck> sp) -> QCoro::Task<void> {
        try {
            if (sp) co_await sp->stopMine();
        } catch (...) {
        }
    }(sp_));
    check_.reset();
    changed();
}

void SayPractice::changed() {
    // The microphone level changes many times a second: it moves the bars, nothing else.
    if (bars_) bars_->setLevel(sp_->level());
    const decltype(shape_) shape{int(sp_->state()), sp_->micBlocked(), sp_->hasRecording(), check_ ? verdict_ : -1, busy_, playing_};
    if (built_ && shape == shape_) {
        if (karaoke_) karaoke_->setProgress(progress_);
        return;
    }
    shape_ = shape;
    rebuild();
}

void SayPractice::rebuild() {
    built_ = true;
    clear(list_, header_);
    clear(bottom_, nullptr);
    karaoke_ = nullptr;
    bars_ = nullptr;
    QWidget* content = list_->parentWidget();
    QWidget* bottom = bottom_->parentWidget();
    const MicState state = sp_->state();
    const bool ready = state == MicState::ready;

    if (header_) list_->addWidget(header_);

    // The sentence card.
    auto* card = new PmCard(nullptr, {.colour = Pm::white, .radius = 22}, content);
    card->setObjectName(QStringLiteral("sayPractice.card"));
    card->column()->setSpacing(16);
    if (check_) {
        auto* words = new Words(config_.text, *check_, card);
        words->setObjectName(QStringLiteral("sayPractice.words"));
        card->column()->addWidget(words);
    } else if (state == MicState::recording || state == MicState::thinking) {
        const QString target = config_.text;
        const bool recording = state == MicState::recording;
        auto* live = new LiveText([target, recording](QWidget* parent, const QString& transcript) -> QWidget* {
            auto* box = new QWidget(parent);
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(8);
            auto* words = new LiveWords(target, transcript, 26, Qt::AlignHCenter, box);
            words->setObjectName(QStringLiteral("sayPractice.liveWords"));
            column->addWidget(words);
            if (recording) {
                const QString line = transcript.isEmpty() ? QStringLiteral("Speak now. Your words will appear here.")
                                                          : QStringLiteral("We hear: « ") + transcript + QStringLiteral(" »");
                auto* heard = new PmText(line, Pm::text(12.5, {.color = Pm::muted, .weight = 600}), box);
                heard->setObjectName(QStringLiteral("sayPractice.heard"));
                heard->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
                column->addWidget(heard);
            }
            return box;
        }, card);
        card->column()->addWidget(live);
    } else {
        auto* karaoke = new Karaoke(config_.text, progress_,
                                    {.style = Pm::display(26, {.color = Pm::ink, .height = 1.3, .weight = 700}),
                                     .dim = QColor::fromRgba(0x55000000)},
                                    card);
        karaoke->setObjectName(QStringLiteral("sayPractice.karaoke"));
        karaoke->setAlignment(Qt::AlignHCenter);
        karaoke_ = karaoke;
        card->column()->addWidget(karaoke);
    }

    auto chipRow = [card](const QList<GmChip*>& chips) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addStretch(1);
        for (GmChip* chip : chips) row->addWidget(chip);
        row->addStretch(1);
        card->column()->addLayout(row);
    };
    QList<GmChip*> chips;
    auto* listen = new GmChip(QStringLiteral("🔊 Listen"), {.onTap = [this] { launch(play()); }, .enabled = ready}, card);
    listen->setObjectName(QStringLiteral("sayPractice.listen"));
    chips << listen;
    auto* slow = new GmChip(QStringLiteral("🐢 Slowly"),
                            {.onTap = [this] { launch(play(slowRate(Voice::I().speed()))); }, .enabled = ready}, card);
    slow->setObjectName(QStringLiteral("sayPractice.slow"));
    chips << slow;
    if (!check_) {
        auto* along = new GmChip(QStringLiteral("👥 Speak along"), {.onTap = [this] { launch(shadow()); }, .enabled = ready}, card);
        along->setObjectName(QStringLiteral("sayPractice.along"));
        along->setToolTip(QStringLiteral("The voice plays while you speak along with it"));
        chips << along;
    }
    chipRow(chips);
    if (check_ && sp_->hasRecording()) {
        const GmChipOptions amber{.background = Pm::amber, .ink = Pm::ink};
        GmChipOptions mine = amber;
        mine.onTap = [this] { launch(hearMine()); };
        auto* hear = new GmChip(QStringLiteral("🎧 Hear yourself"), mine, card);
        hear->setObjectName(QStringLiteral("sayPractice.hearMine"));
        GmChipOptions both = amber;
        both.onTap = [this] { launch(compareBoth()); };
        auto* compare = new GmChip(QStringLiteral("↔ Tutor, then you"), both, card);
        compare->setObjectName(QStringLiteral("sayPractice.compare"));
        chipRow({hear, compare});
    }
    list_->addWidget(card);

    if (!check_ && !config_.tip.isEmpty()) {
        auto* tip = new Panel(kTipFill, 14, content);
        tip->setObjectName(QStringLiteral("sayPractice.tip"));
        auto* row = new QHBoxLayout(tip);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(8);
        row->addWidget(new PmText(QStringLiteral("💡"), Pm::text(12.5, {.weight = 600}), tip), 0, Qt::AlignTop);
        row->addWidget(new PmText(config_.tip, Pm::text(12.5, {.color = Pm::ink, .weight = 600}), tip), 1);
        list_->addWidget(tip);
    }
    if (check_) {
        auto* note = new MatchNote(*check_, content);
        note->setObjectName(QStringLiteral("sayPractice.note"));
        list_->addWidget(note);
    }
    const bool blocked = sp_->micBlocked();
    if (!check_ && blocked) {
        auto* panel = new Panel(Pm::lilac, 18);
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(6);
        column->addWidget(new PmText(QStringLiteral("We cannot reach your microphone"), Pm::text(15, {.color = Pm::ink, .weight = 800}), panel));
        column->addWidget(new PmText(QStringLiteral("Allow the microphone for Parlemontier and tap the orange button again. Or carry on "
                                                    "without it: say the sentence aloud to yourself."),
                                     Pm::text(12.5, {.color = Pm::ink}), panel));
        auto* pop = new Pop(panel, 0, content);
        pop->setObjectName(QStringLiteral("sayPractice.blocked"));
        list_->addWidget(pop);
    }
    list_->addStretch(1);

    if (!check_) {
        if (state == MicState::recording) {
            auto* bars = new WaveBars(sp_->level(), {.colour = Pm::coral, .count = 22}, bottom);
            bars->setObjectName(QStringLiteral("sayPractice.bars"));
            bars_ = bars;
            bottom_->addWidget(bars);
        } else {
            const QString line = state == MicState::thinking ? QStringLiteral("Checking…")
                                 : playing_                  ? QStringLiteral("Listen…")
                                                             : QStringLiteral("Tap and say it aloud");
            auto* status = new PmText(line, Pm::text(12.5, {.color = Pm::muted, .weight = 800}), bottom);
            status->setObjectName(QStringLiteral("sayPractice.status"));
            status->setAlignment(Qt::AlignCenter);
            status->setWrap(false);
            status->setFixedHeight(34);
            bottom_->addWidget(status);
        }
        auto* mic = new MicButton(state, [this] { launch(micTap()); }, {.size = 72}, bottom);
        mic->setObjectName(QStringLiteral("sayPractice.mic"));
        bottom_->addWidget(mic, 0, Qt::AlignHCenter);
        if (blocked) {
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            auto action = [this](std::optional<int> score) -> std::function<void()> {
                if (busy_) return {};
                return [this, score] { launch(next(score)); };
            };
            if (config_.selfGrade) {
                auto* forgot = new GmButton(QStringLiteral("I forgot it"), action(30), {.small = true}, bottom);
                forgot->setObjectName(QStringLiteral("sayPractice.forgot"));
                auto* knew = new GmButton(QStringLiteral("I knew it"), action(85), {.small = true}, bottom);
                knew->setObjectName(QStringLiteral("sayPractice.knew"));
                row->addWidget(forgot, 1);
                row->addWidget(knew, 1);
            } else {
                auto* skip = new GmButton(QStringLiteral("Skip speaking"), action(std::nullopt), {.small = true}, bottom);
                skip->setObjectName(QStringLiteral("sayPractice.skip"));
                row->addWidget(skip, 1);
            }
            bottom_->addLayout(row);
        }
    } else {
        auto* row = new QWidget;
        auto* buttons = new QHBoxLayout(row);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(10);
        auto* again = new PmButton(QStringLiteral("Try again"), busy_ ? std::function<void()>{} : [this] { tryAgain(); },
                                   {.ghost = true}, row);
        again->setObjectName(QStringLiteral("sayPractice.again"));
        auto* go = new PmButton(config_.nextLabel, [this] { launch(next(best_)); },
                                {.ghost = check_->score < 55, .busy = busy_}, row);
        go->setObjectName(QStringLiteral("sayPractice.next"));
        buttons->addWidget(again, 1);
        buttons->addWidget(go, 1);
        auto* pop = new Pop(row, 0, bottom);
        bottom_->addWidget(pop);
    }
}
