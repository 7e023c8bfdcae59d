/*
 * Keeps an optional test seed in a function-local static and builds each round's generator from it
 * or from the system; also turns right answers into a rounded whole percent.
 */
#include "app/ui/kit/draws.h"

#include <cmath>

namespace {
std::optional<quint32>& testSeed() {
    static std::optional<quint32> seed;
    return seed;
}
}  // namespace

std::unique_ptr<QRandomGenerator> pmNewRandom() {
    if (testSeed()) return std::make_unique<QRandomGenerator>(*testSeed());
    return std::make_unique<QRandomGenerator>(QRandomGenerator::securelySeeded());
}

void pmSetRandomSeedForTests(std::optional<quint32> seed) { testSeed() = seed; }

int pmPercent(int right, int count) {
    if (count <= 0) return 0;
    // For 5 of 8: 0.625 × 100 = 62.5, which rounds to 63.
    return int(std::round(double(right) / double(count) * 100.0));  // std::round: halves away from zero
}
