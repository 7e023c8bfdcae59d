/*
 * Turns raw server and page JSON into the rehearsal's numbers: part scores, rounded levels, the
 * target marker's position and a word-count text. A fixed four-entry table drives both the score
 * keys in emptyScores and the per-skill lookups in levelsOf, so its order (listening, reading,
 * writing, speaking) is also the index order of Levels::skill. Numbers read from JSON go through
 * roundedNumber or a clamp, so non-numbers come back as none and huge values as none or a bounded
 * int.
 */
#include "app/screens/exam/rules.h"

#include <algorithm>
#include <cmath>

namespace exam {

const std::array<PartInfo, 4>& parts() {
    static const std::array<PartInfo, 4> table{{
        {Step::listening, "listening", "listening_pct", QStringLiteral("🎧"), QStringLiteral("Listening")},
        {Step::reading, "reading", "reading_pct", QStringLiteral("📖"), QStringLiteral("Reading")},
        {Step::writing, "writing", "writing_nclc", QStringLiteral("✍️"), QStringLiteral("Writing")},
        {Step::speaking, "speaking", "speaking_score", QStringLiteral("🗣️"), QStringLiteral("Speaking")},
    }};
    return table;
}

const PartInfo& partOf(Step step) {
    for (const PartInfo& p : parts())
        if (p.step == step) return p;
    // Steps outside the table (intro, result) get the first entry, listening.
    return parts()[0];
}

Json emptyScores() {
    Json scores = Json::object();
    for (const PartInfo& p : parts()) scores[p.scoreKey] = nullptr;
    return scores;
}

std::optional<int> roundedNumber(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    // The 1e9 bound keeps the int conversion below in range.
    if (!std::isfinite(d) || std::fabs(d) > 1e9) return std::nullopt;
    // std::round sends halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::round(d));
}

double itemWeight(const Json& item) {
    const Json& w = field(item, "weight");
    if (!w.is_number()) return 1.0;
    const double d = w.get<double>();
    return std::isfinite(d) ? d : 1.0;
}

double papersMaximum(const std::vector<Json>& items) {
    double total = 0;
    // Example: one item of 10 questions at weight 1 and one of 5 at weight 2 give a maximum of 20.
    for (const Json& item : items) total += double(asMaps(field(item, "questions")).size()) * itemWeight(item);
    return total;
}

std::optional<int> papersPercent(double score, double maximum) {
    if (!(maximum > 0)) return std::nullopt;
    // Weights near the end of the range make both sums infinite: no percent then.
    const double percent = score / maximum * 100.0;
    if (!std::isfinite(percent)) return std::nullopt;
    // Example: 13.5 out of 20 is 67.5 and rounds to 68; the clamp keeps the int conversion
    // defined.
    return int(std::round(std::clamp(percent, -1e9, 1e9)));
}

std::optional<int> writingLevel(const Json& reply) { return roundedNumber(field(reply, "nclc")); }

std::optional<int> speakingScore(const Json& record) {
    const Json& score = field(record, "score");
    if (!score.is_number()) return std::nullopt;
    const Json& goals = field(record, "goals_done");
    double ratio = 0;
    if (goals.is_array() && !goals.empty()) {
        int reached = 0;
        for (const Json& g : goals)
            if (g.is_boolean() && g.get<bool>()) ++reached;
        ratio = double(reached) / double(goals.size());
    }
    // Example: score 80 with goals [true, false, true, "yes"] gives ratio 2/4, factor 0.675,
    // result 54; with no goals the factor is 0.35, so 80 gives 28.
    Json scaled = score.get<double>() * (0.35 + 0.65 * ratio);
    return roundedNumber(scaled);
}

QString Levels::title() const {
    if (parts == 0) return QStringLiteral("Nothing to score yet");
    if (atTarget()) return QStringLiteral("You are at your target");
    return QStringLiteral("Here is where you stand");
}

QString Levels::sign() const { return atTarget() ? QStringLiteral("🏆") : QStringLiteral("🎓"); }

Levels levelsOf(const Json& reply, int target) {
    Levels l;
    l.target = target;
    const Json nclc = asMap(field(reply, "nclc"));
    l.parts = int(std::clamp<qint64>(asInt(field(reply, "parts")), -1000, 1000));
    l.xp = asInt(field(reply, "xp"));
    l.lowest = roundedNumber(field(reply, "lowest"));
    // Index i follows parts(), so skill[2] is always the writing level.
    for (size_t i = 0; i < parts().size(); ++i) l.skill[i] = roundedNumber(field(nclc, parts()[i].skill));
    return l;
}

Json fallbackResult() {
    Json r = Json::object();
    r["nclc"] = Json::object();
    r["lowest"] = nullptr;
    r["xp"] = 0;
    r["parts"] = 0;
    return r;
}

// A missing target reads as 7; the clamp bounds stray values before the int conversion.
int targetOf(const Json& paper) { return int(std::clamp<qint64>(asInt(field(paper, "target_nclc"), 7), -1000, 1000)); }

int markerLeft(int target, int w) {
    // Example: target 7 in a strip 200 wide gives 139; target 12 gives 199, clamped to 198; a
    // width of 1 gives 0.
    const double share = std::clamp(target / 10.0, 0.0, 1.0);
    const int left = int(share * w) - 1;
    return std::clamp(left, 0, std::max(0, w - 2));
}

QString wordsText(int n) { return QString::number(n) + (n == 1 ? QStringLiteral(" word") : QStringLiteral(" words")); }

}  // namespace exam
