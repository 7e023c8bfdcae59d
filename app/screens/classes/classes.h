#pragma once
// Classes: a learner joins a teacher's class with a six-character code (and may leave
// it); a teacher creates classes, hands out their codes and follows each student. The
// page shows one server reply; after every action that went through it loads the reply
// again and shows it on the same page (class cards kept by their id).

#include "app/base/json.h"
#include "app/ui/kit/field.h"
#include "app/ui/kit/keyed_rows.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class GameFrame;
class PmBusyKey;
class PmButton;
class PmText;
class QVBoxLayout;

class ClassScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClassScreen(QWidget* parent = nullptr);
    GameFrame* frame() const { return frame_; }

private:
    GameFrame* frame_;
};

// A class code as it is typed or pasted: capitals, no spaces, six at most.
class CodeValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    static constexpr int kCodeLength = 6;
    State validate(QString& input, int& pos) const override;
};

// The join-code field: letters turned to capitals as they are typed, six at most.
class CodeField : public PmField {
    Q_OBJECT
public:
    explicit CodeField(QWidget* parent = nullptr);
};

class ClassBody : public QWidget {
    Q_OBJECT
public:
    ClassBody(const Json& data, std::function<void()> reload, QWidget* parent = nullptr);

    QString busy() const;
    QLineEdit* codeField() const { return code_; }
    QLineEdit* nameField() const { return name_; }

    // Shows the reply loaded after an action on the widgets that are there; the form
    // starts afresh (empty fields, no action running).
    void renew(const Json& data);

    // Each starts its server call unless another action runs.
    void join();
    void leave();
    void create();
    void remove(const Json& classMap);  // asks first

    // "3 students · 1 active this week"
    static QString studentsLine(const std::vector<Json>& students);
    // "1 activity this week", "0 activities this week"
    static QString activityText(qint64 week);

private:
    class Card;

    void start(QString key, std::function<QCoro::Task<void>()> call, QString success);
    void buildLearner(QVBoxLayout* column);
    void buildTeacher(QVBoxLayout* column);
    void render();
    void renderClasses();
    void renderButtons();
    bool codeReady() const;
    bool nameReady() const;

    Json data_;
    std::function<void()> reload_;
    PmBusyKey* busy_;
    QVBoxLayout* column_;
    // The learner card: the join form, or the class joined.
    PmText* joinIntro_;
    CodeField* code_;
    PmButton* joinButton_;
    PmText* joinedName_;
    PmText* joinedTeacher_;
    PmButton* leaveButton_;
    // The teacher card: the form for a new class, or why there is none.
    PmText* teachIntro_;
    PmField* name_;
    PmButton* createButton_;
    PmText* teachNote_;
    // The taught classes' cards in the reply's order, each under its key.
    PmKeyedRows<Card> cards_;  // by the class's id, after the role cards
};
