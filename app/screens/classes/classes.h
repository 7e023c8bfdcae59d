#pragma once
// Classes: a learner joins a teacher's class with a six-character code (and may leave
// it); a teacher creates classes, hands out their codes and follows each student. The
// page shows one server reply and reloads it after every action that went through.

#include "app/base/json.h"
#include "app/ui/kit/field.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QValidator>
#include <QPointer>
#include <QWidget>

#include <functional>

class GameFrame;
class QScrollArea;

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

    QCoro::Task<void> join();
    QCoro::Task<void> leave();
    QCoro::Task<void> create();
    QCoro::Task<void> remove(Json classMap);

    // "3 students · 1 active this week"
    static QString studentsLine(const std::vector<Json>& students);
    // "1 activity this week", "0 activities this week"
    static QString activityText(qint64 week);

private:
    QCoro::Task<void> run(QString key, std::function<QCoro::Task<void>()> call, QString success);
    void refresh();
    QWidget* learnerCard(const Json& data);
    QWidget* teacherCard(const Json& data);
    QWidget* classCard(const Json& c);
    QWidget* studentRow(const Json& s);

    std::function<void()> reload_;
    class PmBusyKey* busy_;
    QLineEdit* code_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPointer<class PmButton> joinButton_, leaveButton_, createButton_;
};
