#include "app/gate.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/ui/kit/phone_frame.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/session/state.h"
#include "app/ui/theme.h"
#include "app/screens/first_run/onboarding.h"
#include "app/screens/frame/shell.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QString kStartFailed = QStringLiteral("We could not start Parlemontier. Check your connection and try again.");

QWidget* splashPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("splash"));
    page->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto* word = new PmText(QStringLiteral("Parlemontier"), Pm::display(34, {.color = Pm::white}), page);
    word->setAlignment(Qt::AlignHCenter);
    word->setWrap(false);
    layout->addWidget(word);
    layout->addSpacing(18);
    layout->addWidget(new PmSpinner(Pm::amber, 26, 2.6, page), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

}  // namespace

Gate::Gate(QWidget* parent) : QWidget(parent), stack_(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("gate"));
    stack_->setContentsMargins(0, 0, 0, 0);
    connect(&App::I(), &App::changed, this, [this] {
        if (ready_) rebuild();
    });
    pmDetach(boot());
}

QCoro::Task<void> Gate::boot() {
    QPointer<Gate> self(this);
    error_.reset();
    ready_ = false;
    rebuild();
    std::optional<QString> failure;
    try {
        co_await App::I().start();
    } catch (const ApiError& e) {
        failure = e.message;
    } catch (...) {
        failure = kStartFailed;
    }
    if (!self) co_return;
    if (failure) error_ = failure;
    else ready_ = true;
    rebuild();
}

void Gate::present(QWidget* view, Showing what) {
    showing_ = what;
    if (view == current_) return;
    stack_->addWidget(view);
    stack_->setCurrentWidget(view);
    if (current_ && current_ != onboarding_) {
        // Deleted later: the old view may be in the middle of the call that led here.
        current_->hide();
        current_->deleteLater();
    }
    current_ = view;
}

void Gate::rebuild() {
    if (error_) {
        auto* problem = new PmProblem(*error_, [this] { pmDetach(boot()); });
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("errorPage"));
        (new QVBoxLayout(page))->addWidget(problem);
        present(new PhoneFrame(page), Showing::Error);
        return;
    }
    if (!ready_) {
        auto* page = splashPage();
        auto* frame = new PhoneFrame(page);
        // The splash page is night, not the cream of ordinary pages.
        QPalette pal = page->palette();
        pal.setColor(QPalette::Window, Pm::night);
        page->setPalette(pal);
        present(frame, Showing::Splash);
        return;
    }
    if (App::I().onboarded()) {
        if (showing_ == Showing::Shell) return;
        QWidget* old = onboarding_;
        present(new Shell, Showing::Shell);
        // The onboarding flow ends with the switch; a later sign-out makes a new one.
        if (old) {
            old->hide();
            old->deleteLater();
        }
        onboarding_.clear();
        return;
    }
    if (!onboarding_) onboarding_ = new PhoneFrame(new OnboardingScreen);
    present(onboarding_, Showing::Onboarding);
}
