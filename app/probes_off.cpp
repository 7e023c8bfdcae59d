// The library of every build but the measuring scripts' carries no probe.

#include "app/probes.h"

namespace probes {

void install(QApplication&, QWidget*) {}

}  // namespace probes
