#pragma once
// Sound sniper: two words that differ by one sound; one is played, the learner taps the
// card that was heard. The score is the share of rounds hit.

#include "app/base/json.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/games/registry.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class PlayTimer;
class PmText;
class QVBoxLayout;
namespace kit {
class Fx;
class GmChip;
class Pop;
class PulseButton;
class SegDots;
}  // namespace kit

class SniperGame : public GameFrame {
    Q_OBJECT
public:
    explicit SniperGame(const GameEntry& entry);
};

class SniperPlay : public QWidget {
    Q_OBJECT
public:
    SniperPlay(std::vector<Json> rounds, std::function<void()> onAgain, QWidget* parent = nullptr);

    // "Sound to notice: " follows this; "" for a focus not in the table.
    static QString focusText(const QString& focus);

    void hear();
    void pick(const QString& side);

    int at() const { return at_; }
    const std::optional<QString>& picked() const { return picked_; }
    int hits() const { return hits_; }
    int streak() const { return streak_; }
    bool isPlaying() const { return playing_; }
    bool isOver() const { return over_; }
    int playToken() const { return playToken_; }
    PlayTimer* hearTimer() const { return hearTimer_; }
    PlayTimer* nextTimer() const { return nextTimer_; }
    QString statusText() const;
    QString hintText() const;

    static constexpr int kHearMs = 450;
    static constexpr int kHitMs = 1100;
    static constexpr int kMissMs = 2300;
    static const QString kNoRounds;

    // A page or a sheet lies over the game (or it is not shown): no sound starts.
    bool covered() const;
    // A round's sound held back while covered.
    bool soundHeld() const { return held_; }

private:
    QCoro::Task<void> play();
    void queue();
    void holdUntilUncovered();
    void next();
    void newRound();
    void refresh();
    void finish();
    const Json& round() const { return rounds_[size_t(at_)]; }

    std::vector<Json> rounds_;
    std::function<void()> onAgain_;
    int at_ = 0;
    std::optional<QString> picked_;
    int hits_ = 0;
    int streak_ = 0;
    bool playing_ = false;
    bool over_ = false;
    int playToken_ = 0;
    bool held_ = false;
    std::vector<QMetaObject::Connection> watching_;
    PlayTimer* hearTimer_;
    PlayTimer* nextTimer_;

    QVBoxLayout* outer_;
    QWidget* area_ = nullptr;
    kit::SegDots* dots_ = nullptr;
    kit::GmChip* roundChip_ = nullptr;
    kit::GmChip* streakChip_ = nullptr;
    kit::Fx* streakFx_ = nullptr;
    kit::GmChip* hitsChip_ = nullptr;
    kit::PulseButton* button_ = nullptr;
    class StatusLine;
    StatusLine* status_ = nullptr;
    PmText* hint_ = nullptr;
    QVBoxLayout* pairSlot_ = nullptr;
    QPointer<QWidget> pair_;
    kit::Fx* shake_ = nullptr;
    class Card;
    Card* cards_[2] = {nullptr, nullptr};
    kit::Fx* flashes_[2] = {nullptr, nullptr};
    QPointer<QWidget> result_;
};
