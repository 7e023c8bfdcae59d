// Watching a page stack: which route ended, how, and with what value, as a stack's
// owner sees it (the exam's speaking part waits for a pop down to its base this way).

#include "app/base/async.h"
#include "app/ui/navigator.h"
#include "tests/support/harness.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// Registers RouteEnding with Qt's meta-type system, so it can be held in a QVariant and compared
// by the test macros.
Q_DECLARE_METATYPE(RouteEnding)

class TestNavigatorWatch : public QObject {
    Q_OBJECT

    struct Ended {
        QWidget* page;
        RouteEnding how;
        Json result;
        // The stack's top as read inside the handler, so it tells whether the stack has already
        // changed by the time routeEnded is sent.
        QWidget* topAfter;
    };

private slots:
    void init() { harness::installFakes(); }

    void reportsPopsAndReplacementsWithTheirValues() {
        auto* base = new QWidget;
        auto nav = std::make_unique<Navigator>(base);
        nav->resize(400, 700);
        nav->show();
        std::vector<Ended> ended;
        connect(nav.get(), &Navigator::routeEnded, nav.get(), [&](QWidget* page, RouteEnding how, const Json& result) {
            ended.push_back({page, how, result, nav->top()});
        });
        auto* a = new QWidget;
        auto* b = new QWidget;
        auto* c = new QWidget;
        [[maybe_unused]] auto ta = nav->push(a);
        // Replacing a with b ends a as Replaced with the given value, and the topAfter check shows
        // that b is already on top when the signal comes.
        [[maybe_unused]] auto tb = nav->replace(a, b, {}, Json("replaced"));
        QCOMPARE(ended.size(), size_t(1));
        QCOMPARE(ended[0].page, a);
        QCOMPARE(ended[0].how, RouteEnding::Replaced);
        QCOMPARE(ended[0].result, Json("replaced"));
        QCOMPARE(ended[0].topAfter, b);

        [[maybe_unused]] auto tc = nav->push(c);
        QVERIFY(nav->pop(Json{{"score", 80}}));
        QCOMPARE(ended.back().page, c);
        QCOMPARE(ended.back().how, RouteEnding::Popped);
        QCOMPARE(ended.back().result["score"], Json(80));
        QCOMPARE(ended.back().topAfter, b);

        // Closing the named page b, now the top, with a plain number as its value leaves only the
        // base, and it makes the third ending.
        QVERIFY(nav->close(b, 7));
        QCOMPARE(ended.back().page, b);
        QCOMPARE(ended.back().result, Json(7));
        QCOMPARE(ended.back().topAfter, base);
        QCOMPARE(ended.size(), size_t(3));
    }

    void saysNothingWhenTheStackGoes() {
        auto nav = std::make_unique<Navigator>(new QWidget);
        int count = 0;
        connect(nav.get(), &Navigator::routeEnded, nav.get(), [&] { ++count; });
        [[maybe_unused]] auto t = nav->push(new QWidget);
        // Tearing down the navigator while a pushed page is still on it must send no routeEnded at
        // all.
        nav.reset();
        QCOMPARE(count, 0);
    }
};

PM_TEST_MAIN(TestNavigatorWatch)
#include "tst_navigator_watch.moc"
