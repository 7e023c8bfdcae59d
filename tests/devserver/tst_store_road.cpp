// The learner's second evening: the app finishes onboarding against a stand-in on a data
// file, both are closed, both start again, and Today greets the learner by name with the
// token the app kept, instead of the welcome page.

#include "app/gate.h"
#include "app/ui/kit/text.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_store.h"
#include "tests/support/harness.h"
#include "tests/support/onboarding_driver.h"

#include <QTemporaryDir>
#include <QTest>

using namespace onbtest;

class TestStoreRoad : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    TestServer server_;

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void cleanupTestCase() { server_.stop(); }

    void theNextEveningStartsWhereTheFirstEnded() {
        const QString file = dir_.filePath(QStringLiteral("stand-in.sqlite"));
        QVERIFY(server_.start(file));
        QString token;
        {
            Flow first = open(server_);
            QCOMPARE(first.gate->showing(), Gate::Showing::Onboarding);
            QVERIFY(walkTo(first, 5, QStringLiteral("Noémie")));
            QVERIFY(tapWhenReady(first.window.get(), QStringLiteral("next")));
            QVERIFY(waitForShell(first));
            token = harness::store()->values.value(QStringLiteral("token")).toString();
            QVERIFY(!token.isEmpty());
        }
        QVERIFY(server_.stop());
        QVERIFY(server_.start(file));

        Flow second = open(server_, token);
        QVERIFY(waitForShell(second));
        QTRY_VERIFY(shown<PmText>(second.window.get(), QStringLiteral("homeGreeting")));
        // "Bonjour" by day, "Bonsoir" in the evening: the name is what the first evening left.
        QTRY_VERIFY(shown<PmText>(second.window.get(), QStringLiteral("homeGreeting"))->text().endsWith(QStringLiteral(", Noémie")));
        // The same account, not a new guest made for a token the server no longer knew.
        QVERIFY(server_.requests(QStringLiteral("/api/auth/guest")).empty());
        QCOMPARE(harness::store()->values.value(QStringLiteral("token")).toString(), token);
    }
};

PM_TEST_MAIN(TestStoreRoad)
#include "tst_store_road.moc"
