#pragma once
// The first-run flow: a welcome page, then five steps (name and language, tutor, goal,
// starting level, voice speed) whose answers are saved at once as the profile. The start
// gate keeps one instance while the learner is not onboarded and swaps it for the main
// frame when the saved (or signed-in) record is onboarded.

#include "app/base/json.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class LevelCheck;
class PmButton;
class PmClock;
class PmText;
class QScrollArea;
namespace kit {
class TutorVoices;
}  // namespace kit

class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingScreen(QWidget* parent = nullptr);
    ~OnboardingScreen() override;

    int step() const { return step_; }
    bool finishing() const { return finishing_; }
    // The profile record the last step saves, in the order the server expects.
    Json profile() const;
    // The key of the content shown: 0, 1, 2, 3, 4choose, 4wait, 4quiz, 4result or 5.
    QString contentKey() const;

    kit::TutorVoices* voices() const { return voices_; }
    LevelCheck* levelCheck() const { return check_; }
    std::optional<QDate> examDate() const { return date_; }
    double speed() const { return speed_; }

    // YYYY-MM-DD.
    static QString iso(const QDate& date);
    // "5 March 2027".
    static QString shownDate(const QDate& date);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    // The answers the flow starts with, read once when it opens.
    void seedFrom(const Json& user);
    void go(int step);
    void back();
    void finish();
    void openSignIn();
    void pickDate();
    void chooseSpeed(double speed);
    void toast(const QString& text, bool error = false);

    // Shows the state after every change: builds the step's content once for its key (a
    // new step, a new phase of the level check) and otherwise sets what changed in place.
    void render();
    void showPage(bool steps);
    QWidget* buildWelcome();
    QWidget* buildFrame();
    QWidget* buildStep();
    QWidget* stepName();
    QWidget* stepTutor();
    struct TutorStep;
    void renderTutorStep(TutorStep& shown);
    void buildTutorSection(TutorStep& shown, const std::optional<Json>& who);
    QWidget* tutorCard(TutorStep& shown, const Json& who);
    void renderTutorGrid(TutorStep& shown, const QString& whoId);
    QWidget* stepGoal();
    struct GoalStep;
    QWidget* goalExamCard(GoalStep& shown);
    QWidget* goalTargetCard(GoalStep& shown);
    QWidget* goalDateCard(GoalStep& shown);
    void renderGoalStep(const GoalStep& shown);
    QWidget* stepSpeed();
    void updateBottom();
    std::optional<Json> shownTutor() const;

    int step_ = 0;
    QString name_;
    QString job_;
    QString lang_;
    QString tutor_;
    QString exam_;
    int target_ = 7;
    std::optional<QDate> date_;
    double speed_ = 0.75;
    bool finishing_ = false;

    kit::TutorVoices* voices_;
    LevelCheck* check_;

    QWidget* welcome_ = nullptr;
    QWidget* frame_ = nullptr;
    bool showingSteps_ = false;
    PmClock* fade_ = nullptr;
    QWidget* topBar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* bottom_ = nullptr;
    PmButton* button_ = nullptr;
    QString buttonKey_;
    QString shownKey_;
    std::function<void()> refreshBody_;
    std::function<void()> refreshBar_;
};
