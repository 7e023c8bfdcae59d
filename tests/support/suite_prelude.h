// Included first in every suite and support file: QtTest, and qfloat16 complete. QCOMPARE on
// two Json values weighs QtTest's qfloat16 overload, and nlohmann's converting constructor
// asks that type to be complete.
#pragma once
#include <QTest>
#include <QtCore/qfloat16.h>
// PM_TEST_MAIN: a suite's entry in its folder's program.
#include "tests/support/suite_main.h"
