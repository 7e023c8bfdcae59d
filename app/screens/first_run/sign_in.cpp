/*
 * A sheet that signs the learner in with an email and a password. refresh() recomputes the
 * back-blocking, the button's busy state and action, and the error line from busy_, error_ and the
 * fields; it runs after each change. login() posts the credentials and requires both a user object
 * and a bearer token in the reply. It then stores the token, closes the sheet with the user record
 * and sets that record as the app's user. If a step fails, the sheet stays open and its message
 * appears in the error line.
 */
#include "app/screens/first_run/sign_in.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/session/state.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/field.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "app/ui/theme.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace kit;

SignInSheet::SignInSheet(QWidget* parent) : SheetPanel(true, parent) {
    setObjectName(QStringLiteral("signInSheet"));
    // The welcome page dims under night, not ink, at half strength.
    setProperty("pmSheetBarrier", Pm::alpha(Pm::night, 0.5));
    QVBoxLayout* layout = column();
    layout->addWidget(new PmText(QStringLiteral("Welcome back"), Pm::display(26), this));
    layout->addWidget(new PmText(QStringLiteral("Sign in to pick up where you left off."), Pm::text(14.5, {.color = Pm::muted}), this));
    layout->addSpacing(4);
    email_ = new PmField({.hint = QStringLiteral("Email"), .focusColour = Pm::violet}, this);
    email_->setObjectName(QStringLiteral("email"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    layout->addWidget(email_);
    password_ = new PmField({.hint = QStringLiteral("Password"), .obscure = true, .focusColour = Pm::violet}, this);
    password_->setObjectName(QStringLiteral("password"));
    password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    layout->addWidget(password_);
    errorLine_ = new PmText(QString(), Pm::text(13.5, {.color = Pm::red, .weight = 700}), this);
    errorLine_->setObjectName(QStringLiteral("signInError"));
    errorLine_->setMaxLines(3);
    errorLine_->hide();
    layout->addWidget(errorLine_);
    layout->addSpacing(4);
    button_ = new PmButton(QStringLiteral("Sign in"), nullptr, {}, this);
    button_->setObjectName(QStringLiteral("signIn"));
    layout->addWidget(button_);

    connect(email_, &QLineEdit::textChanged, this, &SignInSheet::refresh);
    connect(password_, &QLineEdit::textChanged, this, &SignInSheet::refresh);
    // Return in the email field moves focus to the password field. Return in the password field
    // starts a login, which returns at once if the fields are not ready.
    connect(email_, &QLineEdit::returnPressed, password_, [this] { password_->setFocus(); });
    connect(password_, &QLineEdit::returnPressed, this, [this] { pmSpawn(this, login()); });
    refresh();
}

SignInSheet::~SignInSheet() {
    // The password leaves no copy behind in the field's buffer.
    password_->clear();
}

bool SignInSheet::ready() const { return !email_->text().trimmed().isEmpty() && !password_->text().isEmpty(); }

void SignInSheet::refresh() {
    // While the request runs neither the back request nor a tap beside the sheet closes it.
    if (busy_ != Navigator::refusesBack(this)) {
        if (busy_) Navigator::refuseBack(this);
        else Navigator::allowBack(this);
    }
    button_->setBusy(busy_);
    // Without both a trimmed non-empty email and a non-empty password, the button has no action. A
    // password made only of spaces still counts.
    if (ready()) button_->setAction([this] { pmSpawn(this, login()); });
    else button_->setAction(nullptr);
    errorLine_->setText(error_.value_or(QString()));
    errorLine_->setVisible(error_.has_value());
}

QCoro::Task<void> SignInSheet::login() {
    // Stops a second request from starting while one is running, whether it comes from the button
    // or from Return.
    if (busy_ || !ready()) co_return;
    // Tracks whether the sheet still exists after each await, since it can be destroyed while the
    // request is pending.
    QPointer<SignInSheet> self(this);
    busy_ = true;
    error_.reset();
    refresh();
    std::optional<QString> failure;
    try {
        Json body = Json::object();
        body["email"] = ss(email_->text().trimmed());
        body["password"] = ss(password_->text());
        const Json reply = co_await Api::I().post(QStringLiteral("/api/auth/login"), std::move(body));
        const Json& user = field(reply, "user");
        const Json& token = field(reply, "token");
        // Nothing changes unless the reply holds both an account and a token to reach it with.
        if (!user.is_object()) throw ReplyShapeError("sign-in reply without a user");
        if (!token.is_string() || !Api::isBearerToken(qs(token.get_ref<const std::string&>()))) throw ReplyShapeError("sign-in reply without a token");
        const Json userCopy = asMap(user);
        // The token in use before sign-in is kept so it can be restored if storing the new one
        // fails.
        const std::optional<QString> previous = Api::I().token();
        try {
            co_await Api::I().setToken(qs(token.get<std::string>()));
        } catch (...) {
            // A guest session must never go on with another account's token. The store
            // failing again leaves the guest's token in use; the sheet shows the failure.
            pmDetach([](std::optional<QString> old) -> QCoro::Task<void> {
                try {
                    co_await Api::I().setToken(std::move(old));
                } catch (const StoreError&) {}
            }(previous));
            throw;
        }
        // The close step is skipped if the sheet is gone, but the user is still set below.
        if (self) {
            // Closing is allowed again: the request is over.
            Navigator::allowBack(self);
            if (auto* nav = Navigator::of(self)) nav->close(self, userCopy);
        }
        App::I().setUser(userCopy);
        co_return;
    } catch (const ApiError& e) {
        // An ApiError's own message is shown; any other exception shows the general server error
        // text.
        failure = e.message;
    } catch (...) {
        failure = kServerErrorText;
    }
    // After a failure, the sheet's state is touched only if the sheet still exists. Clearing busy_
    // and refreshing re-enables the button and back navigation.
    if (!self) co_return;
    busy_ = false;
    error_ = failure;
    refresh();
}
