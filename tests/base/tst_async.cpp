// Started tasks: whatever escapes one reaches the escape handler, with its owner while that
// lives, and in the suites it fails the running test.

#include "app/base/async.h"
#include "tests/support/harness.h"

#include <QCoroTimer>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// Checks that an exception escaping a task started by pmDetach or pmSpawn reaches the escape
// handler exactly once. The handler must get the owned flag and the owner's address while the
// owner lives, a null owner once it has been destroyed, and shown false. It also checks that tasks
// which finish normally report nothing, and that the suites' own handler turns an escape into a
// failure of the running test. The helper coroutines either throw after a short sleep, throw
// before any wait, or set a flag after a wait.
QCoro::Task<void> throwAfterWait(int ms) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
    throw std::runtime_error("nobody caught this");
}

// co_return makes this a coroutine, so the throw belongs to the task rather than to the call that
// creates it.
QCoro::Task<void> throwAtOnce() {
    throw std::logic_error("thrown before any wait");
    co_return;
}

QCoro::Task<void> finishAfterWait(bool* done) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    *done = true;
}

// Rethrows the stored exception to read its what(); an exception not derived from std::exception
// gives an empty string.
QString whatOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromLatin1(e.what());
    } catch (...) {
        return {};
    }
}

}  // namespace

class TestAsync : public QObject {
    Q_OBJECT
private slots:
    void escapesReachTheHandler_data() {
        QTest::addColumn<QString>("starter");
        QTest::addColumn<bool>("owned");
        QTest::addColumn<bool>("ownerLives");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("detached, after a wait") << "detach" << false << false << false;
        QTest::newRow("detached, before any wait") << "detach" << false << false << true;
        QTest::newRow("owned, owner alive") << "start" << true << true << false;
        QTest::newRow("owned, owner gone meanwhile") << "start" << true << false << false;
    }
    void escapesReachTheHandler() {
        QFETCH(QString, starter);
        QFETCH(bool, owned);
        QFETCH(bool, ownerLives);
        QFETCH(bool, atOnce);
        harness::CaughtEscapes caught;
        auto owner = std::make_unique<QObject>();
        QObject* const ownerAddress = owner.get();
        QCoro::Task<void> task = atOnce ? throwAtOnce() : throwAfterWait(20);
        if (starter == QLatin1String("detach")) pmDetach(std::move(task));
        else pmSpawn(owner.get(), std::move(task));
        // Destroying the owner before the 20 ms wait ends means the handler must see a null owner
        // even though the task was owned.
        if (!ownerLives) owner.reset();
        QVERIFY(QTest::qWaitFor([&] { return caught.count > 0; }, 2000));
        QCOMPARE(caught.count, 1);
        QCOMPARE(caught.last->owned, owned);
        QVERIFY(caught.last->owner == (owned && ownerLives ? ownerAddress : nullptr));
        QVERIFY(!caught.last->shown);
        QCOMPARE(whatOf(caught.last->error), atOnce ? QStringLiteral("thrown before any wait") : QStringLiteral("nobody caught this"));
    }

    void aTaskThatEndsWellReportsNothing() {
        harness::CaughtEscapes caught;
        bool owned = false, detached = false;
        QObject owner;
        pmSpawn(&owner, finishAfterWait(&owned));
        pmDetach(finishAfterWait(&detached));
        QVERIFY(QTest::qWaitFor([&] { return owned && detached; }, 5000));
        QCOMPARE(caught.count, 0);
    }

    // The suites' own handler: the escape fails the test that is running.
    void anEscapeFailsTheRunningTest() {
        const int before = harness::escapes();
        // QEXPECT_FAIL with Continue turns the failure the escape causes into an expected one, so
        // the test goes on to count the escape.
        QEXPECT_FAIL("", "a started task's exception that nobody caught fails the test", Continue);
        pmDetach(throwAfterWait(5));
        QVERIFY(QTest::qWaitFor([&] { return harness::escapes() > before; }, 2000));
        // Exactly one escape, from the one task started.
        QCOMPARE(harness::escapes(), before + 1);
    }
};

PM_TEST_GUILESS_MAIN(TestAsync)
#include "tst_async.moc"
