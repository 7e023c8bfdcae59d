// Tasks started from a widget: its life bounds what they do, a failure goes to the caller's
// failure state, and one nobody caught shows as the error toast of its page.

#include "app/base/api.h"
#include "app/ui/kit/pull_refresh.h"
#include "app/ui/kit/toast.h"
#include "app/ui/start.h"
#include "tests/support/harness.h"

#include <QCoroTimer>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace kit;

namespace {

enum class Ends { Value, ApiFailure, Fault };

// reached is set once the wait is over: from there the task and its starter end at once.
QCoro::Task<int> afterWait(Ends how, bool* reached) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    *reached = true;
    if (how == Ends::ApiFailure) throw ApiError(503, QStringLiteral("Le serveur se repose."));
    if (how == Ends::Fault) throw std::runtime_error("a fault");
    co_return 7;
}

QCoro::Task<void> voidAfterWait(Ends how, bool* reached) {
    const int v = co_await afterWait(how, reached);
    Q_UNUSED(v);
}

// A page in a window, as toasts find it.
struct StartPage {
    QWidget window;
    QWidget* page;
    StartPage() : page(new QWidget(&window)) {
        window.resize(420, 820);
        page->setGeometry(window.rect());
        page->setProperty("pmPage", true);
        window.show();
    }
};

}  // namespace

Q_DECLARE_METATYPE(Ends)

class TestStart : public QObject {
    Q_OBJECT
private slots:
    void init() { harness::installFakes(); }

    void outcomeWhileTheWidgetLives_data() {
        QTest::addColumn<Ends>("how");
        QTest::addColumn<bool>("giveFailed");
        QTest::addColumn<QString>("shown");   // what done or failed received
        QTest::addColumn<bool>("escapes");    // reaches the escape handler
        QTest::addColumn<bool>("shownFlag");  // ... saying it was shown
        QTest::newRow("value") << Ends::Value << true << "7" << false << false;
        QTest::newRow("server failure, shown by the caller") << Ends::ApiFailure << true << "Le serveur se repose." << false << false;
        QTest::newRow("server failure, nobody to show it") << Ends::ApiFailure << false << "" << true << false;
        QTest::newRow("fault, failure state shown and reported") << Ends::Fault << true << "Something went wrong. Please try again." << true << true;
        QTest::newRow("fault, nobody to show it") << Ends::Fault << false << "" << true << false;
    }
    void outcomeWhileTheWidgetLives() {
        QFETCH(Ends, how);
        QFETCH(bool, giveFailed);
        QFETCH(QString, shown);
        QFETCH(bool, escapes);
        QFETCH(bool, shownFlag);
        harness::CaughtEscapes caught;
        QWidget widget;
        QString got;
        bool ended = false;
        PmFailed failed;
        if (giveFailed) failed = [&](const QString& m) { got = m, ended = true; };
        bool reached = false;
        pmStart<int>(
            &widget, afterWait(how, &reached), [&](int v) { got = QString::number(v), ended = true; }, failed);
        QVERIFY(QTest::qWaitFor([&] { return reached; }, 5000));
        QCOMPARE(got, shown);
        QCOMPARE(ended, !shown.isEmpty());
        QCOMPARE(caught.count, escapes ? 1 : 0);
        if (escapes) {
            QVERIFY(caught.last->owner == &widget);
            QCOMPARE(caught.last->shown, shownFlag);
        }
    }

    // A follow-up that throws (done or failed alike) is a fault of the widget's: it reaches
    // the handler instead of ending with the detached task.
    void aFollowUpThatThrowsIsReported_data() {
        QTest::addColumn<Ends>("how");
        QTest::newRow("done throws") << Ends::Value;
        QTest::newRow("failed throws") << Ends::ApiFailure;
    }
    void aFollowUpThatThrowsIsReported() {
        QFETCH(Ends, how);
        harness::CaughtEscapes caught;
        QWidget widget;
        bool reached = false;
        // The value type comes from the task: the lambda needs no spelled-out function type.
        pmStart(
            &widget, afterWait(how, &reached), [](int) { throw std::runtime_error("done broke"); }, [](const QString&) { throw std::runtime_error("failed broke"); });
        QVERIFY(QTest::qWaitFor([&] { return reached; }, 5000));
        QTRY_COMPARE(caught.count, 1);
        QVERIFY(caught.last->owner == &widget);
        QVERIFY(!caught.last->shown);
    }

    // Once the widget is gone nothing of the task's follow-up runs; a server failure it
    // would have shown is no fault, anything else still is.
    void theWidgetsEndEndsTheEffects_data() {
        QTest::addColumn<Ends>("how");
        QTest::addColumn<bool>("escapes");
        QTest::newRow("value") << Ends::Value << false;
        QTest::newRow("server failure") << Ends::ApiFailure << false;
        QTest::newRow("fault") << Ends::Fault << true;
    }
    void theWidgetsEndEndsTheEffects() {
        QFETCH(Ends, how);
        QFETCH(bool, escapes);
        harness::CaughtEscapes caught;
        int calls = 0;
        auto widget = std::make_unique<QWidget>();
        bool reached = false;
        pmStart(
            widget.get(), voidAfterWait(how, &reached), [&] { ++calls; }, [&](const QString&) { ++calls; });
        widget.reset();
        QVERIFY(QTest::qWaitFor([&] { return reached; }, 5000));
        QCOMPARE(calls, 0);
        QCOMPARE(caught.count, escapes ? 1 : 0);
        if (escapes) QVERIFY(!caught.last->owner);
    }

    // The program's handler: the failure shows on the page of the task's widget, with the
    // server's message or the generic one; with the widget gone, nowhere.
    void theProgramShowsWhatNobodyCaught_data() {
        QTest::addColumn<Ends>("how");
        QTest::addColumn<bool>("ownerLives");
        QTest::addColumn<QString>("toast");
        QTest::newRow("fault") << Ends::Fault << true << "Something went wrong. Please try again.";
        QTest::newRow("server failure") << Ends::ApiFailure << true << "Le serveur se repose.";
        QTest::newRow("fault of a widget that is gone") << Ends::Fault << false << "";
    }
    void theProgramShowsWhatNobodyCaught() {
        QFETCH(Ends, how);
        QFETCH(bool, ownerLives);
        QFETCH(QString, toast);
        StartPage shown;
        pmShowEscapes(&shown.window);
        auto* screen = new QWidget(shown.page);
        bool reached = false;
        pmStart(screen, voidAfterWait(how, &reached), {});
        if (!ownerLives) delete screen;
        QVERIFY(QTest::qWaitFor([&] { return reached; }, 5000));
        Toast* t = Toast::current(shown.page);
        harness::failTestsOnEscapes();
        QCOMPARE(t ? t->text() : QString(), toast);
        if (t) QVERIFY(t->isError());
    }

    // A refresh that lets a server failure through still ends the pull, and says so.
    void aFailedRefreshSettlesAndShows() {
        StartPage shown;
        auto* area = new QScrollArea(shown.page);
        area->setGeometry(shown.page->rect());
        area->setWidget(new QWidget);
        bool reached = false;
        auto* pull = new PmPullRefresh(area, [&reached] { return voidAfterWait(Ends::ApiFailure, &reached); });
        pull->trigger();
        QVERIFY(pull->isRefreshing());
        QTRY_VERIFY(!pull->isRefreshing());
        Toast* t = Toast::current(shown.page);
        QVERIFY(t);
        QCOMPARE(t->text(), QStringLiteral("Le serveur se repose."));
    }
};

PM_TEST_MAIN(TestStart)
#include "tst_start.moc"
