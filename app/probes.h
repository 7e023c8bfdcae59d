#pragma once
// The measuring probes of scripts/startup-time and scripts/bench-screens. Only the builds of
// those scripts (PARLEMONTIER_PROBES=ON) compile them into the library; every other build has
// an install() that does nothing.

class QApplication;
class QWidget;

namespace probes {

// Installs the probes that the environment asks for (PM_STARTUP_PROBE, PM_BENCH_PROBE).
void install(QApplication& app, QWidget* view);

}  // namespace probes
