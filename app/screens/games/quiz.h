#pragma once
// One multiple-choice question with one final pick: a right pick turns green and
// flashes; a wrong one turns red and shakes, and the right option turns green 450 ms
// later. Then a line of feedback and a button that reports the outcome.

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QTimer;
class QVBoxLayout;

struct QuizOptions {
    QString question;
    QStringList options;
    int answer = -1;                 // index of the right option
    std::function<void(bool)> onDone;
    QString nextLabel;
    bool french = false;             // display face, and a gloss under the question and each option
};

class Quiz : public QWidget {
    Q_OBJECT
public:
    explicit Quiz(QuizOptions options, QWidget* parent = nullptr);

    enum class Look { plain, right, wrong, dimmed };
    // "A" to "F", then the position counted from 1.
    static QString letter(int index);

    void pick(int index);
    std::optional<int> picked() const { return picked_; }
    bool revealed() const { return reveal_; }
    Look lookOf(int index) const;

    static constexpr int kRevealMs = 450;

private:
    void refresh();

    QuizOptions options_;
    std::optional<int> picked_;
    bool reveal_ = false;
    QPointer<QTimer> timer_;
    std::vector<QWidget*> rows_;
    QVBoxLayout* layout_;
    QWidget* after_ = nullptr;
};
