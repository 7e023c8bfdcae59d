#pragma once
// The settings page: profile, tutor, explanation language, voice speed, exam goal and the
// account. The page is built once for a signed-in learner (and once for the page without
// one); each new state of the session's user record, the busy action, the tutors or the
// pending date is shown by render() on the widgets that stay. A choice is sent at once (the
// name and job, and the exam date, by their own "Save"), and the screen shows the new value
// only once the server's record has replaced the old one.

#include "app/base/json.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PmBusyKey;
class PmButton;
class PmField;
class QScrollArea;
class QVBoxLayout;
namespace settings {
class SmallButton;
}

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget* parent = nullptr);
    ~SettingsScreen() override;

    // The key of the running action, none when idle.
    std::optional<QString> busy() const;
    // How many times the page was built (once per shape: signed in, signed out).
    int builds() const { return builds_; }
    const std::optional<std::vector<Json>>& tutorList() const { return tutors_; }
    const std::optional<QString>& tutorError() const { return tutorError_; }
    // The exam date being edited: YYYY-MM-DD or "".
    QString pendingDate() const { return date_; }
    void setPendingDate(const QString& day);

    // Runs one keyed action with its toasts; false when refused or failed.
    QCoro::Task<bool> run(QString key, std::function<QCoro::Task<void>()> action, QString success);
    // PUT /api/me of fields through the session.
    QCoro::Task<bool> save(QString key, Json fields, QString success = QStringLiteral("Saved ✓"));
    // The same, started from a tap.
    void saveLater(QString key, Json fields, QString success = QStringLiteral("Saved ✓"));

    QCoro::Task<void> loadTutors();
    void chooseTutor(const QString& id);
    QCoro::Task<void> hello(QString id, std::optional<double> speed = std::nullopt);
    void chooseSpeed(double value);
    void pickDate();
    QCoro::Task<void> claim();
    // Signs out; a guest without an e-mail is asked first, and may go and save one instead.
    QCoro::Task<void> signOut();
    void confirmDelete();
    // Whether signing out now throws the account away: a guest with no e-mail.
    static bool losesProgress();

    // A date or date-time as the day it names (date-times in UTC plus 12 hours); "" otherwise.
    static QString dateOnly(const Json& value);
    static QString niceDay(const QString& day, const QDate& today);
    // The target cells: 5, 7 and 9, with the stored target among them when it is none of those.
    static QVector<int> targetCells(int target);
    // The target level of a "target_nclc" value: a number truncated, read in 64 bits; 7 when
    // missing or outside the NCLC levels 1 to 12.
    static int targetLevel(const Json& value);
    // The speed the mark sits on: the table's value within 0.03 of current, if any.
    static std::optional<double> markedSpeed(double current);

protected:
    bool event(QEvent* e) override;

private:
    struct View;
    void render();
    QWidget* signedInPage();
    QWidget* signedOutPage();
    void renderTutors(const Json& user);
    void makeTutorGrid();
    void renderExam(const Json& user);
    void renderAccount(const Json& user);
    void refreshButtons();
    void signOutNow();
    void keepProgress();
    QWidget* profileSection();
    QWidget* tutorSection();
    QWidget* languageSection();
    QWidget* speedSection();
    QWidget* examSection();
    QWidget* accountSection();
    QString profileName() const;
    bool profileChanged() const;
    bool claimReady() const;
    bool busyWith(const QString& key) const;

    PmField* name_;
    PmField* job_;
    PmField* email_;
    PmField* password_;
    QString date_;
    PmBusyKey* busy_;
    std::optional<std::vector<Json>> tutors_;
    std::optional<QString> tutorError_;
    int helloGen_ = 0;

    QScrollArea* scroll_;
    std::unique_ptr<View> view_;
    int builds_ = 0;
};
