#include "app/speech/speech_check.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/text.h"
#include "app/speech/match.h"
#include "app/base/oneshot.h"
#include "app/speech/recording.h"
#include "app/base/services.h"
#include "app/ui/theme.h"
#include "app/speech/voice.h"
#include "platform/audio_player.h"

#include <QBoxLayout>
#include <QCoroFuture>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>

namespace {
const QString kNothingHeard = QStringLiteral("We did not hear anything. Tap and try again.");
const QString kCannotReplay = QStringLiteral("We could not play your recording on this device.");
// Beyond the recording's own length, the most a replay may take to end.
constexpr int kReplayMarginMs = 2000;

// Fire and forget: nothing may escape to the event loop.
QCoro::Task<void> dropRecording() {
    try {
        co_await Voice::I().stopRecording();
    } catch (...) {
    }
}
QCoro::Task<void> silence() {
    try {
        co_await Voice::I().stop();
    } catch (...) {
    }
}
}  // namespace

Check Check::from(const Json& reply) {
    const Json map = asMap(reply);
    Check c;
    c.heard = str(field(map, "heard"));
    c.score = int(std::clamp<qint64>(asInt(field(map, "score")), 0, 100));
    for (const Json& w : asMaps(field(map, "words"))) {
        const Json& ok = field(w, "ok");
        c.words.push_back({ok.is_boolean() && ok.get<bool>(), str(field(w, "text"))});
    }
    return c;
}

SpeechCheck::SpeechCheck(OnError onError, QObject* parent) : QObject(parent), onError_(std::move(onError)) {}

SpeechCheck::~SpeechCheck() { dispose(); }

void SpeechCheck::set(const Change& change) {
    if (!alive_) return;
    if (change.state) state_ = *change.state;
    if (change.level) level_ = *change.level;
    if (change.micBlocked) micBlocked_ = *change.micBlocked;
    emit changed();
}

QCoro::Task<std::optional<Check>> SpeechCheck::tap(QString target) {
    if (starting_ || !alive_) co_return std::nullopt;
    QPointer<SpeechCheck> self(this);

    if (state_ == MicState::ready) {
        starting_ = true;
        const bool started = co_await Voice::I().startRecording();
        if (!self) {
            // The owner went while the microphone opened: close it again.
            if (started) co_await Voice::I().stopRecording();
            co_return std::nullopt;
        }
        starting_ = false;
        if (!alive_) {
            if (started) co_await Voice::I().stopRecording();
            co_return std::nullopt;
        }
        if (started) {
            QObject::disconnect(levelConnection_);
            levelConnection_ = QObject::connect(&Voice::I(), &Voice::loudness, this, [this](double v) { set({.level = v}); });
            set({.state = MicState::recording, .micBlocked = false});
        } else {
            set({.micBlocked = true});
        }
        co_return std::nullopt;
    }

    if (state_ != MicState::recording) co_return std::nullopt;
    set({.state = MicState::thinking, .level = 0.0});
    QObject::disconnect(levelConnection_);
    const std::optional<Recording> rec = co_await Voice::I().stopRecording();
    if (!self || !alive_) co_return std::nullopt;
    if (!rec) {
        set({.state = MicState::ready});
        if (onError_) onError_(kNothingHeard);
        co_return std::nullopt;
    }
    lastRecording_ = rec->bytes;
    lastMime_ = rec->mime;

    if (!rec->text.isEmpty()) {
        const WordMatch m = compareWords(target, rec->text);
        Check c{rec->text, m.score, {}};
        for (const WordMark& w : m.marks) c.words.push_back({w.ok, w.text});
        set({.state = MicState::ready});
        co_return c;
    }

    QString failure;
    try {
        QMap<QString, QString> fields;
        fields.insert(QStringLiteral("target"), target);
        const Json reply = co_await Api::I().upload(QStringLiteral("/api/speech/check"), rec->bytes, rec->mime, fields);
        if (!self || !alive_) co_return std::nullopt;
        set({.state = MicState::ready});
        co_return Check::from(reply);
    } catch (const ApiError& e) {
        failure = e.message;
    } catch (...) {
        failure = kServerErrorText;
    }
    if (!self || !alive_) co_return std::nullopt;
    set({.state = MicState::ready});
    if (onError_) onError_(failure);
    co_return std::nullopt;
}

QCoro::Task<void> SpeechCheck::playMine() {
    if (!lastRecording_ || !alive_) co_return;
    QPointer<SpeechCheck> self(this);
    const QByteArray bytes = *lastRecording_;
    const QString mime = lastMime_;
    co_await Voice::I().stop();
    if (!self || !alive_) co_return;
    // Nothing can be heard here: say so at once rather than wait on a player that cannot play.
    if (auto* factory = services::players(); factory && !factory->canPlay()) {
        if (onError_) onError_(kCannotReplay);
        co_return;
    }
    if (!replay_) {
        if (auto* factory = services::players()) replay_ = factory->createPlayer(this);
    }
    bool ok = false;
    if (QPointer<platform::AudioPlayer> p = replay_) {
        p->stop();
        const QUrl file = co_await recordingUri(bytes, mime);
        if (!self || !alive_ || !p) co_return;
        bool loaded = false;
        if (!file.isEmpty()) loaded = co_await p->load(file);
        if (loaded && p) {
            p->setRate(1.0);
            OneShot end;
            bool failed = false;
            QObject::connect(p, &platform::AudioPlayer::completed, &end, &OneShot::fire);
            QObject::connect(p, &platform::AudioPlayer::stopped, &end, &OneShot::fire);
            QObject::connect(p, &platform::AudioPlayer::destroyed, &end, &OneShot::fire);
            QObject::connect(p, &platform::AudioPlayer::failed, &end, [&] {
                failed = true;
                end.fire();
            });
            p->play();
            // A player that never starts or never ends holds the learner no longer than the
            // recording lasts.
            const qint64 length = p->duration();
            const int limit = length > 0 ? int(std::min<qint64>(length + kReplayMarginMs, kReplayLimitMs)) : kReplayLimitMs;
            const bool ended = co_await waitFor(&end, limit);
            if (!ended && p) p->stop();
            // Ending or being stopped is success; only a failure or the limit is reported.
            ok = ended && !failed;
        }
    }
    if (!self || !alive_) co_return;
    if (!ok && onError_) onError_(kCannotReplay);
}

QCoro::Task<void> SpeechCheck::stopMine() {
    if (replay_) replay_->stop();
    co_return;
}

void SpeechCheck::dispose() {
    if (!alive_) return;
    alive_ = false;
    QObject::disconnect(levelConnection_);
    if (Voice::I().isRecording()) pmDetach(dropRecording());
    pmDetach(silence());
    if (replay_) {
        replay_->stop();
        delete replay_.data();
    }
    removeRecordingUri();
}

// ---- verdict card ----

MatchNote::Band MatchNote::bandFor(int score) {
    if (score >= 80) return {QStringLiteral("🎉"), QStringLiteral("Très bien !"), QStringLiteral("Every word came through clearly."), Pm::mint};
    if (score >= 55)
        return {QStringLiteral("👍"), QStringLiteral("Almost there"),
                QStringLiteral("The red words were not heard clearly. Listen once more and try again."), Pm::butter};
    return {QStringLiteral("🌱"), QStringLiteral("Let's try again"),
            QStringLiteral("Listen to it slowly, then say it once more. There is no rush."), Pm::lilac};
}

QString MatchNote::heardLine(const QString& heard) {
    return QStringLiteral("We heard: ") + (heard.isEmpty() ? QStringLiteral("nothing clear") : QStringLiteral("« ") + heard + QStringLiteral(" »"));
}

namespace {
// The white "Match n%" chip at the end of the title row.
class MatchChip : public QWidget {
public:
    MatchChip(const QString& text, QWidget* parent) : QWidget(parent), text_(text), style_(Pm::text(12, {.weight = 800})) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(style_.font());
        return {int(std::ceil(fm.horizontalAdvance(text_))) + 20, int(std::ceil(style_.lineHeight())) + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Pm::white);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setPen(Pm::ink);
        p.setFont(style_.font());
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    Pm::TextStyle style_;
};

// The card itself, in its band's colour, 12 below its top.
class NoteCard : public QWidget {
public:
    NoteCard(const QColor& colour, QWidget* parent) : QWidget(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 12, 0, 0), 22, 22);
    }

private:
    QColor colour_;
};
}  // namespace

MatchNote::MatchNote(const Check& check, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("matchNote"));
    const Band band = bandFor(check.score);
    auto* card = new NoteCard(band.card, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* pop = new Pop(card, 0, this);
    pop->setObjectName(QStringLiteral("matchNote.pop"));
    outer->addWidget(pop);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12 + 14, 16, 14);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* title = new PmText(band.emoji + QStringLiteral("  ") + band.title, Pm::text(15, {.weight = 800}), card);
    title->setObjectName(QStringLiteral("matchTitle"));
    row->addWidget(title, 1);
    auto* chip = new MatchChip(QStringLiteral("Match ") + QString::number(check.score) + QStringLiteral("%"), card);
    chip->setObjectName(QStringLiteral("matchChip"));
    chip->setAccessibleName(QStringLiteral("Match ") + QString::number(check.score) + QStringLiteral("%"));
    row->addWidget(chip, 0, Qt::AlignVCenter);
    column->addLayout(row);
    auto* line = new PmText(band.line, Pm::text(12.5, {.weight = 600}), card);
    line->setObjectName(QStringLiteral("matchLine"));
    column->addWidget(line);
    auto* heard = new PmText(heardLine(check.heard), Pm::text(12.5, {.color = Pm::muted}), card);
    heard->setObjectName(QStringLiteral("matchHeard"));
    column->addWidget(heard);
}

// ---- target coloured by a verdict ----

QVector<RunsText::Run> Words::runs(const QString& text, const Check& check) {
    QVector<Check::Word> items = check.words;
    if (items.isEmpty()) {
        const bool ok = check.score >= 80;
        for (const QString& w : text.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            items.push_back({ok, w});
    }
    QVector<Run> out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) out.push_back({QStringLiteral(" "), Pm::ink, false});
        out.push_back({items[i].text, items[i].ok ? Pm::green : Pm::red, !items[i].ok});
    }
    return out;
}

Words::Words(const QString& text, const Check& check, QWidget* parent)
    : RunsText(Pm::display(26, {.height = 1.3, .weight = 700}), Qt::AlignHCenter, parent) {
    setObjectName(QStringLiteral("checkWords"));
    setRuns(runs(text, check));
}
