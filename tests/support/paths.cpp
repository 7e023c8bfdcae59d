/*
 * Builds test paths from the compile-time definitions PM_DEVSERVER_PATH and PM_TEST_FIXTURES.
 */
#include "tests/support/paths.h"

namespace testpaths {
QString devserver() { return QStringLiteral(PM_DEVSERVER_PATH); }
QString fixture(const QString& name) { return QStringLiteral(PM_TEST_FIXTURES) + QLatin1Char('/') + name; }
}  // namespace testpaths
