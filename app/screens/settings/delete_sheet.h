#pragma once
// The bottom sheet that confirms deleting the account: it deletes it on the server, then
// signs out (a new guest account starts) and leaves the settings. While it works it
// cannot be closed. A deletion that went through is not sent again: when only the
// sign-out failed, the next attempt signs out alone (the old token is gone by then).

#include <QCoroTask>
#include <QWidget>

#include <optional>

class PmButton;
class PmText;
class QVBoxLayout;

class DeleteSheet : public QWidget {
    Q_OBJECT
public:
    explicit DeleteSheet(QWidget* parent = nullptr);

    bool isBusy() const { return busy_; }
    const std::optional<QString>& error() const { return error_; }
    bool deleted() const { return deleted_; }
    QCoro::Task<void> remove();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Built once; render() shows the busy state and the last failure on the same widgets.
    void build();
    void render();
    void dismiss();
    bool busy_ = false;
    bool deleted_ = false;
    std::optional<QString> error_;
    QWidget* body_ = nullptr;
    QVBoxLayout* column_;
    QWidget* errorRow_ = nullptr;
    PmText* errorText_ = nullptr;
    PmButton* keep_ = nullptr;
    class DangerPill;
    DangerPill* pill_ = nullptr;  // the red pill
};
