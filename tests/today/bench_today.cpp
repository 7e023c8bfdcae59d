// Today at rest, as the window shows it: the leaves falling over the hero and its slow
// zoom, with the plan below and nothing else happening, against the stand-in server.
// Each iteration is one second of rest; its CPU time in ms (worker threads included) is
// ten times the share of a core that Today keeps busy.
//  - todayAtRest: the event loop with the screen's own clocks (what the app does; the
//    app's whole process is measured by scripts/bench-screens);
//  - todayRestFrames: the same second drawn frame by frame by hand, 10 frames of the
//    leaves and every third one a frame of the zoom, as their shared timer paces them;
//    no timer runs, so an instruction profile counts the same frames every time:
//        valgrind --tool=callgrind --toggle-collect='*restFrame*'
//            build/tests/bench_today --benchmark_filter=todayRestFrames

#include "app/session/state.h"
#include "app/screens/today/home.h"
#include "app/ui/kit/image.h"
#include "app/ui/kit/leaves.h"
#include "app/ui/motion.h"
#include "app/ui/navigator.h"
#include "tests/support/bench_main.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The event loop for ms, sleeping between events.
void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

[[gnu::noinline]] void restSecond() { wait(1000); }

// Paints what a frame changed, as the window's update request does.
[[gnu::noinline]] void restFrame(QWidget* window, PmLeaves* leaves, PmImage* zoom, int frame) {
    leaves->setSeconds(3.0 + frame / 10.0);
    if (frame % 3 == 0) {
        const double e = ease::inOut(0.5 + frame / (10.0 * 24));  // its fastest: every frame repaints
        zoom->setZoom(1.03 + 0.11 * e, {-0.02 * e * zoom->width(), -0.015 * e * zoom->height()});
    }
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window, &update);
}

// Today on a phone-sized window, its plan loaded and its picture shown, entrances over.
struct Today {
    TestServer server;
    std::unique_ptr<Navigator> nav;
    PmLeaves* leaves = nullptr;
    PmImage* zoom = nullptr;

    bool open() {
        if (!server.start()) return false;
        server.startGuestSession();
        HomeScreen::setNowForTests(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        nav = std::make_unique<Navigator>(new HomeScreen);
        nav->resize(390, 844);
        nav->show();
        leaves = nav->findChild<PmLeaves*>(QStringLiteral("leaves"));
        zoom = nav->findChild<PmImage*>(QStringLiteral("heroPicture"));
        for (int waited = 0; waited < 3000 || (zoom && !zoom->hasPicture() && waited < 10000); waited += 100) wait(100);
        return leaves && zoom && zoom->hasPicture() && App::I().home();
    }
    ~Today() {
        nav.reset();
        HomeScreen::setNowForTests(std::nullopt);
    }
};

void todayAtRest(benchmark::State& state) {
    Today today;
    if (!today.open()) {
        state.SkipWithError("Today did not load its plan and picture from the stand-in");
        return;
    }
    for (auto _ : state) restSecond();
}
BENCHMARK(todayAtRest)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

void todayRestFrames(benchmark::State& state) {
    Today today;
    if (!today.open()) {
        state.SkipWithError("Today did not load its plan and picture from the stand-in");
        return;
    }
    struct Counter : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++n;
            return false;
        }
    } counter;
    today.leaves->installEventFilter(&counter);
    today.zoom->installEventFilter(&counter);
    for (auto _ : state)
        for (int frame = 0; frame < 10; ++frame) restFrame(today.nav.get(), today.leaves, today.zoom, frame);
    state.counters["paints"] = counter.n;
}
BENCHMARK(todayRestFrames)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) { return pmBenchMain(argc, argv); }
