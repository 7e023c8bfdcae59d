#pragma once
// The sheet that asks before a conversation is left: finish and see the replay, or keep
// talking; after a failed finish also a way out without the replay.

#include "app/base/json.h"

#include <QWidget>

class LeaveSheet : public QWidget {
    Q_OBJECT
public:
    // withoutReplay: offers "Leave without my replay" as well.
    explicit LeaveSheet(bool withoutReplay, QWidget* parent = nullptr);

    // What the sheet closes with; a dismissal closes it with null.
    static inline const Json kFinish = "finish";
    static inline const Json kStay = "stay";
    static inline const Json kLeave = "leave";

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};
