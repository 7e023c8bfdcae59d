#pragma once
// The learner's session for the whole run: the user record as the server last returned
// it and the last Today data. Every replacement of the record emits changed(),
// synchronously, which is how the start gate follows onboarding and sign-out; its argument
// says what differs from the last one, so that a screen updates only what it shows of that.

#include "app/base/json.h"

#include <QCoroTask>
#include <QObject>

#include <optional>
#include <stdexcept>

// A reply without the shape a step requires (a map where one must be).
class ReplyShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class App : public QObject {
    Q_OBJECT
public:
    static App& I();

    // What a change of the session touched. A connection without an argument hears every one.
    enum class Change : unsigned {
        None = 0,
        User = 1,      // the record apart from the members below: the account, the name, onboarding, xp
        Streak = 2,    // the record's "streak"
        Plan = 4,      // the Today data: the plan, the readiness, the voice note
        Settings = 8,  // the learner's choices: language, tutor, exam and goal, speed, level
        All = 15,
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    const std::optional<Json>& user() const { return user_; }
    const std::optional<Json>& home() const { return home_; }
    // The explanation language: the record's "lang" as text, "en" without one.
    QString lang() const;
    // True only when the record's "onboarded" is the JSON value true.
    bool onboarded() const;

    // Restores the stored account or creates a guest account.
    QCoro::Task<void> start();
    // GET /api/home: replaces the Today data and the record.
    QCoro::Task<void> refresh();
    // The same after a screen closed or a result was saved: a server that fails or answers
    // out of shape leaves the last data as it was; anything else is a fault for the caller.
    QCoro::Task<void> refreshQuietly();
    // PUT /api/me with the members to change; the reply's "user" becomes the record.
    QCoro::Task<void> update(Json fields);
    // Forgets the token, both maps and the device's reminders, then starts again as a new guest.
    QCoro::Task<void> signOut();
    // Replaces the record and notifies (the UI then applies its speech speed).
    void setUser(Json user);

    // What differs between two records; a record of another account (or none before) differs in
    // everything, the Today data included, which belonged to the account before.
    static Changes difference(const std::optional<Json>& before, const Json& after);

signals:
    void changed(App::Changes what = App::Change::All);

private:
    using QObject::QObject;
    QCoro::Task<void> createGuest();

    std::optional<Json> user_;
    std::optional<Json> home_;
    Changes pending_;  // changes of the Today data, told with the next record
};

Q_DECLARE_OPERATORS_FOR_FLAGS(App::Changes)

// The record's speech speed: a number or a numeric text; 0.75 for anything else.
double speedOf(const Json& user);
