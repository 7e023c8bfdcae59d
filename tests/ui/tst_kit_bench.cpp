// One frame of the heaviest components: each must paint well under 4 ms to hold 60 fps.

#include "app/ui/kit/card.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/glass.h"
#include "app/ui/kit/text.h"
#include "tests/support/busy_backdrop.h"
#include "tests/support/harness.h"

#include <QPainter>
#include <QTest>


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

QTEST_MAIN(TestKitBench)
#include "tst_kit_bench.moc"
