// Speed of the speaking road's per-chunk work: the recorder delivers a 4000-byte chunk
// (125 ms of 16 kHz audio) at a time, and the live word view rescores at every partial
// transcript. Both must take a small fraction of those 125 ms.

#include "app/speech/live.h"
#include "app/speech/match.h"

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

const QString kTarget = QStringLiteral(
    "Le samedi matin, je vais au marché avec ma sœur pour acheter des pommes, du pain frais, un peu de fromage "
    "et des fleurs ; ensuite nous prenons un café près de la gare avant de rentrer à la maison.");

const QString kHeard = QStringLiteral(
    "le samedi matin je vais au marche avec ma soeur pour acheter des pommes du pain frais un peu de fromage "
    "et des fleur ensuite on prend un cafe pres de la gare avant de rentrer a la mais");

QByteArray chunk() {
    QByteArray b(4000, '\0');
    for (int i = 0; i + 1 < b.size(); i += 2) {
        const auto s = qint16(8000 * std::sin(i * 0.05));
        b[i] = char(s & 0xff);
        b[i + 1] = char((s >> 8) & 0xff);
    }
    return b;
}

void compareWords40(benchmark::State& state) {
    const int words = int(kTarget.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
    for (auto _ : state) {
        WordMatch m = compareWords(kTarget, kHeard);
        benchmark::DoNotOptimize(m);
    }
    state.counters["words"] = words;
}
BENCHMARK(compareWords40)->Unit(benchmark::kMicrosecond);

// Base64 of one chunk into its JSON frame, as Live sends it.
void pcmToFrame(benchmark::State& state) {
    const QByteArray pcm = chunk();
    for (auto _ : state) {
        QString f = QString::fromLatin1(Live::frame(pcm, false));
        benchmark::DoNotOptimize(f);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * pcm.size());
}
BENCHMARK(pcmToFrame)->Unit(benchmark::kMicrosecond);

// The whole feed path while the connection is not open yet: buffer, flush, frame, queue.
void feedChunk(benchmark::State& state) {
    const QByteArray pcm = chunk();
    int fed = 0;
    for (auto _ : state) {
        Live::I().feed(pcm);
        if (++fed == Live::kQueueLimit) {
            state.PauseTiming();
            Live::I().cancel();
            fed = 0;
            state.ResumeTiming();
        }
    }
    Live::I().cancel();
}
BENCHMARK(feedChunk)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
