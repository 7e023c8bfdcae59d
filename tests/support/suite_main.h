// The suites of one test folder share one program, so that their common headers are compiled
// once per folder rather than once per suite. Each suite still runs alone, in a process of its
// own: the program runs the suite it is named as (build/tests/tst_<name> is a link to it) or the
// one its first argument names.
#pragma once

#include <QTest>

namespace suites {

enum class App { Widgets, Core };
using Run = int (*)(int argc, char** argv);

// Adds the suite of the source file `file` (its name without folder and extension names it).
bool add(const char* file, App app, Run run);

}  // namespace suites

// In place of QTEST_MAIN and QTEST_GUILESS_MAIN: the application object is made by the
// program's main, as those make it, and the suite's object inside it.
#define PM_SUITE_MAIN_AS(TestObject, app)                                                                      \
    namespace {                                                                                                \
    [[maybe_unused]] const bool pmSuite##TestObject = ::suites::add(__FILE__, app, [](int argc, char** argv) { \
        TestObject tc;                                                                                         \
        QTEST_SET_MAIN_SOURCE_PATH                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                                  \
    });                                                                                                        \
    }
#define PM_TEST_MAIN(TestObject) PM_SUITE_MAIN_AS(TestObject, ::suites::App::Widgets)
#define PM_TEST_GUILESS_MAIN(TestObject) PM_SUITE_MAIN_AS(TestObject, ::suites::App::Core)
