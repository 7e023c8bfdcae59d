#pragma once
// The sign-in sheet: e-mail and password for an existing account. On success the token
// is stored, the sheet closes with the account's user record, and App takes that record.

#include "app/base/json.h"
#include "app/screens/first_run/parts.h"
#include "app/ui/kit/field.h"
#include "app/ui/kit/sheet_panel.h"

#include <QCoroTask>

#include <optional>

class PmButton;
class PmText;

// Shown as a bottom sheet; closes it with the signed-in user once the token is stored,
// and refuses to be dismissed while the request runs.
class SignInSheet : public kit::SheetPanel {
    Q_OBJECT
public:
    explicit SignInSheet(QWidget* parent = nullptr);
    ~SignInSheet() override;

    bool ready() const;
    bool busy() const { return busy_; }
    const std::optional<QString>& error() const { return error_; }
    QCoro::Task<void> login();

private:
    void refresh();

    PmField* email_;
    PmField* password_;
    PmText* errorLine_;
    PmButton* button_;
    bool busy_ = false;
    std::optional<QString> error_;
};
