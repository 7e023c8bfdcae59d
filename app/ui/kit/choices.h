#pragma once
// The profile choices that onboarding asks once and settings lets the learner change:
// the tables of explanation languages, exams, targets and voice speeds, the tutor list
// and the tutor greetings, with the state of one greeting voice (TutorVoices).

#include "app/base/json.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>
#include <vector>

namespace kit {

namespace choices {

struct TextChoice {
    QString value;  // sent to the server
    QString label;
};

struct Target {
    int value;  // NCLC level
    QString label;
};

struct Speed {
    double value;
    QString label;
    QString hint;
    QString emoji;
};

// In the order they are shown.
const QVector<TextChoice>& languages();
const QVector<TextChoice>& exams();
const QVector<Target>& targets();
const QVector<Speed>& speeds();

}  // namespace choices

}  // namespace kit

namespace tutors {

// The members of a tutor map as the screens show them ("" when missing).
QString idOf(const Json& tutor);
QString nameOf(const Json& tutor);
QString fromOf(const Json& tutor);
QString styleOf(const Json& tutor);
const Json& imageOf(const Json& tutor);

// The shown tutor: the first whose id equals chosen, else the first; none for no list.
std::optional<Json> who(const std::optional<std::vector<Json>>& list, const QString& chosen);
// The text with its first character upper-cased.
QString cap(const QString& text);
// The name under a grid dot: the first "Monsieur " shortened to "M. ".
QString dotName(const QString& name);

}  // namespace tutors

namespace kit {

// Where TutorVoices gets its tutors and its voice: given by its screen, so that the kit
// itself neither calls the server nor speaks.
struct TutorSources {
    // The tutor list, in order.
    std::function<QCoro::Task<std::vector<Json>>()> list;
    // One tutor's greeting map ("text", "audio").
    std::function<QCoro::Task<Json>(QString id)> hello;
    // Says text, or plays the recording at audioPath when not empty, at speed (the
    // voice's own when none), reporting its progress from 0 to 1; ends when it is done.
    std::function<QCoro::Task<void>(QString text, QString audioPath, std::optional<double> speed, std::function<void(double progress)> onProgress)> speak;
    // Stops whatever the voice is saying.
    std::function<void()> stop;
};

// The tutor list and one greeting voice with karaoke progress, as the onboarding flow
// and the settings screen show them. Every change is one changed() signal; failures
// meant for the learner arrive as toast(). Lives as long as its screen.
class TutorVoices : public QObject {
    Q_OBJECT
public:
    enum class VoiceState { Idle, Loading, Playing };

    explicit TutorVoices(TutorSources sources, QObject* parent = nullptr);
    ~TutorVoices() override;

    const std::optional<std::vector<Json>>& list() const { return tutors_; }
    const std::optional<QString>& listError() const { return tutorsError_; }
    const std::optional<QString>& helloTutor() const { return helloTutor_; }
    const QString& helloText() const { return helloText_; }
    double helloProgress() const { return helloProgress_; }
    VoiceState voiceState() const { return voiceState_; }
    int cachedGreetings() const { return int(helloCache_.size()); }

    std::optional<Json> who(const QString& chosen) const { return tutors::who(tutors_, chosen); }

    QCoro::Task<void> loadTutors();
    // Fetches (once per tutor) and plays a tutor's greeting; speed overrides Voice's own.
    QCoro::Task<void> hello(QString id, std::optional<double> speed = std::nullopt);
    // Silences the greeting; the last greeting stays on screen, fully lit.
    void quiet();
    // Forgets which greeting is shown (a tap on another tutor).
    void clearShown();

signals:
    void changed();
    void toast(const QString& text);

private:
    // Stops whatever the voice is saying.
    void stopVoice();

    TutorSources sources_;
    std::optional<std::vector<Json>> tutors_;
    std::optional<QString> tutorsError_;
    int tutorsLoad_ = 0;
    std::optional<QString> helloTutor_;
    QString helloText_;
    double helloProgress_ = 1;
    VoiceState voiceState_ = VoiceState::Idle;
    QHash<QString, Json> helloCache_;
    int helloRun_ = 0;
};

}  // namespace kit
