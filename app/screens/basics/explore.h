#pragma once
// The first tab of a topic: every item to tap and hear, the selected one large in the
// dark focus panel, the whole topic played aloud in turn, and the way on to saying them.

#include "app/base/json.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <vector>

namespace kit {
class GmChip;
}  // namespace kit
class PmLabel;
class PmText;
class QScrollArea;
class QVBoxLayout;

namespace basics {

class FocusPanel;

class Explore : public QWidget {
    Q_OBJECT
public:
    Explore(const Json& topic, std::function<void()> onSay, QWidget* parent = nullptr);
    ~Explore() override;

    int selected() const { return selected_; }
    const QSet<int>& heard() const { return heard_; }
    bool playing() const { return playing_; }
    int itemCount() const { return int(items_.size()); }

    QCoro::Task<void> sayItem(int i, bool slow = false);
    QCoro::Task<void> playAll();

    static constexpr int kPauseMs = 450;

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void refresh();
    void buildFocus();
    void fitFocus();
    void sayExample();

    std::vector<Json> items_;
    QString kind_;
    QString intro_;
    std::function<void()> onSay_;
    int selected_ = 0;
    QSet<int> heard_;
    bool playing_ = false;
    int generation_ = 0;

    FocusPanel* focus_ = nullptr;
    QScrollArea* focusScroll_ = nullptr;
    QPointer<QWidget> focusContent_;
    PmLabel* count_ = nullptr;
    kit::GmChip* playChip_ = nullptr;
    QList<QWidget*> cells_;  // tiles or rows, in item order
};

}  // namespace basics
