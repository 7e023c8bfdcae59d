#include "tests/support/harness.h"

#include "app/base/services.h"
#include "app/base/teardown.h"
#include "app/ui/theme.h"
#include "platform/registry.h"
#include "tests/support/fake_store.h"

#include <QApplication>
#include <QPointer>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace harness {

namespace {
QPointer<platform::Registry> gRegistry;
QPointer<FakeStore> gStore;
}  // namespace

platform::Registry* installFakes() {
    delete gRegistry.data();
    gRegistry = teardown::beforeApplication(new platform::Registry);
    gStore = new FakeStore;
    gRegistry->add(QString::fromLatin1(platform::kStore), gStore);
    services::install(gRegistry);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) Pm::theme(*app);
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
    if (out.done) return;
    QEventLoop loop;
    out.loop = &loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    out.loop = nullptr;
    if (!out.done) throw std::runtime_error("harness::run: the task did not finish in time");
}

}  // namespace harness::detail
