/*
 * init only records that setup was tried; ready stays false throughout.
 */
#include "app/core/reminders.h"

namespace {
bool gReady = false;
bool gTried = false;
}  // namespace

QCoro::Task<void> Reminders::init() {
    gTried = true;
    co_return;
}

bool Reminders::ready() { return gReady; }
bool Reminders::tried() { return gTried; }
