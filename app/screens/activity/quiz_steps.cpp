/*
 * Reads a question map into a Quiz::Config, and wraps callbacks so that only the newest turn
 * answers, and only once. The shared counter lets a wrapper outlive QuizSteps.
 */
#include "app/screens/activity/quiz_steps.h"

#include <algorithm>

Quiz::Config quizConfig(const Json& question, qint64 missingAnswer) {
    Quiz::Config c;
    c.question = str(field(question, "q"));
    c.options = asStrings(field(question, "options"));
    // Clamped to -1..1000 so the int cast cannot overflow. For example, 5000000000 becomes 1000,
    // which matches no option.
    c.answer = int(std::clamp<qint64>(asInt(field(question, "a"), missingAnswer), -1, 1000));
    return c;
}

std::function<void(bool)> QuizSteps::once(std::function<void(bool)> onAnswer) {
    const int mine = ++*turn_;
    return [turn = turn_, mine, onAnswer = std::move(onAnswer)](bool right) {
        if (*turn != mine) return;
        ++*turn;
        if (onAnswer) onAnswer(right);
    };
}

Quiz* QuizSteps::next(Quiz::Config config) {
    config.onDone = once(std::move(config.onDone));
    return new Quiz(std::move(config));
}
