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

class Karaoke;
class QVBoxLayout;
class WaveBars;

class SayPractice : public QWidget {
    Q_OBJECT
public:
    // Called with the best score, 30 or 85 (self-grading), or none (skip).
    using OnNext = std::function<QCoro::Task<void>(std::optional<int> score)>;

    struct Config {
        QString text;           // the French sentence
        QString audio;          // server audio path, "" for none
        QWidget* header = nullptr;  // shown above the sentence card; SayPractice takes it
        QString tip;            // shown before the first verdict, "" for none
        QString nextLabel;
        bool selfGrade = false; // with a blocked microphone: "I forgot it" / "I knew it"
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
    void rebuild();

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
    QPointer<Karaoke> karaoke_;
    QPointer<WaveBars> bars_;
    int verdict_ = 0;  // raised by every verdict
    bool built_ = false;
    std::tuple<int, bool, bool, int, bool, bool> shape_;  // what the view was last built for
};
