// One frame of the runner's scene, 480 × 230, mid-jump: sky, hills, ground, the obstacle
// with its word card, and the runner. A frame every 16 ms leaves a few milliseconds at most.

#include "app/screens/games/runner/runner_scene.h"
#include "tests/support/bench_main.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// One frame, kept out of line so that an instruction profile can count frames alone:
//     valgrind --tool=callgrind --toggle-collect='*sceneFrame(*' tests/bench_runner
[[gnu::noinline]] void sceneFrame(RunnerScene& scene, QImage& image, double d) {
    scene.setFrame(d, d, RunnerPhase::jump, 0.3);
    scene.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void runnerFrame(benchmark::State& state) {
    RunnerScene scene;
    scene.resize(480, RunnerScene::kHeight);
    scene.ensurePolished();
    scene.setWord(QStringLiteral("l'écureuil"), QStringLiteral("the squirrel, a small animal of the woods"), 4);
    QImage image(scene.size(), QImage::Format_ARGB32_Premultiplied);
    double d = 3.0;
    for (auto _ : state) {
        d += 0.016;
        sceneFrame(scene, image, d);
    }
}
BENCHMARK(runnerFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return pmBenchMain(argc, argv); }
