#pragma once
// Spell it: a short French sentence is played and the learner types it. Right after
// tidying earns a point, right but for the accents half a point; anything else shows a
// letter-by-letter comparison with the model.

#include "app/base/json.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/games/registry.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class PlayTimer;
class PlayPage;
class PmButton;
class QLineEdit;
class QVBoxLayout;
namespace kit {
class SegDots;
}  // namespace kit

class DictationGame : public GameFrame {
    Q_OBJECT
public:
    explicit DictationGame(const GameEntry& entry);
};

class DictationPlay : public QWidget {
    Q_OBJECT
public:
    DictationPlay(std::vector<Json> items, std::function<void()> onAgain, QWidget* parent = nullptr);

    // Lower case, curly apostrophes and backticks straight, punctuation to blanks, blanks collapsed.
    static QString tidy(const QString& text);
    // tidy, then the accents folded.
    static QString bare(const QString& text);
    // "perfect", "accents" or "wrong".
    static QString verdictFor(const QString& answer, const QString& model);
    // Whether each letter of the tidied model is matched at its place in the tidied answer.
    static QVector<bool> letters(const QString& answer, const QString& model);
    // "3" or "2.5".
    static QString pointsText(double points);
    // The slow rate for a speech speed: the speed less 0.2, at least 0.5.
    static double slowRate(double speed);

    void check();
    void play(bool slow = false);
    void addLetter(const QString& letter);
    void next();

    int at() const { return at_; }
    double points() const { return points_; }
    const std::optional<QString>& verdict() const { return verdict_; }
    bool isOver() const { return over_; }
    QLineEdit* answerField() const { return input_; }
    PmButton* mainButton() const { return main_; }
    PlayTimer* playTimer() const { return playTimer_; }

    static constexpr int kAutoPlayMs = 350;
    static const QString kEmpty;
    static const QStringList kAccents;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void queue();
    void refresh();
    void showVerdict();
    void finish();
    const Json& item() const { return items_[size_t(at_)]; }

    std::vector<Json> items_;
    std::function<void()> onAgain_;
    int at_ = 0;
    double points_ = 0;
    std::optional<QString> verdict_;
    bool over_ = false;
    bool focusGiven_ = false;
    PlayTimer* playTimer_;

    QVBoxLayout* outer_;
    PlayPage* area_ = nullptr;
    kit::SegDots* dots_ = nullptr;
    QWidget* meaning_ = nullptr;
    QLineEdit* input_ = nullptr;
    QWidget* keys_ = nullptr;
    QVBoxLayout* verdictSlot_ = nullptr;
    QPointer<QWidget> verdictBox_;
    PmButton* main_ = nullptr;
};
