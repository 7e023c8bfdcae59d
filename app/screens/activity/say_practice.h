#pragma once
// Saying one French sentence aloud: the model sentence with karaoke lighting, replays at
// normal and slow speed, a recording checked word by word, replays of the learner's own
// voice, and the best score handed to the caller on moving on. Without a microphone the
// learner can grade themself or skip.

#include "app/speech/speech_check.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <tuple>

class LiveWords;
class PmButton;
class PmText;
class QVBoxLayout;
class Words;
namespace kit {
class GmButton;
class GmChip;
class Karaoke;
class MicButton;
class WaveBars;
}  // namespace kit

class SayPractice : public QWidget {
    Q_OBJECT
public:
    // Called with the best score, 30 or 85 (self-grading), or none (skip).
    using OnNext = std::function<QCoro::Task<void>(std::optional<int> score)>;

    struct Config {
        QString text;               // the French sentence
        QString audio;              // server audio path, "" for none
        QWidget* header = nullptr;  // shown above the sentence card; SayPractice takes it
        QString tip;                // shown before the first verdict, "" for none
        QString nextLabel;
        bool selfGrade = false;  // with a blocked microphone: "I forgot it" / "I knew it"
        OnNext onNext;
    };
    explicit SayPractice(Config config, QWidget* parent = nullptr);
    ~SayPractice() override;

    SpeechCheck* speechCheck() const { return sp_; }
    bool isPlaying() const { return playing_; }
    double progress() const { return progress_; }
    const std::optional<Check>& check() const { return check_; }
    std::optional<int> best() const { return best_; }
    bool isBusy() const { return busy_; }

    // The speeds of "Slowly" and of speaking along for a learner's speed.
    static double slowRate(double speed);
    static double alongRate(double speed);

    static constexpr int kAutoPlayMs = 250;

private:
    QCoro::Task<void> play(std::optional<double> speed = std::nullopt);
    QCoro::Task<void> micTap();
    QCoro::Task<void> shadow();
    QCoro::Task<void> hearMine();
    QCoro::Task<void> compareBoth();
    QCoro::Task<void> next(std::optional<int> score);
    void tryAgain();
    // Fire-and-forget start of a step from a control; failures end as an error toast.
    void launch(QCoro::Task<void>&& step);
    void changed();
    void render();
    void renderLive(const QString& transcript);
    void buildCard();
    void buildNotes();
    void buildBlocked();
    void buildBottom();
    void buildBars();
    void buildCarryOn();
    void buildVerdict();

    Config config_;
    QPointer<QWidget> header_;
    SpeechCheck* sp_;
    bool playing_ = false;
    double progress_ = 1;
    std::optional<Check> check_;
    std::optional<int> best_;
    bool busy_ = false;
    int plays_ = 0;
    QTimer* timer_;
    QVBoxLayout* list_ = nullptr;
    QVBoxLayout* bottom_ = nullptr;
    int verdict_ = 0;                                                                         // raised by every verdict
    std::tuple<int, bool, bool, int, bool, bool> shape_{-1, false, false, -1, false, false};  // what the view last showed

    // The view, built once; a verdict brings its own note and buttons.
    Words* words_ = nullptr;
    QWidget* live_ = nullptr;
    LiveWords* liveWords_ = nullptr;
    PmText* heard_ = nullptr;
    kit::Karaoke* karaoke_ = nullptr;
    kit::GmChip* listen_ = nullptr;
    kit::GmChip* slow_ = nullptr;
    kit::GmChip* along_ = nullptr;
    kit::GmChip* hearMine_ = nullptr;
    kit::GmChip* compare_ = nullptr;
    QWidget* tip_ = nullptr;
    int noteAt_ = 0;  // where the verdict's note goes in the list
    QPointer<QWidget> note_;
    QPointer<QWidget> blocked_;
    kit::WaveBars* bars_ = nullptr;
    PmText* status_ = nullptr;
    kit::MicButton* mic_ = nullptr;
    QWidget* carryOn_ = nullptr;
    kit::GmButton* forgot_ = nullptr;
    kit::GmButton* knew_ = nullptr;
    kit::GmButton* skip_ = nullptr;
    QPointer<QWidget> verdictRow_;
    PmButton* again_ = nullptr;
    PmButton* next_ = nullptr;
    int shownVerdict_ = -1;
};
