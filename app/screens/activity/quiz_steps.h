#pragma once
// Question after question, one fresh Quiz each. A Quiz calls back at every tap of its
// button; here a question answers once, at the first call, and a quiz that a newer one
// has replaced never answers.

#include "app/base/json.h"
#include "app/screens/activity/quiz.h"

#include <functional>
#include <memory>

// A quiz's question, options and right option read from a question map ("q", "options",
// "a"); a missing "a" reads as missingAnswer, and an index that is no option's makes every
// pick wrong.
Quiz::Config quizConfig(const Json& question, qint64 missingAnswer = -1);

class QuizSteps {
public:
    // The quiz for the next question; config.onDone runs at most once, at its first call.
    Quiz* next(Quiz::Config config);
    // The same guard for another way of ending the current question (a plain "Continue").
    std::function<void(bool right)> once(std::function<void(bool right)> onAnswer);
    // The current question no longer answers.
    void drop() { ++*turn_; }

private:
    std::shared_ptr<int> turn_ = std::make_shared<int>(0);
};
