#pragma once
// Le or la?: a 45-second sprint on the gender of French nouns, answered with two large
// buttons or the Left and Right arrows. The clock is monotonic, so a change of the
// system time neither ends nor stretches a sprint.

#include "app/base/json.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/games/registry.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace kit {
class Fx;
class GmChip;
}  // namespace kit
class PlayTimer;
class PmText;
class QTimer;
class QVBoxLayout;

class GenderGame : public GameFrame {
    Q_OBJECT
public:
    explicit GenderGame(const GameEntry& entry);
};

class GenderPlay : public QWidget {
    Q_OBJECT
public:
    enum class Phase { ready, play, over };
    struct Last {
        bool ok;
        QString side;
    };
    // Milliseconds on a monotonic clock; tests give their own.
    using Clock = std::function<qint64()>;

    GenderPlay(std::vector<Json> nouns, std::function<void()> onAgain, QWidget* parent = nullptr);

    // "un ", "une ", "le " or "la ": masculine only when "gender" is exactly "m".
    static QString article(const Json& noun);
    // Seconds shown on the clock: rounded up.
    static int shownSeconds(double secondsLeft);

    void setClock(Clock clock) { clock_ = std::move(clock); }
    void start();
    void answer(const QString& side);
    // One tick of the 100 ms clock (the timer calls it; tests too).
    void tick();

    Phase phase() const { return phase_; }
    int index() const { return index_; }
    double secondsLeft() const { return secondsLeft_; }
    int right() const { return right_; }
    int played() const { return played_; }
    int streak() const { return streak_; }
    int best() const { return best_; }
    bool isBusy() const { return busy_; }
    const std::optional<Last>& last() const { return last_; }
    PlayTimer* nextTimer() const { return nextTimer_; }
    QTimer* tickTimer() const { return tick_; }
    const Json& current() const;
    // What the word card shows: the article (after a wrong answer), the noun, the line.
    QString cardText() const;
    QString lineText() const;

    static constexpr int kSeconds = 45;
    static constexpr int kRightMs = 260;
    static constexpr int kWrongMs = 1250;
    static const QString kNoNouns;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // The arrow held down now (0 for none), and when the last one came up.
    int heldKey_ = 0;
    int releasedKey_ = 0;
    quint64 releasedAt_ = 0;
    void showReady();
    void showPlay();
    void newCard();
    void refresh();
    void finish();
    qint64 now() const;

    std::vector<Json> nouns_;
    std::function<void()> onAgain_;
    Clock clock_;
    Phase phase_ = Phase::ready;
    int index_ = 0;
    double secondsLeft_ = kSeconds;
    int right_ = 0;
    int played_ = 0;
    int streak_ = 0;
    int best_ = 0;
    std::optional<Last> last_;
    qint64 endsAt_ = 0;
    bool busy_ = false;
    QTimer* tick_;
    PlayTimer* nextTimer_;

    QVBoxLayout* outer_;
    QPointer<QWidget> view_;
    QPointer<QWidget> start_;
    bool focusGiven_ = false;
    bool keyed_ = false;  // the last answer (or "Start") came from the keyboard
    class ClockBar;
    ClockBar* bar_ = nullptr;
    PmText* seconds_ = nullptr;
    kit::GmChip* rightChip_ = nullptr;
    PmText* playedText_ = nullptr;
    kit::GmChip* streakChip_ = nullptr;
    kit::Fx* streakFx_ = nullptr;
    QVBoxLayout* cardSlot_ = nullptr;
    QPointer<QWidget> card_;
    class WordCard;
    WordCard* word_ = nullptr;
    kit::Fx* shake_ = nullptr;
    class AnswerButton;
    AnswerButton* buttons_[2] = {nullptr, nullptr};
    kit::Fx* flashes_[2] = {nullptr, nullptr};
};
