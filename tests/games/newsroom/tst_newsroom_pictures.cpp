// Pictures of the newsroom, phone and wide, on the stand-in's own tasks and corrections:
// the list, the writing page with a draft, the editor reading, the corrected page and its
// printed sheet. With PM_SHOTS_DIR set they are written there as PNG:
//     PM_SHOTS_DIR=/tmp/shots build/tests/tst_newsroom_pictures

#include "app/screens/games/newsroom/newsroom.h"
#include "app/screens/games/registry.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

#include <memory>

class TestNewsroomPictures : public QObject {
    Q_OBJECT
    TestServer server_;
    std::unique_ptr<Navigator> nav_;

    void shoot(const QString& name) { pictures::shoot(nav_.get(), QStringLiteral("newsroom-") + name, 800); }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        server_.startGuestSession();
        server_.clearFaults();
    }
    void cleanup() {
        nav_.reset();
        QTest::qWait(20);
    }

    void pages_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 420;
        QTest::newRow("wide") << 1200;
    }
    void pages() {
        QFETCH(int, width);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()) + QLatin1Char('-');
        nav_ = std::make_unique<Navigator>(new QWidget);
        nav_->resize(width, 820);
        nav_->show();
        [[maybe_unused]] auto t = nav_->push(gameScreen(QStringLiteral("newsroom")));
        Newsroom* room = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (room = nav_->findChild<Newsroom*>(QStringLiteral("newsroom"))) != nullptr; }, 10000));
        shoot(tag + "1-list");

        room->openTask(0);
        room->editor()->setPlainText(
            QStringLiteral("Je pense que les touristes aident les commerces du village. En été, la boulangerie vend deux fois plus "
                           "de pain, et le marché est plein le samedi. Mais les rues sont bruyantes et les loyers montent."));
        shoot(tag + "2-writing");

        // The editor takes its time: the reading page stays up meanwhile.
        server_.fault(QStringLiteral("/api/games/newsroom/correct"), Json{{"delay_ms", 2500}, {"times", 1}});
        room->send();
        QCOMPARE(room->page(), Newsroom::Page::reading);
        shoot(tag + "3-reading");

        QVERIFY(QTest::qWaitFor([&] { return room->page() == Newsroom::Page::corrected; }, 8000));
        shoot(tag + "4-corrected");

        auto* printed = room->findChild<QWidget*>(QStringLiteral("newsroom.printedText"));
        QVERIFY(printed);
        QScrollArea* area = nullptr;
        for (QWidget* w = printed->parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
        QVERIFY(area);
        area->ensureWidgetVisible(printed, 0, 40);
        shoot(tag + "5-printed");
    }
};

PM_TEST_MAIN(TestNewsroomPictures)
#include "tst_newsroom_pictures.moc"
