#include "app/gate.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/ui/kit/phone_frame.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/spinner.h"
#include "app/ui/kit/text.h"
#include "app/session/state.h"
#include "app/speech/voice_ready.h"
#include "app/ui/theme.h"
#include "app/screens/first_run/onboarding.h"
#include "app/screens/frame/shell.h"

#include <QApplication>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace kit;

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
        if (ready_) render();
    });
    pmDetach(boot());
}

QCoro::Task<void> Gate::boot() {
    QPointer<Gate> self(this);
    error_.reset();
    ready_ = false;
    render();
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
    render();
}

void Gate::present(QWidget* view, Showing what) {
    showing_ = what;
    if (view == current_) return;
    if (stack_->indexOf(view) < 0) stack_->addWidget(view);
    // A focus left in a kept page (the error's "Try again") is dropped, as with the page deleted.
    if (QWidget* f = QApplication::focusWidget(); f && current_ && current_->isAncestorOf(f)) f->clearFocus();
    stack_->setCurrentWidget(view);
    // The splash and the error page stay while the start is tried again (and the onboarding
    // while the learner is in it); a main frame that gives way belonged to the account that left.
    const bool kept = current_ == splash_ || current_ == errorFrame_ || current_ == onboarding_;
    if (current_ && !kept) {
        // Deleted later: the old view may be in the middle of the call that led here.
        current_->hide();
        current_->deleteLater();
    }
    current_ = view;
}

void Gate::dropStartPages() {
    for (QPointer<QWidget>* page : {&splash_, &errorFrame_}) {
        if (!*page) continue;
        (*page)->hide();
        (*page)->deleteLater();
        page->clear();
    }
}

QWidget* Gate::errorView() {
    if (!errorFrame_) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("errorPage"));
        new QVBoxLayout(page);
        errorFrame_ = new PhoneFrame(page);
        errorPage_ = page;
    }
    if (!problem_ || problem_->message() != *error_) {
        // Another failure, another message: the panel is made for it.
        if (problem_) {
            // Later: the old panel may be in the middle of the press that led here.
            problem_->hide();
            problem_->deleteLater();
        }
        problem_ = new PmProblem(*error_, [this] { pmDetach(boot()); });
        errorPage_->layout()->addWidget(problem_);
    }
    return errorFrame_;
}

QWidget* Gate::splashView() {
    if (!splash_) {
        auto* page = splashPage();
        splash_ = new PhoneFrame(page);
        // The splash page is night, not the cream of ordinary pages.
        QPalette pal = page->palette();
        pal.setColor(QPalette::Window, Pm::night);
        page->setPalette(pal);
    }
    return splash_;
}

void Gate::render() {
    // Past the splash every face is needed; the start loaded only the splash's.
    if (error_ || ready_) Pm::loadFaces();
    if (error_) {
        present(errorView(), Showing::Error);
        return;
    }
    if (!ready_) {
        present(splashView(), Showing::Splash);
        return;
    }
    if (App::I().onboarded()) {
        if (showing_ == Showing::Shell) return;
        QWidget* old = onboarding_;
        shell_ = new Shell;
        present(shell_, Showing::Shell);
        // The onboarding flow ends with the switch; a later sign-out makes a new one.
        if (old) {
            old->hide();
            old->deleteLater();
        }
        onboarding_.clear();
        dropStartPages();
        return;
    }
    if (!onboarding_) onboarding_ = new PhoneFrame(new OnboardingScreen);
    present(onboarding_, Showing::Onboarding);
    readySpeech();  // the first run speaks before any Today is painted
    // Started: the splash and the error page are not shown again.
    dropStartPages();
}
