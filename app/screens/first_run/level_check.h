#pragma once
// Step 4 of the first-run flow: start from zero, or a short level check whose right
// answers per level the server turns into a starting level.

#include "app/base/json.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

class LevelCheck : public QObject {
    Q_OBJECT
public:
    enum class Phase { Choose, Loading, Quiz, Saving, Result };

    // Delays before the next question.
    static constexpr int kRightMs = 650;
    static constexpr int kOtherMs = 1300;
    static inline const QString kNotReady = QStringLiteral("The level check is not ready yet. You can start from zero for now.");

    explicit LevelCheck(QObject* parent = nullptr);

    Phase phase() const { return phase_; }
    // The phase as the flow's content key names it.
    QString phaseKey() const;
    const std::vector<Json>& questions() const { return questions_; }
    int index() const { return index_; }
    std::optional<int> picked() const { return picked_; }
    const Json& correct() const { return correct_; }
    const QString& startLevel() const { return startLevel_; }
    bool timerPending() const { return timer_.isActive(); }
    int timerInterval() const { return timer_.interval(); }

    // The right option of a question, or -1 when it has no valid one.
    static int rightIndex(const Json& question);
    static QString levelOf(const Json& question);
    static QStringList optionsOf(const Json& question);

    void startFromZero() { startLevel_ = QStringLiteral("A0"); }
    void startCheck();
    // An option index, or -1 for "I don't know yet".
    void answer(int choice);
    // Back to the choice from any other phase; the starting level stays.
    void back();

signals:
    void changed();
    void toast(const QString& text);

private:
    void next();
    void sendCheck();
    void setPhase(Phase p);

    Phase phase_ = Phase::Choose;
    std::vector<Json> questions_;
    int index_ = 0;
    std::optional<int> picked_;
    Json correct_;
    QTimer timer_;
    QString startLevel_ = QStringLiteral("A0");
};

// The result texts by starting level.
struct LevelResult {
    QString emoji;
    QString title;
    QString text;  // "" for none
};
LevelResult levelResult(const QString& level);

// The body of step 4 for the check's current phase; built afresh on each phase change
// (and, in the quiz, for each question); refresh() follows answers within a question.
class LevelCheckView : public QWidget {
    Q_OBJECT
public:
    LevelCheckView(LevelCheck* check, std::function<void()> onZero, QWidget* parent = nullptr);
    void refresh();

private:
    void buildChoice(QVBoxLayout* layout, std::function<void()> onZero);
    void buildWaiting(QVBoxLayout* layout);
    // One question with its options; refresh() marks the answer once it is picked.
    void buildQuestion(QVBoxLayout* layout);
    void buildResult(QVBoxLayout* layout);

    LevelCheck* check_;
    std::function<void()> refresh_;
};
