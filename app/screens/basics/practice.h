#pragma once
// The say and quiz tabs of a topic: up to eight items said aloud one after the other,
// then up to eight questions, listening and reading in turn, whose score the topic saves.

#include "app/base/json.h"
#include "app/screens/basics/logic.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace kit {
class Fx;
}  // namespace kit
class PmButton;
class QVBoxLayout;

namespace basics {

class SayTab : public QWidget {
    Q_OBJECT
public:
    SayTab(const Json& topic, std::function<void()> onQuiz, QWidget* parent = nullptr);
    const QVector<SayRecord>& records() const { return round_; }
    int index() const { return index_; }

private:
    void show(int index);
    void moveOn(int from);

    QVector<SayRecord> round_;
    int index_ = 0;
    std::function<void()> onQuiz_;
    QVBoxLayout* col_;
    QPointer<QWidget> practice_;
};

class QuizRound : public QWidget {
    Q_OBJECT
public:
    // onScore posts the score and shows the result; it returns when done (a failed save included).
    using OnScore = std::function<QCoro::Task<void>(int score)>;
    QuizRound(const Json& topic, OnScore onScore, QWidget* parent = nullptr);

    const QVector<Question>& questions() const { return qs_; }
    int index() const { return index_; }
    int right() const { return right_; }
    std::optional<int> picked() const { return picked_; }
    bool revealed() const { return reveal_; }
    bool busy() const { return busy_; }
    // The score of the finished round, kept so that a second "See my score" posts the same.
    std::optional<int> finalScore() const { return final_; }

    void choose(int c);
    void play();
    QCoro::Task<void> next();

    static constexpr int kCueMs = 350;
    static constexpr int kRevealMs = 450;

private:
    void cue();
    // A new question: its page, built once and kept until the next.
    void showQuestion();
    void renderPick();
    // fade: the options change their look over a moment, as after a pick.
    void refreshOptions(bool fade);

    std::vector<Json> items_;
    QString kind_;
    OnScore onScore_;
    QVector<Question> qs_;
    int index_ = 0;
    int right_ = 0;
    std::optional<int> picked_;
    bool reveal_ = false;
    bool busy_ = false;
    std::optional<int> final_;
    QTimer* cueTimer_;
    QTimer* revealTimer_;
    QVBoxLayout* list_ = nullptr;
    QPointer<QWidget> page_;
    PmButton* button_ = nullptr;
    QList<class QuizOption*> options_;
    struct PickFx {
        int item;
        kit::Fx* flash;
        kit::Fx* shake;
    };
    std::vector<PickFx> fx_;
    QVBoxLayout* pageColumn_ = nullptr;
};

}  // namespace basics
