#pragma once
// The rehearsal once its paper is loaded: the steps, the scores gathered on the way, the
// save and the levels it brings back.

#include "app/base/json.h"
#include "app/screens/exam/rules.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace kit {
class GmScreen;
class GmTopBar;
}  // namespace kit
class QVBoxLayout;

namespace exam {

class ExamBody : public QWidget {
    Q_OBJECT
public:
    explicit ExamBody(Json paper, QWidget* parent = nullptr);

    Step step() const { return step_; }
    const Json& scores() const { return scores_; }
    const std::optional<Json>& result() const { return result_; }
    bool saveFailed() const { return saveFailed_; }
    bool speaking() const { return speaking_; }
    int target() const { return target_; }
    bool has(Step step) const;

    // "Start the rehearsal".
    void start();
    // The back request (top bar, Esc, Alt+Left): closes on the intro and the result,
    // asks on a part.
    void back();
    // Moves on from step, storing the part's score first when scoreKey is given.
    void after(Step from, const char* scoreKey = nullptr, std::optional<int> score = std::nullopt);

protected:
    void showEvent(QShowEvent*) override;

private:
    void leave();
    void speak();
    void finish();
    void show(Step step);
    void closeScreen();
    QWidget* routePage() const;
    QWidget* intro();
    QWidget* progressRow();
    void renderProgress();
    QWidget* resultView();

    Json paper_;
    int target_ = 7;
    Step step_ = Step::intro;
    Json scores_;
    std::optional<Json> result_;
    bool saveFailed_ = false;
    bool saving_ = false;
    bool speaking_ = false;

    kit::GmScreen* page_ = nullptr;
    QVBoxLayout* slot_ = nullptr;
    QPointer<QWidget> shown_;
    QPointer<QWidget> partPage_;  // the progress row over the part shown, kept from part to part
    QPointer<QWidget> partView_;
    std::vector<QWidget*> segments_;
};

}  // namespace exam
