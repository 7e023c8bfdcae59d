#pragma once
// The learner's session for the whole run: the user record as the server last returned
// it and the last Today data. Every replacement of the record emits changed(),
// synchronously, which is how the start gate follows onboarding and sign-out.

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
    // PUT /api/me with the members to change; the reply's "user" becomes the record.
    QCoro::Task<void> update(Json fields);
    // Forgets the token and both maps, then starts again as a new guest.
    QCoro::Task<void> signOut();
    // Replaces the record and notifies (the UI then applies its speech speed).
    void setUser(Json user);

signals:
    void changed();

private:
    using QObject::QObject;
    QCoro::Task<void> createGuest();

    std::optional<Json> user_;
    std::optional<Json> home_;
};

// The record's speech speed: a number or a numeric text; 0.75 for anything else.
double speedOf(const Json& user);
