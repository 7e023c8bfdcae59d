#pragma once
#include <QString>

namespace testpaths {
QString devserver();                   // the built stand-in server
QString fixture(const QString& name);  // a file under tests/fixtures
}  // namespace testpaths
