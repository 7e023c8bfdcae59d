#pragma once
// The writing part of the rehearsal: an answer to a reader's letter, sent to the town
// newspaper's editor, whose estimated level is the part's score.

#include "app/base/json.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kit {
class FillScroll;
}  // namespace kit
class PmButton;
class PmText;
class QPlainTextEdit;
class QVBoxLayout;

namespace exam {

class Writing : public QWidget {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<int> level)>;
    Writing(Json task, Done done, QWidget* parent = nullptr);

    int target() const;  // the words asked for: "min_words", 120 without one
    int words() const;
    bool busy() const { return busy_; }
    const std::optional<Json>& reply() const { return reply_; }
    QPlainTextEdit* field() const { return field_; }

    // "Send to the editor" (from eight words, whatever the target).
    void send();

private:
    void updateCount();
    void showCorrection();

    Json task_;
    Done done_;
    bool busy_ = false;
    bool finished_ = false;
    std::optional<Json> reply_;

    kit::FillScroll* scroll_ = nullptr;
    QPlainTextEdit* field_ = nullptr;
    PmText* count_ = nullptr;
    PmText* shorter_ = nullptr;
    PmButton* send_ = nullptr;
    PmButton* skip_ = nullptr;
};

}  // namespace exam
