/*
 * Holds the suite-wide state behind harness.h: a count of escaped task exceptions, and the current
 * registry and its FakeStore. A static initializer installs the escape handler as the program
 * loads. installFakes replaces the registry and installs services and the handler again. waitDone
 * works with detail::drive: drive marks the outcome done and quits the loop it finds, while
 * waitDone runs that loop until then or until the timeout.
 */
#include "tests/support/harness.h"

#include "app/base/async.h"
#include "app/base/services.h"
#include "app/base/teardown.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/server_pictures.h"
#include "app/ui/session_ties.h"
#include "app/ui/theme.h"
#include "platform/registry.h"
#include "tests/support/fake_store.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <cstdio>
#include <exception>
#include <string>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace harness {

namespace {

int gEscapes = 0;

// Rethrows to reach the message, since an exception_ptr cannot be inspected otherwise.
std::string whatOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception of unknown type";
    }
}

// A started task's exception that nobody caught fails the running test; outside a test
// function there is no test to fail, so the suite ends.
void failRunningTest(const tasks::Escape& escape) {
    ++gEscapes;
    const std::string message = "A started task failed and nobody caught it: " + whatOf(escape.error);
    if (QTest::currentTestFunction()) QTest::qFail(message.c_str(), __FILE__, __LINE__);
    else qFatal("%s", message.c_str());
}

// Runs during static initialization, so escapes fail tests even in suites that never call
// installFakes.
[[maybe_unused]] const bool gEscapesFail = [] {
    tasks::setEscapeHandler(failRunningTest);
    return true;
}();
QPointer<platform::Registry> gRegistry;
QPointer<FakeStore> gStore;
}  // namespace

void failTestsOnEscapes() { tasks::setEscapeHandler(failRunningTest); }

int escapes() { return gEscapes; }

platform::Registry* installFakes() {
    // The first time, the QPointer is null and nothing is deleted; after that, the old registry
    // goes before the new one is made.
    delete gRegistry.data();
    gRegistry = teardown::beforeApplication(new platform::Registry);
    gStore = new FakeStore;
    gRegistry->add(QString::fromLatin1(platform::kStore), gStore);
    services::install(gRegistry);
    failTestsOnEscapes();
    pmTieSessionToSpeech();
    pmTakePicturesFromServer();
    // Theme and accessibility apply only under a QApplication, not a plain core application.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        Pm::theme(*app);
        pmInstallAccessibility();
    }
    return gRegistry;
}

FakeStore* store() { return gStore; }

void endWithSuite(QProcess& child) {
    const pid_t suite = ::getpid();
    child.setChildProcessModifier([suite] {
        // Runs in the child between fork and exec; only async-signal-safe calls here.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != suite) ::_exit(1);  // the suite died before the line above
    });
}

}  // namespace harness

namespace harness::detail {

void waitDone(Outcome& out, int timeoutMs) {
    // A task that already finished needs no loop, and drive found none to quit.
    if (out.done) return;
    QEventLoop loop;
    // drive quits this loop through out.loop when the task ends; the timer quits it after
    // timeoutMs.
    out.loop = &loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    out.loop = nullptr;
    // On a timeout, run() throws this instead of returning a value.
    if (!out.done) throw std::runtime_error("harness::run: the task did not finish in time");
}

}  // namespace harness::detail
