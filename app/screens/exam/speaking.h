#pragma once
// The speaking part of the rehearsal: a page over the exam holding a page stack of its
// own, whose base lies under a live debate and then its replay. When a page is popped
// down to the base, the value it was closed with (the finish record, or nothing) is the
// page's result, handed over once.

#include "app/base/json.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class Navigator;

namespace exam {

class SpeakingPage : public QWidget {
    Q_OBJECT
public:
    explicit SpeakingPage(QString debateId, QWidget* parent = nullptr);

    Navigator* stack() const { return stack_; }
    QWidget* base() const { return base_; }
    bool closed() const { return closed_; }

    static const QString kBaseName;  // "exam-base"

protected:
    void showEvent(QShowEvent*) override;

private:
    void close(const Json& result);

    QString debateId_;
    Navigator* stack_ = nullptr;
    QWidget* base_ = nullptr;
    bool started_ = false;
    bool closed_ = false;
};

}  // namespace exam
