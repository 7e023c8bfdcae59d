// An entrance or a pick's feedback that moves its widget through the kit's transform effect
// leaves nothing behind: once it has played, the window on the screen (its backing store)
// shows what a fresh picture of it shows, wherever the widget sits (mid-page, at the
// window's foot, at the foot of a scrolling list, beside a page's edge), and an opaque
// panel inside it is painted again when the effect turns off. An entrance plays once per
// widget.

#include "app/ui/kit/effect.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using namespace kit;

using screentest::onScreen;

namespace {

QWidget* filled(QWidget* parent, QColor colour) {
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    return w;
}

// Pixels that differ between the screen and a fresh picture, with where the first is.
QString difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return QStringLiteral("sizes differ");
    int count = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (!count) first = {x, y};
                ++count;
            }
    return count ? QStringLiteral("%1 pixels differ, the first at %2,%3").arg(count).arg(first.x()).arg(first.y()) : QString();
}

}  // namespace

class TestKitEntrances : public QObject {
    Q_OBJECT

private slots:
    void entranceLeavesNoTrail_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("withWindow");
        // "rise" is a screen's own entrance through the effect: fades in, rises 14 px.
        for (const char* kind : {"pop", "shake", "flash", "streak", "rise"}) {
            for (const char* where : {"middle", "window foot", "list foot", "page edge"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(kind), QLatin1String(where))))
                    << QString::fromLatin1(kind) << QString::fromLatin1(where) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, shown with its window").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << QStringLiteral("middle") << true;
        }
    }
    void entranceLeavesNoTrail() {
        QFETCH(QString, kind);
        QFETCH(QString, where);
        QFETCH(bool, withWindow);
        QWidget window;
        window.resize(420, 640);
        QWidget* page = filled(&window, Pm::cream);
        page->setGeometry(window.rect());
        QWidget* area = page;
        if (where == QLatin1String("list foot")) {
            // A list whose viewport ends above the window's foot, over a darker foot.
            filled(page, Pm::sand)->setGeometry(0, 500, 420, 140);
            auto* scroll = new QScrollArea(page);
            scroll->setGeometry(0, 0, 420, 500);
            scroll->setFrameShape(QFrame::NoFrame);
            QWidget* content = filled(nullptr, Pm::cream);
            content->setFixedSize(420, 900);
            scroll->setWidget(content);
            area = content;
        }
        if (!withWindow) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        // An opaque panel (filled, as a page or a picture is) inside what moves: the one that
        // Qt leaves unpainted when the effect turns off.
        QWidget* panel = filled(nullptr, Pm::purple);
        QWidget* mover = nullptr;
        PmClock* rise = nullptr;
        if (kind == QLatin1String("pop")) mover = new Pop(panel, 0, area);
        else if (kind == QLatin1String("shake")) mover = new Fx(FxKind::shake, true, panel, area);
        else if (kind == QLatin1String("flash")) mover = new Fx(FxKind::flash, true, panel, area);
        else if (kind == QLatin1String("streak")) mover = new Fx(FxKind::streak, true, panel, area);
        else {
            mover = new PmWrapper(panel, area);
            auto* fx = PmEffect::of(mover);
            fx->setOpacity(0);
            fx->setOffset({0, 14});
            rise = new PmClock(mover, 420);
            connect(rise, &PmClock::ticked, mover, [fx](double v) {
                fx->setOpacity(v);
                fx->setOffset({0, 14 * (1 - v)});
            });
        }
        QRect box(40, 200, 340, 80);
        if (where == QLatin1String("window foot")) box.moveBottom(window.height() - 4);
        if (where == QLatin1String("list foot")) box.moveBottom(500 - 4);
        if (where == QLatin1String("page edge")) box.moveLeft(2);
        mover->setGeometry(box);
        mover->show();
        if (rise) rise->forward(0);
        if (withWindow) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        QPointer<QWidget> guard(mover);
        auto played = [&] {
            if (rise) return !rise->isRunning();
            if (auto* pop = qobject_cast<Pop*>(guard.data())) return pop->phase() == Pop::Phase::done;
            auto* fx = qobject_cast<Fx*>(guard.data());
            return fx && fx->plays() == 1 && fx->value() >= 1;
        };
        QVERIFY(QTest::qWaitFor(played));
        // The last frame painted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const QString diff = difference(onScreen(&window), window.grab().toImage());
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("a trail stays on the screen: ") + diff));
    }

    // An entrance plays when its widget is first shown, a new widget in the same place plays
    // its own, and a widget that stays (hidden and shown again) does not play it again.
    void entrancesPlayOncePerWidget() {
        QWidget screen;
        screen.resize(200, 300);
        auto* l = new QVBoxLayout(&screen);
        screen.show();
        auto pop = [&] {
            auto* p = new Pop(new QWidget);
            l->addWidget(p);
            p->show();
            return p;
        };
        Pop* first = pop();
        QCOMPARE(first->phase(), Pop::Phase::playing);
        QCOMPARE(pop()->phase(), Pop::Phase::playing);
        QTRY_COMPARE(first->phase(), Pop::Phase::done);
        first->hide();
        first->show();
        QCOMPARE(first->phase(), Pop::Phase::done);
        QCOMPARE(first->value(), 1.0);

        auto* counter = new CountUp(120, Pm::text(14));
        l->addWidget(counter);
        counter->show();
        QCOMPARE(counter->shownNumber(), 0.0);
        QVERIFY(counter->entering());
        QTRY_VERIFY(!counter->entering());
        QCOMPARE(counter->text(), QStringLiteral("120"));
        counter->hide();
        counter->show();
        QVERIFY(!counter->entering());
        QCOMPARE(counter->text(), QStringLiteral("120"));
        // A new figure counts on from the one shown: no entrance.
        counter->setValue(150);
        QVERIFY(!counter->entering());
        QVERIFY(counter->shownNumber() >= 120);
        QTRY_COMPARE(counter->text(), QStringLiteral("150"));
    }
};

PM_TEST_MAIN(TestKitEntrances)
#include "tst_kit_entrances.moc"
