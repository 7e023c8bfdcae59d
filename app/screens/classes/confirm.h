#pragma once
// "Delete <name>?": a small dialog over the page with "Keep it" and a red "Delete". It
// is a sheet of the page stack, so its answer is awaited like any route: true for
// "Delete", false for "Keep it" or a dismissal.

#include <QCoroTask>
#include <QWidget>

class ConfirmDelete : public QWidget {
    Q_OBJECT
public:
    explicit ConfirmDelete(const QString& name, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Shows the dialog on the stack that holds context; true only for "Delete".
    static QCoro::Task<bool> ask(QWidget* context, QString name);

protected:
    void paintEvent(QPaintEvent*) override;
};
