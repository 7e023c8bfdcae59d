#pragma once
// Noticeboard: everyday French notices pinned one after another, each with its
// multiple-choice questions. The score is the share of questions answered right.

#include "app/base/json.h"
#include "app/screens/activity/game_frame.h"
#include "app/screens/games/registry.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace kit {
class Fx;
class GmChip;
}  // namespace kit
class PmLabel;
#include "app/screens/activity/quiz_steps.h"
namespace kit {
class SegDots;
}  // namespace kit
class QScrollArea;
class QVBoxLayout;

class ReadingGame : public GameFrame {
    Q_OBJECT
public:
    explicit ReadingGame(const GameEntry& entry);
};

class ReadingPlay : public QWidget {
    Q_OBJECT
public:
    ReadingPlay(std::vector<Json> items, std::function<void()> onAgain, QWidget* parent = nullptr);

    // The notices kept: questions without options are dropped (they could never be
    // answered), then notices left without questions.
    static std::vector<Json> playable(const std::vector<Json>& items);

    const std::vector<Json>& items() const { return items_; }
    int total() const { return total_; }
    int at() const { return at_; }
    int question() const { return question_; }
    int right() const { return right_; }
    int streak() const { return streak_; }
    bool isOver() const { return over_; }
    Quiz* quiz() const { return quiz_; }
    QScrollArea* scrollArea() const { return scroll_; }
    kit::SegDots* dots() const { return dots_; }
    // The questions answered so far, over all notices.
    int done() const;

    static const QString kEmpty;

private:
    void next(bool right);
    void showNotice();
    void showQuestion();
    void refresh();
    void finish();
    std::vector<Json> questionsOf(int notice) const;

    std::vector<Json> items_;
    std::function<void()> onAgain_;
    int total_ = 0;
    int at_ = 0;
    int question_ = 0;
    int right_ = 0;
    int streak_ = 0;
    bool over_ = false;
    QuizSteps steps_;  // a second tap of a quiz's button finds its question gone

    QVBoxLayout* outer_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    kit::SegDots* dots_ = nullptr;
    kit::GmChip* noticeChip_ = nullptr;
    kit::GmChip* streakChip_ = nullptr;
    kit::Fx* streakFx_ = nullptr;
    kit::GmChip* rightChip_ = nullptr;
    QVBoxLayout* noticeSlot_ = nullptr;
    QPointer<QWidget> notice_;
    PmLabel* questionLabel_ = nullptr;
    QVBoxLayout* quizSlot_ = nullptr;
    QPointer<QWidget> quizBox_;
    QPointer<Quiz> quiz_;
    QPointer<QWidget> result_;
};
