#pragma once
// The random draws and the score of a round, shared by the study areas: every draw comes
// from a generator that tests can seed, and a share of right answers is a whole percent.

#include <QRandomGenerator>

#include <memory>
#include <optional>

// A new generator for one round: seeded from the system, or from the test seed when set
// (each generator made after the seed is set starts from it again).
std::unique_ptr<QRandomGenerator> pmNewRandom();
void pmSetRandomSeedForTests(std::optional<quint32> seed);

// right ÷ count × 100, halves rounded away from zero (5 of 8 is 63); 0 for no count.
int pmPercent(int right, int count);

// A uniform shuffle of a list with a generator.
template <class List>
void pmShuffle(List& list, QRandomGenerator& rng) {
    for (qsizetype i = qsizetype(list.size()) - 1; i > 0; --i) {
        const qsizetype j = qsizetype(rng.bounded(quint32(i + 1)));
        std::swap(list[i], list[j]);
    }
}
