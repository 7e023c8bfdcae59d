#pragma once
// Radio Parlemontier: recordings played twice like the exam's listening paper, their
// questions shown once the first play starts, then free replays and the script. A
// switch loads the Québec voice's recordings in a new frame.

#include "app/base/json.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/games/registry.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class PmClock;
class PmText;
namespace kit {
class GmChip;
class PulseButton;
}  // namespace kit
#include "app/screens/activity/quiz_steps.h"
class QScrollArea;
class QVBoxLayout;

class ListeningGame : public QWidget {
    Q_OBJECT
public:
    explicit ListeningGame(const GameEntry& entry);

    bool quebec() const { return quebec_; }
    // Stops the voice and loads the other variant in a new frame.
    void set(bool quebec);
    GameFrame* frame() const { return frame_; }

    static QString titleFor(const GameEntry& entry, bool quebec);
    static QString pathFor(const GameEntry& entry, bool quebec);

private:
    void build();
    GameEntry entry_;
    bool quebec_ = false;
    QVBoxLayout* layout_;
    QPointer<GameFrame> frame_;
};

class ListeningPlay : public QWidget {
    Q_OBJECT
public:
    ListeningPlay(std::vector<Json> items, std::function<void()> onAgain, bool quebec, std::function<void(bool)> onSwitch, QWidget* parent = nullptr);
    ~ListeningPlay() override;

    // The recordings kept: questions without options dropped, then recordings without questions.
    static std::vector<Json> playable(const std::vector<Json>& items);
    // The status line under the bar.
    static QString statusFor(int plays, bool playing, bool review);
    // The equalizer's bar i at clock value v while playing.
    static qreal barHeight(int i, qreal v);

    void play();
    void nextItem();

    const std::vector<Json>& items() const { return items_; }
    int total() const { return total_; }
    int at() const { return at_; }
    int question() const { return question_; }
    int right() const { return right_; }
    int plays() const { return plays_; }
    bool isPlaying() const { return playing_; }
    double progress() const { return progress_; }
    bool inReview() const { return review_; }
    bool showsText() const { return showText_; }
    bool isOver() const { return over_; }
    int playToken() const { return playToken_; }
    Quiz* quiz() const { return quiz_; }
    kit::PulseButton* playButton() const { return button_; }
    PmClock* equalizerClock() const { return eq_; }
    QString statusText() const;

    static const QString kQuiet;

private:
    QCoro::Task<void> run();
    void answer(bool right);
    void newItem();
    void refresh();
    void rebuildPanel();
    void finish();
    std::vector<Json> questionsOf(int item) const;
    const Json& item() const { return items_[size_t(at_)]; }

    std::vector<Json> items_;
    std::function<void()> onAgain_;
    bool quebec_;
    std::function<void(bool)> onSwitch_;
    int total_ = 0;
    int at_ = 0;
    int question_ = 0;
    int right_ = 0;
    int plays_ = 0;
    bool playing_ = false;
    double progress_ = 0;
    bool review_ = false;
    bool showText_ = false;
    bool over_ = false;
    int playToken_ = 0;
    QuizSteps steps_;  // later taps of a quiz's button find its question gone

    QVBoxLayout* outer_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    kit::GmChip* recordingChip_ = nullptr;
    kit::GmChip* rightChip_ = nullptr;
    QVBoxLayout* cardSlot_ = nullptr;
    QPointer<QWidget> card_;
    class RadioCard;
    RadioCard* radio_ = nullptr;
    kit::PulseButton* button_ = nullptr;
    PmClock* eq_ = nullptr;
    QVBoxLayout* panelSlot_ = nullptr;
    QPointer<QWidget> panel_;
    QPointer<Quiz> quiz_;
    QString panelKey_;
    QPointer<QWidget> result_;
};
