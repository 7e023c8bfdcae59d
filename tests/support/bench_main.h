#pragma once
// The main of a benchmark of screens: a widget application in the app's theme, then
// Google Benchmark with its own command line.

#include "app/ui/kit/accessible.h"
#include "app/ui/theme.h"

#include <QApplication>

#include <benchmark/benchmark.h>

inline int pmBenchMain(int argc, char** argv) {
    QApplication app(argc, argv);
    Pm::theme(app);
    pmInstallAccessibility();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
