#pragma once
// The listening and reading parts of the rehearsal: items one by one, each with its
// questions; a recording plays twice at most and its questions show once it has played.

#include "app/base/json.h"
#include "app/screens/activity/quiz_steps.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class PmText;
class QVBoxLayout;
class Quiz;
namespace kit {
class FillScroll;
class GmChip;
}  // namespace kit

namespace exam {

class Papers : public QWidget {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<int> percent)>;
    Papers(bool listening, std::vector<Json> items, Done done, QWidget* parent = nullptr);
    ~Papers() override;

    int itemIndex() const { return item_; }
    int questionIndex() const { return question_; }
    int plays() const { return plays_; }
    bool playing() const { return playing_; }
    double score() const { return score_; }
    double maximum() const { return maximum_; }
    QString status() const;

    // The play button's tap: stops a running play, or starts one while plays are left.
    void play();
    // A question's outcome, once per question.
    void answer(bool right);

    static const QString kNoPlaysLeft;

protected:
    void showEvent(QShowEvent*) override;

private:
    const Json& item() const { return items_[size_t(item_)]; }
    std::vector<Json> questions() const;
    void buildItem();
    void buildQuestion();
    void refreshPlay();
    QString nextLabel() const;

    bool listening_;
    std::vector<Json> items_;
    Done done_;
    double maximum_ = 0;
    int item_ = 0;
    int question_ = 0;
    int plays_ = 0;
    int playGeneration_ = 0;
    QuizSteps steps_;  // a second tap of a question's button does nothing
    double score_ = 0;
    bool playing_ = false;
    bool finished_ = false;
    bool reported_ = false;

    kit::FillScroll* scroll_ = nullptr;
    kit::GmChip* counter_ = nullptr;
    PmText* kind_ = nullptr;
    QVBoxLayout* itemSlot_ = nullptr;
    QVBoxLayout* questionSlot_ = nullptr;
    QPointer<QWidget> itemCard_;
    QPointer<QWidget> questionArea_;
    class PlayButton;
    QPointer<PlayButton> playButton_;
    QPointer<PmText> statusLine_;
};

}  // namespace exam
