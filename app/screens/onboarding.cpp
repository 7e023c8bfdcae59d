/*
 * Builds a one-page welcome (title, a line of text, a "Get started" button) whose tap runs finish,
 * which marks the learner as onboarded on the server through App and, on failure, shows the error
 * in a toast.
 */
#include "app/screens/onboarding.h"

#include "app/core/api.h"
#include "app/core/async.h"
#include "app/core/kit/button.h"
#include "app/core/kit/text.h"
#include "app/core/state.h"
#include "app/core/theme.h"

#include <QPointer>
#include <QVBoxLayout>

OnboardingScreen::OnboardingScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("onboarding"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 32);
    layout->addStretch(1);
    auto* title = new PmText(QStringLiteral("Bienvenue !"), Pm::display(34), this);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    layout->addSpacing(12);
    auto* line = new PmText(QStringLiteral("Learn French by speaking it, a few minutes a day."),
                            Pm::text(15, {.color = Pm::muted}), this);
    line->setAlignment(Qt::AlignHCenter);
    layout->addWidget(line);
    layout->addStretch(1);
    start_ = new PmButton(QStringLiteral("Get started"), [this] { pmDetach(finish()); }, {.warm = true}, this);
    start_->setObjectName(QStringLiteral("getStarted"));
    layout->addWidget(start_);
}

QCoro::Task<void> OnboardingScreen::finish() {
    // The screen may be deleted while the update is awaited, so every use of this after the
    // co_await checks self first.
    QPointer<OnboardingScreen> self(this);
    start_->setBusy(true);
    try {
        Json fields = Json::object();
        fields["onboarded"] = true;
        co_await App::I().update(std::move(fields));
    } catch (const ApiError& e) {
        if (self) pmToast(this, e.message, true);
    } catch (...) {
        if (self) pmToast(this, kServerErrorText, true);
    }
    // The button leaves its busy state whether the update succeeded or failed.
    if (self) start_->setBusy(false);
}
