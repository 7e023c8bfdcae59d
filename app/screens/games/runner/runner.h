#pragma once
// The voice runner: before each obstacle the game says a French word and the learner says
// it back; a good one makes the runner jump, a first miss makes him stumble, a second
// makes him fall and the run goes on. The score is the share of words jumped.

#include "app/base/json.h"
#include "app/screens/games/runner/runner_scene.h"
#include "app/speech/speech_check.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GameFrame;
class PmClock;
class QVBoxLayout;

class RunnerGame : public QWidget {
    Q_OBJECT
public:
    explicit RunnerGame(QWidget* parent = nullptr);
    GameFrame* frame() const { return frame_; }

private:
    GameFrame* frame_;
};

class RunnerPlay : public QWidget {
    Q_OBJECT
public:
    using CheckTap = std::function<QCoro::Task<std::optional<Check>>(QString target)>;
    struct Options {
        std::function<void()> onAgain;
        CheckTap check;  // none: the microphone through SpeechCheck
    };
    RunnerPlay(std::vector<Json> words, Options options, QWidget* parent = nullptr);
    ~RunnerPlay() override;

    static constexpr double kRollIn = 0.85, kAfterJump = 1.0, kAfterSkip = 1.5;
    static constexpr int kPass = 70;

    double clock() const { return clock_; }
    double distance() const { return distance_; }
    RunnerPhase phase() const { return phase_; }
    int at() const { return at_; }
    int misses() const { return misses_; }
    int jumps() const { return jumps_; }
    int streak() const { return streak_; }
    bool over() const { return over_; }
    const std::optional<Check>& check() const { return check_; }
    int wordCount() const { return int(words_.size()); }
    bool ticking() const;
    RunnerScene* scene() const { return scene_; }
    SpeechCheck* speechCheck() const { return sp_; }
    QString statusLine() const;
    // The score posted: jumps over words, as a percentage (a real number).
    static double scoreOf(int jumps, int words);

    void micTap();
    void say();
    // "Skip word", or a second miss: once per word, in phase wait or stumble only.
    void advance(bool jumped);

private:
    // The page's parts, built once from the top down; the clock that drives every frame.
    void buildCounters(QVBoxLayout* col);
    void buildScene(QVBoxLayout* col);
    void buildControls(QVBoxLayout* col);
    void startTicker();
    void frame(double seconds);
    void go(RunnerPhase phase);
    void rollIn();
    void nextWord();
    void heard(int word, const std::optional<Check>& check);
    void refresh();
    void showResult();
    void toastError(const QString& message);

    std::vector<Json> words_;
    Options options_;
    SpeechCheck* sp_;
    PmClock* ticker_ = nullptr;
    double lastValue_ = 0;
    int loops_ = 0;
    double clock_ = 0, distance_ = 0, phaseStart_ = 0;
    int at_ = 0;
    RunnerPhase phase_ = RunnerPhase::rollIn;
    int misses_ = 0, jumps_ = 0, streak_ = 0;
    std::optional<Check> check_;
    bool over_ = false;
    std::optional<double> rollAt_, nextAt_;

    RunnerScene* scene_ = nullptr;
    struct Ui;
    std::unique_ptr<Ui> ui_;
};
