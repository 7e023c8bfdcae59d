// One frame of the heaviest components: each must paint well under 4 ms to hold 60 fps.

#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/glass.h"
#include "app/ui/kit/keyed_rows.h"
#include "app/ui/kit/leaves.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/tile.h"
#include "tests/support/busy_backdrop.h"
#include "tests/support/harness.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

using namespace kit;

class TestKitBench : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { harness::installFakes(); }

    void glassOverABusyBackdrop() {
        BusyBackdrop stage(80, QString());
        stage.resize(480, 800);
        auto* glass = new Glass(new PmText("Le marché du samedi", Pm::text(15).withColor(QColor())), {}, &stage);
        glass->setGeometry(16, 500, 448, 180);
        stage.show();
        QImage frame(stage.size(), QImage::Format_ARGB32_Premultiplied);
        QBENCHMARK { stage.render(&frame); }
    }

    void confettiWithSixtyPieces() {
        QWidget page;
        page.resize(480, 800);
        auto* c = new Confetti(&page);
        page.show();
        QImage frame(page.size(), QImage::Format_ARGB32_Premultiplied);
        double t = 0.9;
        QBENCHMARK {
            c->setTime(t += 0.001);
            c->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
        }
    }

    // One frame of the falling leaves over a hero, as a tick repaints it (only where they pass).
    void leavesFrame() {
        QWidget page;
        page.resize(480, 800);
        auto* leaves = new PmLeaves(8, &page);
        leaves->setGeometry(0, 0, 480, 250);
        page.show();
        QImage frame(480, 250, QImage::Format_ARGB32_Premultiplied);
        qreal t = 3;
        QBENCHMARK {
            leaves->setSeconds(t += 0.016);
            frame.fill(Qt::black);
            leaves->render(&frame, QPoint(), QRegion(0, 0, 480, 250), QWidget::DrawChildren);
        }
    }

    void tileFrame() {
        PmTile tile(QStringLiteral("🍁"), Pm::mint);
        tile.setOpacity(0.6);
        QImage frame(tile.size(), QImage::Format_ARGB32_Premultiplied);
        QBENCHMARK {
            frame.fill(Qt::white);
            tile.render(&frame);
        }
    }

    // A row added in the middle of a long keyed list, and taken out again: the rows are
    // updated and put in the tab chain in their order. Linear in the rows (Today's plan and
    // the lessons reach 2000): ten times the rows, about ten times the time.
    void keyedRowsAddedBetween_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("200 rows") << 200;
        QTest::newRow("2000 rows") << 2000;
    }
    void keyedRowsAddedBetween() {
        QFETCH(int, count);
        QWidget page;
        auto* col = new QVBoxLayout(&page);
        PmKeyedRows<QWidget> rows(col, 0);
        QStringList keys;
        for (int i = 0; i < count; ++i) keys << QString::number(i);
        QStringList withNew = keys;
        withNew.insert(count / 2, QStringLiteral("new"));
        const auto make = [](const QString& key) {
            auto* row = new QWidget;
            row->setObjectName(key);
            auto* l = new QHBoxLayout(row);
            for (int k = 0; k < 2; ++k) {
                auto* stop = new Pressable(row);
                stop->setOnTap([] {});
                l->addWidget(stop);
            }
            return row;
        };
        const auto sync = [&](const QStringList& to) {
            rows.sync(
                to, [&](qsizetype i) { return make(to[i]); }, [](QWidget*, qsizetype) {});
        };
        sync(keys);
        QBENCHMARK {
            sync(withNew);
            sync(keys);
        }
    }

    void cardWithShadow() {
        QWidget page;
        page.resize(480, 300);
        auto* card = new PmCard(new PmText("Lesson 3 · Au café", Pm::text(15)), {}, &page);
        card->setGeometry(16, 40, 448, 160);
        page.show();
        QImage frame(page.size(), QImage::Format_ARGB32_Premultiplied);
        QBENCHMARK { page.render(&frame); }
    }
};

PM_TEST_MAIN(TestKitBench)
#include "tst_kit_bench.moc"
