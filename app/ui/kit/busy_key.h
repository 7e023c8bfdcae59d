#pragma once
// One action at a time on a screen, named by a key ("save", "tutor:elise"): the key of the
// running action, none when idle. A second action is refused while one runs. run() shows
// the outcome as a toast on the screen: the success text, or the failure's message (a server
// message as it is, anything else as the general error text). The screen shows the key in
// place on changed().

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

class QWidget;

struct PmBusyRunOptions {
    bool clearFocus = false;     // the focused field lets go of the keyboard first
    bool holdOnSuccess = false;  // the key stays once the action went through (the screen is reloaded)
};

class PmBusyKey : public QObject {
    Q_OBJECT
public:
    explicit PmBusyKey(QWidget* screen);

    const QString& key() const { return key_; }
    bool idle() const { return key_.isEmpty(); }
    bool is(const QString& key) const { return !key_.isEmpty() && key_ == key; }

    // Takes the key for an action the screen runs itself; false when another action runs.
    bool start(const QString& key);
    void finish();

    // Runs call under key with its toasts; false when refused or failed. The key is let go
    // at the end unless the action went through with holdOnSuccess.
    QCoro::Task<bool> run(QString key, std::function<QCoro::Task<void>()> call, QString success, PmBusyRunOptions options = {});

signals:
    void changed();

private:
    void set(const QString& key);
    QWidget* screen_;
    QString key_;
};
