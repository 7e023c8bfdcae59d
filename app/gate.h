#pragma once
// The start gate: a splash while the account is restored or created, the error panel
// with "Try again" when that fails, then the onboarding flow or the main frame,
// switching between the two on every change of the user record.

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QStackedLayout;

class Gate : public QWidget {
    Q_OBJECT
public:
    explicit Gate(QWidget* parent = nullptr);

    enum class Showing { Splash, Error, Onboarding, Shell };
    Showing showing() const { return showing_; }

private:
    QCoro::Task<void> boot();
    void rebuild();
    void present(QWidget* view, Showing what);

    std::optional<QString> error_;
    bool ready_ = false;
    Showing showing_ = Showing::Splash;
    QStackedLayout* stack_;
    QPointer<QWidget> current_;
    // The one onboarding flow, kept while the learner is not onboarded.
    QPointer<QWidget> onboarding_;
};
