#pragma once
// The start gate: a splash while the account is restored or created, the error panel
// with "Try again" when that fails, then the onboarding flow or the main frame,
// switching between the two on every change of the user record. The splash and the error
// page are built once and shown again while the start is tried again.

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class PmProblem;
class QStackedLayout;

class Gate : public QWidget {
    Q_OBJECT
public:
    explicit Gate(QWidget* parent = nullptr);

    enum class Showing { Splash, Error, Onboarding, Shell };
    Showing showing() const { return showing_; }

private:
    QCoro::Task<void> boot();
    void render();
    void present(QWidget* view, Showing what);
    QWidget* splashView();
    QWidget* errorView();
    void dropStartPages();

    std::optional<QString> error_;
    bool ready_ = false;
    Showing showing_ = Showing::Splash;
    QStackedLayout* stack_;
    QPointer<QWidget> current_;
    // The one onboarding flow, kept while the learner is not onboarded.
    QPointer<QWidget> onboarding_;
    QPointer<QWidget> shell_;
    QPointer<QWidget> splash_;
    QPointer<QWidget> errorFrame_;
    QPointer<QWidget> errorPage_;
    QPointer<PmProblem> problem_;
};
