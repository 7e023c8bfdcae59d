/*
 * Serves the fixed choice tables as function-local statics that are built on first use, small
 * readers over tutor maps, and TutorVoices, which loads the tutor list and plays one greeting at a
 * time. Each coroutine takes a new generation number on entry. After each await it returns without
 * touching state if the object is gone or a newer call has moved the number on. quiet() and the
 * destructor also move the greeting number, so a greeting still in flight drops its result. Every
 * state change ends in changed().
 */
#include "app/ui/kit/choices.h"

#include "app/base/errors.h"

#include <QPointer>

namespace kit {

namespace choices {

const QVector<TextChoice>& languages() {
    static const QVector<TextChoice> table{
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("hi"), QStringLiteral("हिंदी")},
        {QStringLiteral("pa"), QStringLiteral("ਪੰਜਾਬੀ")},
    };
    return table;
}

const QVector<TextChoice>& exams() {
    static const QVector<TextChoice> table{
        {QStringLiteral("tef"), QStringLiteral("TEF Canada")},
        {QStringLiteral("tcf"), QStringLiteral("TCF Canada")},
    };
    return table;
}

const QVector<Target>& targets() {
    static const QVector<Target> table{
        {5, QStringLiteral("Good start")},
        {7, QStringLiteral("Most common goal")},
        {9, QStringLiteral("Top points")},
    };
    return table;
}

const QVector<Speed>& speeds() {
    static const QVector<Speed> table{
        {0.6, QStringLiteral("Very slow"), QStringLiteral("Every word, one by one"), QStringLiteral("🐢")},
        {0.75, QStringLiteral("Slow"), QStringLiteral("Best for most beginners"), QStringLiteral("🚶")},
        {0.9, QStringLiteral("Easy"), QStringLiteral("A relaxed, clear pace"), QStringLiteral("🚲")},
        {1.0, QStringLiteral("Natural"), QStringLiteral("How people really speak"), QStringLiteral("🇫🇷")},
    };
    return table;
}

}  // namespace choices

}  // namespace kit

namespace tutors {

QString idOf(const Json& tutor) { return str(field(tutor, "id")); }
QString nameOf(const Json& tutor) { return str(field(tutor, "name")); }
QString fromOf(const Json& tutor) { return str(field(tutor, "from")); }
QString styleOf(const Json& tutor) { return str(field(tutor, "style")); }
const Json& imageOf(const Json& tutor) { return field(tutor, "image"); }

// An id that matches no tutor falls back to the first one, so the screen shows someone whenever
// the list has any entries.
std::optional<Json> who(const std::optional<std::vector<Json>>& list, const QString& chosen) {
    if (!list || list->empty()) return std::nullopt;
    for (const Json& t : *list)
        if (idOf(t) == chosen) return t;
    return list->front();
}

QString cap(const QString& text) {
    if (text.isEmpty()) return text;
    return text.left(1).toUpper() + text.mid(1);
}

// Only the first occurrence is shortened: "Monsieur X" becomes "M. X", and a name without it is
// returned as is.
QString dotName(const QString& name) {
    static const QString monsieur = QStringLiteral("Monsieur ");
    const qsizetype at = name.indexOf(monsieur);
    if (at < 0) return name;
    QString out = name;
    out.replace(at, monsieur.size(), QStringLiteral("M. "));
    return out;
}

}  // namespace tutors

namespace kit {

void TutorVoices::stopVoice() {
    if (sources_.stop) sources_.stop();
}

TutorVoices::TutorVoices(TutorSources sources, QObject* parent) : QObject(parent), sources_(std::move(sources)) {}

TutorVoices::~TutorVoices() {
    // A greeting still playing for a screen that is gone is silenced with it.
    ++helloRun_;
    if (voiceState_ != VoiceState::Idle) stopVoice();
}

QCoro::Task<void> TutorVoices::loadTutors() {
    QPointer<TutorVoices> self(this);
    // If an older load finishes after a newer one has started, it finds tutorsLoad_ changed and
    // drops its list or error, so the newest call wins.
    const int generation = ++tutorsLoad_;
    tutorsError_.reset();
    emit changed();
    std::optional<QString> failure;
    try {
        std::vector<Json> list;
        if (sources_.list) list = co_await sources_.list();
        // The QPointer catches the object being destroyed during the await; the generation check
        // catches a newer load.
        if (!self || tutorsLoad_ != generation) co_return;
        tutors_ = std::move(list);
        emit changed();
        co_return;
    } catch (const ApiError& e) {
        // An ApiError's message reaches the learner, and any other exception becomes the generic
        // server text.
        failure = e.message;
    } catch (...) {
        failure = kServerErrorText;
    }
    if (!self || tutorsLoad_ != generation) co_return;
    tutorsError_ = failure;
    emit changed();
}

QCoro::Task<void> TutorVoices::hello(QString id, std::optional<double> speed) {
    QPointer<TutorVoices> self(this);
    // This run's number. Stopping the voice first ends any earlier greeting before the new one
    // loads.
    const int g = ++helloRun_;
    stopVoice();
    voiceState_ = VoiceState::Loading;
    emit changed();
    const auto current = [&] { return self && helloRun_ == g; };
    std::optional<QString> failure;
    try {
        Json greeting;
        if (auto it = helloCache_.constFind(id); it != helloCache_.constEnd()) {
            greeting = *it;
        } else {
            if (sources_.hello) greeting = co_await sources_.hello(id);
            // The cache insert checks only that the object lives, so a greeting fetched by a
            // superseded run is still kept for the next tap.
            if (!self) co_return;
            helloCache_.insert(id, greeting);
        }
        if (!current()) co_return;
        helloTutor_ = id;
        helloText_ = str(field(greeting, "text"));
        helloProgress_ = 0;
        voiceState_ = VoiceState::Playing;
        emit changed();
        const Json& audio = field(greeting, "audio");
        const QString audioPath = audio.is_string() ? qs(audio.get<std::string>()) : QString();
        // The callback captures self and g by value because speak may call it after this frame is
        // gone. Progress from a superseded run is dropped.
        auto onProgress = [self, g](double progress) {
            if (!self || self->helloRun_ != g) return;
            self->helloProgress_ = progress;
            emit self->changed();
        };
        if (sources_.speak) co_await sources_.speak(helloText_, audioPath, speed, std::move(onProgress));
    } catch (const ApiError& e) {
        failure = e.message;
    } catch (...) {
        failure = kServerErrorText;
    }
    // A superseded run neither toasts nor resets the state, which now belongs to the newer run.
    // Otherwise, on success or failure, the voice goes Idle with progress 1, so the text stays
    // fully lit.
    if (!current()) co_return;
    if (failure) emit toast(*failure);
    voiceState_ = VoiceState::Idle;
    helloProgress_ = 1;
    emit changed();
}

void TutorVoices::quiet() {
    // Moving the run number makes the running hello skip its final step and ignore further
    // progress, so the state set here stands.
    ++helloRun_;
    stopVoice();
    voiceState_ = VoiceState::Idle;
    helloProgress_ = 1;
    emit changed();
}

void TutorVoices::clearShown() {
    helloTutor_.reset();
    emit changed();
}

}  // namespace kit
