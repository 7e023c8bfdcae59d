#pragma once
// The end page of a game round and of several study activities: the score as a ring
// with a counting number, a verdict in three bands, the caller's rows and the experience
// earned; confetti from 80. It can post the score itself and show what the server grants.

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace kit {
class CountUp;
}  // namespace kit
class PmSpinner;

struct GameResultOptions {
    QString game;      // sent as "game"
    double score = 0;  // percent; may be fractional, out of range or not a number
    std::optional<QString> emoji;
    std::optional<QString> title;
    std::optional<QString> subtitle;
    bool dark = false;
    bool send = false;              // post POST /api/games/result on first show
    std::optional<qint64> xp;       // experience already known to the caller
    std::function<void()> onAgain;  // none hides "Play again"
    QList<QWidget*> rows;

    // The end of a round of questions: the share of right answers as the score, sent, with
    // the row "✅  Right answers" "right of total"; perfectEmoji on a round without a miss.
    static GameResultOptions answers(const QString& game, int right, int total, const QString& perfectEmoji);
};

class GameResult : public QWidget {
    Q_OBJECT
public:
    explicit GameResult(GameResultOptions options, QWidget* parent = nullptr);

    struct Band {
        QString emoji, title, subtitle;
        bool confetti;
    };
    // The score shown: rounded half away from zero and clamped to 0..100; 0 when not finite.
    static int shownScore(double score);
    static Band bandFor(int score);

    int score() const { return score_; }
    std::optional<qint64> xp() const { return xp_; }
    bool hasConfetti() const;

    static const QString kSaveFailed;

protected:
    void showEvent(QShowEvent*) override;

private:
    void post();
    void showXp();

    GameResultOptions options_;
    int score_;
    std::optional<qint64> xp_;
    bool started_ = false;
    QWidget* xpHolder_ = nullptr;
    QPointer<kit::CountUp> xpCount_;
    QPointer<PmSpinner> xpSpinner_;
};
