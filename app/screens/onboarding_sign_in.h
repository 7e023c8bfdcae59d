#pragma once
// The sign-in sheet: e-mail and password for an existing account. On success the token
// is stored, the sheet closes with the account's user record, and App takes that record.

#include "app/core/json.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class PmButton;
class PmText;
namespace onb {
class Field;
}

class SignInSheet : public QWidget {
    Q_OBJECT
public:
    // close runs with the signed-in user once the token is stored.
    explicit SignInSheet(QWidget* parent = nullptr);
    ~SignInSheet() override;

    bool ready() const;
    bool busy() const { return busy_; }
    const std::optional<QString>& error() const { return error_; }
    QCoro::Task<void> login();

    QSize sizeHint() const override;

private:
    void refresh();

    onb::Field* email_;
    onb::Field* password_;
    PmText* errorLine_;
    PmButton* button_;
    bool busy_ = false;
    std::optional<QString> error_;
};
