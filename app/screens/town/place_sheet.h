#pragma once
// The sheet of one town place: its picture, who the learner will talk with, the level
// selector, the level's twist and goals, past visits, and "Walk in →", which closes the
// sheet with the level to play.

#include "app/base/json.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class PmCard;
class PmClock;
class PmSeg;
class PmText;
class QScrollArea;
class QVBoxLayout;

class PlaceSheet : public QWidget {
    Q_OBJECT
public:
    PlaceSheet(Json place, int startLevel, QWidget* parent = nullptr);

    int selected() const { return level_; }
    void select(int level);
    // The level shown: the first whose number is the selected one, else the first; none without levels.
    const Json* shownLevel() const;
    // What "Walk in →" closes the sheet with.
    int walkInLevel() const;
    void walkIn();
    // "Easy", "Medium", "Hard", or "Level N".
    static QString segmentLabel(qint64 level);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void buildLevelPart();
    void showLevel(bool animate);
    // The level selector shows the selected level.
    void showSegment();

    Json place_;
    std::vector<Json> levels_;
    int level_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    PmSeg* segments_ = nullptr;
    QWidget* levelPart_ = nullptr;
    QVBoxLayout* levelHolder_ = nullptr;
    QWidget* twistBox_ = nullptr;
    PmText* twist_ = nullptr;
    PmCard* goals_ = nullptr;
    struct GoalRow {
        QWidget* row;
        PmText* text;
    };
    std::vector<GoalRow> goalRows_;
    QPointer<PmClock> fade_;  // the level's fade-in, replaced by the next pick
};
