#pragma once
// The exam rehearsal's arithmetic, apart from its pages: part scores, levels against the
// target, and the texts that follow from them.

#include "app/base/json.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace exam {

enum class Step { intro, listening, reading, writing, speaking, result };

struct PartInfo {
    Step step;
    const char* skill;     // the key of every "nclc" map
    const char* scoreKey;  // the key sent to the server
    QString emoji;
    QString name;
};
const std::array<PartInfo, 4>& parts();
const PartInfo& partOf(Step step);

// The scores as sent: exactly the four keys, in order, all null at first.
Json emptyScores();

// Halves away from zero; none for anything that is not a number.
std::optional<int> roundedNumber(const Json& v);

// An item's points per right answer: its "weight" when a number, else 1.
double itemWeight(const Json& item);
// The highest score a paper part can reach: questions × weight over all items.
double papersMaximum(const std::vector<Json>& items);
// A share of that maximum as a whole percentage; none when there is nothing to score.
std::optional<int> papersPercent(double score, double maximum);

// The editor's "nclc", rounded, as the writing level; none when it is not a number.
std::optional<int> writingLevel(const Json& reply);
// The debate's finish record as a speaking score: "score" × (0.35 + 0.65 × the share of
// "goals_done" entries that are exactly true), rounded; none without a numeric "score".
std::optional<int> speakingScore(const Json& record);

// The levels of the server's reply to a saved rehearsal, against the target.
struct Levels {
    int target = 7;
    int parts = 0;
    qint64 xp = 0;
    std::optional<int> lowest;
    std::array<std::optional<int>, 4> skill;  // listening, reading, writing, speaking
    bool atTarget() const { return lowest && *lowest >= target && parts == 4; }
    bool meets(int i) const { return skill[size_t(i)] && *skill[size_t(i)] >= target; }
    QString title() const;
    QString sign() const;
};
Levels levelsOf(const Json& reply, int target);
// The reply kept when the save failed: nothing scored.
Json fallbackResult();

// The learner's target: "target_nclc" read as a whole number, 7 without one.
int targetOf(const Json& paper);
// Left edge of the target marker in a strip w wide.
int markerLeft(int target, int w);

// "0 words", "1 word", "9 words".
QString wordsText(int n);

}  // namespace exam
