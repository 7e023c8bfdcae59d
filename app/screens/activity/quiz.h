#pragma once
// One multiple-choice question with a single, final pick. A right pick turns green at
// once; a wrong one turns red and the right option turns green 450 ms later. A caller
// moves to the next question by creating a new Quiz.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <functional>
#include <optional>

namespace kit {
class Fx;
}  // namespace kit
class QVBoxLayout;

class Quiz : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString question;
        QStringList options;                     // in the order shown
        int answer = -1;                         // index of the right option
        std::function<void(bool right)> onDone;  // each tap of the button after the pick
        QString nextLabel;
        bool french = false;  // display face and a gloss line under every text
    };
    explicit Quiz(Config config, QWidget* parent = nullptr);

    enum class Look { plain, right, wrong, dimmed };
    Look lookOf(int option) const;
    std::optional<int> picked() const { return picked_; }
    bool revealed() const { return reveal_; }
    bool right() const { return picked_ && *picked_ == config_.answer; }

    // "A" to "F", then the position counted from 1.
    static QString letterFor(int option);

    static constexpr int kRevealMs = 450;

private:
    void pick(int option);
    void refresh();
    bool isAnswer(int option) const { return option == config_.answer; }

    Config config_;
    std::optional<int> picked_;
    bool reveal_ = false;
    QTimer* timer_ = nullptr;  // the pending reveal; a child, so it dies with the quiz
    class Option;
    QVector<Option*> options_;
    QVector<kit::Fx*> flashes_;
    QVector<kit::Fx*> shakes_;
    QVBoxLayout* column_;
    QPointer<QWidget> after_;  // feedback line and button, once picked
};
