// The kit's paint caches and lazy pieces: the glyph cache stays bounded and serves what
// drawText drew, text lines cached per width read as freshly shaped ones and draw as
// drawText would, a zoomed picture and a chip repaint from what they kept, the leaves
// repaint only where they pass, a long list builds its rows as they come into view, an
// effect on long content draws its visible part in the right place, an effect moving a small
// widget repaints only where it was and is, an effect draws its widget from a picture kept
// until something inside changes (a kept layer too), and a frosted panel frosts its backdrop
// again only when all of it is repainted and keeps what it holds as a layer when asked.

#include "app/ui/kit/chip.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/glass.h"
#include "app/ui/kit/glyphs.h"
#include "app/ui/kit/image.h"
#include "app/ui/kit/lazy.h"
#include "app/ui/kit/leaves.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/tile.h"
#include "app/ui/theme.h"
#include "tests/support/harness.h"
#include "tests/support/paint_spy.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace kit;

Q_DECLARE_METATYPE(Pm::TextStyle)

namespace {

// Red above the middle, blue below: tells which part of it an effect drew.
class TwoTone : public QWidget {
public:
    explicit TwoTone(int height) { setFixedHeight(height); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), height() / 2), Qt::red);
        p.fillRect(QRect(0, height() / 2, width(), height() - height() / 2), Qt::blue);
    }
};

int opaquePixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0 ? 1 : 0;
    return n;
}

}  // namespace

class TestKitPaintCache : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { harness::installFakes(); }

    // A child changing inside a frosted panel (a floating emoji at every frame) paints over
    // the backdrop frosted before; a change of all of the panel (what lies beneath moved)
    // renders and frosts what lies beneath again.
    void glassFrostsAgainOnlyForAWholeRepaint() {
        struct Beneath : QWidget {
            int renders = 0;
            using QWidget::QWidget;
            void paintEvent(QPaintEvent*) override {
                ++renders;
                QPainter(this).fillRect(rect(), Qt::darkGreen);
            }
        };
        QWidget page;
        page.resize(300, 300);
        auto* beneath = new Beneath(&page);
        beneath->setGeometry(page.rect());
        auto* inside = new QWidget;
        inside->setFixedSize(40, 40);
        auto* panel = new Glass(inside, {}, &page);
        panel->setGeometry(40, 40, 200, 150);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::sendPostedEvents();
        QVERIFY(beneath->renders > 0);
        const QImage before = page.grab().toImage();

        const int renders = beneath->renders;
        inside->update();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        // Only the window's own paint of the part beneath the child, not a backdrop render.
        QCOMPARE(beneath->renders, renders + 1);
        QCOMPARE(page.grab().toImage(), before);

        panel->update();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QVERIFY2(beneath->renders >= renders + 3, qPrintable(QString::number(beneath->renders - renders)));
    }

    void glyphCacheIsBoundedAndReused() {
        PmGlyphs::clear();
        const QPixmap a = PmGlyphs::pixmap(QStringLiteral("🍁"), Pm::text(22), 1);
        const QPixmap b = PmGlyphs::pixmap(QStringLiteral("🍁"), Pm::text(22), 1);
        QCOMPARE(a.cacheKey(), b.cacheKey());
        QVERIFY(opaquePixels(a.toImage()) > 50);
        // Another ratio is another picture, twice as large.
        const QPixmap c = PmGlyphs::pixmap(QStringLiteral("🍁"), Pm::text(22), 2);
        QVERIFY(qAbs(c.width() - a.width() * 2) <= 1);
        for (int i = 0; i < 3000; ++i) PmGlyphs::pixmap(QStringLiteral("mot %1").arg(i), Pm::text(30), 2);
        QVERIFY(PmGlyphs::bytes() <= PmGlyphs::limit());
        QVERIFY(PmGlyphs::count() < 3000);
    }

    // A tile through the cache shows its emoji in the middle of the square, faded with it.
    void tileEmojiInTheMiddle() {
        PmTile tile(QStringLiteral("🍂"), Pm::mint);
        auto shot = [&tile] {
            QImage img(tile.size(), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            tile.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
            return img;
        };
        const QImage full = shot();
        qreal sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x) {
                const QColor c = full.pixelColor(x, y);
                if (qAbs(c.red() - Pm::mint.red()) + qAbs(c.green() - Pm::mint.green()) + qAbs(c.blue() - Pm::mint.blue()) > 90) {
                    sx += x;
                    sy += y;
                    ++n;
                }
            }
        QVERIFY2(n > 80, qPrintable(QString::number(n)));
        QVERIFY(qAbs(sx / n - full.width() / 2.0) < 4 && qAbs(sy / n - full.height() / 2.0) < 4);
        tile.setOpacity(0.6);
        const QImage faded = shot();
        QVERIFY(qAbs(qAlpha(faded.pixel(full.width() / 2, 3)) - qRound(0.6 * 255)) <= 2);
    }

    void linesPerWidthMatchFreshShaping() {
        const QString words = QStringLiteral("Le marché du samedi ouvre à huit heures, et la boulangerie juste avant.");
        PmText cached(words, Pm::text(15));
        cached.setMaxLines(2);
        for (int w : {90, 240, 90, 500, 160, 240, 90}) {
            PmText fresh(words, Pm::text(15));
            fresh.setMaxLines(2);
            const auto a = cached.lines(w), b = fresh.lines(w);
            QCOMPARE(a.size(), b.size());
            for (int i = 0; i < a.size(); ++i) QCOMPARE(a[i].text, b[i].text);
            QCOMPARE(cached.heightForWidth(w), fresh.heightForWidth(w));
        }
        cached.setText(QStringLiteral("Bonjour"));
        QCOMPARE(cached.lines(90).size(), 1);
        QCOMPARE(cached.lines(90)[0].text, QStringLiteral("Bonjour"));
    }

    // Lines are drawn from glyphs shaped once; they land where drawText puts them.
    void textLinesDrawAsDrawTextWould_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<Pm::TextStyle>("style");
        const QString words = QStringLiteral("Bonjour, Léa · à bientôt");
        QTest::newRow("display, tight letters") << words << Pm::display(28, {.color = Pm::ink});
        QTest::newRow("body, heavy") << words << Pm::text(15, {.color = Pm::ink, .weight = 800});
        QTest::newRow("label, spaced") << QStringLiteral("CE SOIR · 12 MIN") << Pm::label();
        QTest::newRow("small, tall lines") << QStringLiteral("Commander un café poliment") << Pm::text(12.5, {.color = Pm::muted, .height = 1.6});
    }
    void textLinesDrawAsDrawTextWould() {
        QFETCH(QString, line);
        QFETCH(Pm::TextStyle, style);
        PmText text(line, style);
        text.setWrap(false);
        text.resize(text.sizeHint());
        QImage mine(text.size(), QImage::Format_ARGB32_Premultiplied);
        QImage theirs = mine;
        for (int pass = 0; pass < 2; ++pass) {  // the second from the cache
            mine.fill(Qt::transparent);
            text.render(&mine, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        theirs.fill(Qt::transparent);
        {
            QPainter p(&theirs);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(style.font());
            p.setPen(style.color);
            const QFontMetricsF fm(style.font());
            p.drawText(QPointF(0, (style.lineHeight() - fm.ascent() - fm.descent()) / 2 + fm.ascent()), line);
        }
        int differ = 0;
        for (int y = 0; y < mine.height(); ++y)
            for (int x = 0; x < mine.width(); ++x) differ += qAbs(qAlpha(mine.pixel(x, y)) - qAlpha(theirs.pixel(x, y))) > 24 ? 1 : 0;
        QVERIFY(opaquePixels(mine) > 100);
        QVERIFY2(differ <= opaquePixels(theirs) / 50, qPrintable(QStringLiteral("%1 of %2").arg(differ).arg(opaquePixels(theirs))));
    }

    // A zoomed picture repaints from the frame it drew until it moves by a visible step;
    // a move, a new size or a new look draws a new frame.
    void zoomedPictureKeepsItsFrameUntilItMoves() {
        QWidget page;
        page.resize(300, 200);
        auto* image = new PmImage(QString(), {.emoji = QStringLiteral("🏘️")}, &page);
        image->setGeometry(page.rect());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto look = [](QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
        auto shot = [image, look] { return look(image); };
        image->setZoom(1.03, {0, 0});
        const QImage rest = shot();
        image->setZoom(1.0301, {0.05, 0});  // far below a pixel: the kept frame stands
        QCOMPARE(shot(), rest);
        image->setZoom(1.14, {-6, -3});
        const QImage moved = shot();
        QVERIFY(moved != rest);
        image->setZoom(1.03, {0, 0});
        QCOMPARE(shot(), rest);
        image->resize(200, 120);
        PmImage fresh(QString(), {.emoji = QStringLiteral("🏘️")});
        fresh.resize(200, 120);
        fresh.setZoom(1.03, {0, 0});
        QCOMPARE(shot(), look(&fresh));
        image->setPath(QStringLiteral("/img/none.jpg"));  // loading: the fallback goes
        QVERIFY(shot() != look(&fresh));
    }

    // A chip fits its text once per width, and a new text or width fits again.
    void chipRefitsANewTextOrWidth() {
        PmChip chip(QStringLiteral("🔥 4"), {});
        chip.resize(chip.sizeHint());
        const QImage four = chip.grab().toImage();
        chip.setText(QStringLiteral("🔥 5"));
        const QImage five = chip.grab().toImage();
        QVERIFY(five != four);
        chip.setText(QStringLiteral("Une très longue étiquette de pastille"));
        chip.resize(chip.sizeHint());
        const QImage whole = chip.grab().toImage();
        chip.resize(90, chip.height());
        const QImage cut = chip.grab().toImage();
        PmChip fresh(QStringLiteral("Une très longue étiquette de pastille"), {});
        fresh.resize(90, chip.height());
        QCOMPARE(cut, fresh.grab().toImage());
        QVERIFY(whole.size() != cut.size());
    }

    void fontsCachedPerStyle() {
        const QFont a = Pm::display(28).font(), b = Pm::display(28).font();
        QCOMPARE(a, b);
        QVERIFY(a != Pm::display(28, {.weight = 600}).font());
        QVERIFY(a != Pm::text(28).font());
        QCOMPARE(Pm::text(14, {.height = 0}).lineHeight(), QFontMetricsF(Pm::text(14).font()).ascent() + QFontMetricsF(Pm::text(14).font()).descent());
    }

    // A tick repaints where the leaves were and are, not the whole widget.
    void leavesRepaintOnlyWhereTheyPass() {
        QWidget page;
        page.resize(480, 800);
        auto* leaves = new PmLeaves(8, &page);
        leaves->setGeometry(0, 0, 480, 250);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        harness::PaintSpy spy;
        QRegion& painted = spy.region;
        leaves->installEventFilter(&spy);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        painted = QRegion();
        leaves->setSeconds(leaves->seconds() + 0.02);
        QTRY_VERIFY(!painted.isEmpty());
        qint64 area = 0;
        for (const QRect& r : painted) area += qint64(r.width()) * r.height();
        QVERIFY2(area < 480 * 250 / 4, qPrintable(QString::number(area)));
        // Where a leaf is, the picture shows it.
        const PmLeaves::Leaf leaf = PmLeaves::leafAt(0, 8, leaves->seconds(), 480, 800);
        QVERIFY(leaf.opacity >= 0 && leaf.opacity <= 1);
        QVERIFY(leaf.size >= 11 && leaf.size <= 19);
    }

    // Leaves passing under an opaque widget above them repaint nothing there, and still
    // repaint where they show.
    void leavesRepaintNothingWhereTheyAreCovered() {
        QWidget page;
        page.resize(480, 800);
        auto* leaves = new PmLeaves(8, &page);
        leaves->setGeometry(0, 0, 480, 250);
        const QRect cover(20, 150, 440, 100);
        leaves->setCovered([cover] { return QRegion(cover); });
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        harness::PaintSpy spy;
        QRegion& painted = spy.region;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        leaves->installEventFilter(&spy);
        // Long enough for every leaf to cross the covered band.
        bool shown = false;
        for (qreal t = 100; t < 116; t += 0.05) {
            painted = QRegion();
            leaves->setSeconds(t);
            QCoreApplication::sendPostedEvents();
            QVERIFY2(!painted.intersects(cover), qPrintable(QString::number(t)));
            shown = shown || !painted.isEmpty();
        }
        QVERIFY(shown);
    }

    void longListBuildsRowsAsTheyComeIntoView() {
        QScrollArea area;
        area.resize(300, 400);
        area.setWidgetResizable(true);
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        int built = 0;
        auto* list = new PmLazyList(&area, 1000,
                                    [&built](int i) -> QWidget* {
                                        ++built;
                                        auto* t = new PmText(QStringLiteral("Leçon %1").arg(i), Pm::text(15));
                                        t->setObjectName(QStringLiteral("row%1").arg(i));
                                        t->setFixedHeight(30);
                                        return t;
                                    },
                                    {.estimate = 30});
        col->addWidget(list);
        area.setWidget(content);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QTest::qWait(20);
        QCOMPARE(built, PmLazyList::kEager);
        QVERIFY(list->rowAt(0));
        QVERIFY(!list->rowAt(999));
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        QTRY_VERIFY(list->rowAt(999));
        QVERIFY(content->findChild<QWidget*>("row999")->isVisible());
        QVERIFY(!list->rowAt(500));  // passed over, never near the view
        QVERIFY(built < 100);
        QVERIFY(list->realize(500));
        QCOMPARE(list->realize(500), list->rowAt(500));
    }

    // A small widget moved by its effect (a bobbing emoji) repaints where it was and where
    // it is, not the whole of its parent; and nothing of it is left behind where it was.
    void effectRepaintsOnlyWhereItsWidgetWasAndIs() {
        QWidget page;
        page.resize(400, 300);
        page.setAutoFillBackground(true);
        QPalette pal = page.palette();
        pal.setColor(QPalette::Window, Qt::white);
        page.setPalette(pal);
        auto* dot = new TwoTone(20);
        dot->setParent(&page);
        dot->setGeometry(100, 100, 20, 20);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        harness::PaintSpy spy;
        QRegion& painted = spy.region;
        // Switching the effect on or off repaints all of the parent (the framework's own
        // doing); moving it while on must not.
        PmEffect::of(dot)->setOffset({0, -0.1});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        page.installEventFilter(&spy);
        for (qreal lift : {0.4, 3.0, 5.0, 1.0}) {
            painted = QRegion();
            PmEffect::of(dot)->setOffset({0, -lift});
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            QVERIFY(!painted.isEmpty());
            const QRect box = painted.boundingRect();
            QVERIFY2(box.width() <= 30 && box.height() <= 36, qPrintable(QStringLiteral("%1: %2x%3").arg(lift).arg(box.width()).arg(box.height())));
        }
        // Back in place after a lift of 5: the rows it left show the page again.
        PmEffect::of(dot)->setOffset({0, -5});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        PmEffect::of(dot)->setOffset({0, 0});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const QImage shot = page.grab().toImage();
        QCOMPARE(shot.pixelColor(110, 97), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(110, 102), QColor(Qt::red));
    }

    // An effect draws its widget from a picture kept until something inside changes: moving
    // the widget (a floating emoji), or repainting what lies beneath a kept layer (a moving
    // picture under a panel), renders nothing again; a child that changes its look, is
    // shown, or is resized is rendered anew, and shows. A kept layer looks as the widget
    // painted directly does.
    void effectKeepsItsWidgetsPictureUntilItChanges_data() {
        QTest::addColumn<bool>("layer");
        QTest::newRow("moved by its effect") << false;
        QTest::newRow("kept layer over a changing backdrop") << true;
    }
    void effectKeepsItsWidgetsPictureUntilItChanges() {
        QFETCH(bool, layer);
        struct Swatch : QWidget {
            int paints = 0;
            QColor colour = Qt::red;
            using QWidget::QWidget;
            void paintEvent(QPaintEvent*) override {
                ++paints;
                QPainter p(this);
                p.setRenderHint(QPainter::Antialiasing);
                p.setBrush(colour);
                p.setPen(Qt::NoPen);
                p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            }
        };
        auto build = [](QWidget& page, bool withEffect) {
            page.resize(240, 160);
            page.setAutoFillBackground(true);
            QPalette pal = page.palette();
            pal.setColor(QPalette::Window, Qt::white);
            page.setPalette(pal);
            auto* holder = new QWidget(&page);
            holder->setObjectName(QStringLiteral("holder"));
            holder->setGeometry(40, 40, 100, 60);
            auto* swatch = new Swatch(holder);
            swatch->setGeometry(10, 10, 60, 30);
            if (withEffect) PmEffect::keep(holder);
            return swatch;
        };
        QWidget page;
        Swatch* swatch = build(page, layer);
        auto* holder = page.findChild<QWidget*>(QStringLiteral("holder"));
        PmEffect* effect = layer ? PmEffect::of(holder) : nullptr;
        if (!layer) {
            effect = PmEffect::of(holder);
            effect->setOffset({0, -0.4});
        }
        QVERIFY(effect->isEnabled());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const int renders = effect->renders(), paints = swatch->paints;
        QVERIFY(renders >= 1);
        for (int i = 1; i <= 5; ++i) {
            if (layer) page.update();  // what lies beneath changed
            else effect->setOffset({0, -0.4 - 0.7 * i});
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        }
        QCOMPARE(effect->renders(), renders);
        QCOMPARE(swatch->paints, paints);

        swatch->colour = Qt::blue;
        swatch->update();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QVERIFY(effect->renders() > renders);
        const QPoint middle = holder->geometry().topLeft() + swatch->geometry().center();
        QTRY_COMPARE(page.grab().toImage().pixelColor(middle), QColor(Qt::blue));

        int was = effect->renders();
        auto* inner = new Swatch(swatch);
        inner->colour = Qt::green;
        inner->setGeometry(20, 5, 20, 20);
        inner->show();
        QTRY_VERIFY(effect->renders() > was);
        QTRY_COMPARE(page.grab().toImage().pixelColor(middle), QColor(Qt::green));

        was = effect->renders();
        swatch->resize(70, 30);
        QTRY_VERIFY(effect->renders() > was);
        QTRY_COMPARE(page.grab().toImage().pixelColor(holder->geometry().topLeft() + QPoint(10 + 66, 25)), QColor(Qt::blue));

        if (layer) {
            // Pixel for pixel what the same widgets paint without the layer.
            QWidget plain;
            Swatch* twin = build(plain, false);
            twin->colour = Qt::blue;
            twin->resize(70, 30);
            auto* twinInner = new Swatch(twin);
            twinInner->colour = Qt::green;
            twinInner->setGeometry(20, 5, 20, 20);
            plain.show();
            QVERIFY(QTest::qWaitForWindowExposed(&plain));
            QCOMPARE(page.grab().toImage(), plain.grab().toImage());
        }
    }

    // A frosted panel over a moving picture keeps what it holds as one layer: a repaint of
    // all of it (the picture beneath moved) draws its texts from the kept picture.
    void keptGlassDrawsWhatItHoldsFromOnePicture() {
        struct Counting : PmText {
            int paints = 0;
            using PmText::PmText;
            void paintEvent(QPaintEvent* e) override {
                ++paints;
                PmText::paintEvent(e);
            }
        };
        QWidget page;
        page.resize(300, 200);
        auto* text = new Counting(QStringLiteral("Bonjour"), Pm::text(15));
        auto* panel = new Glass(text, {.kept = true}, &page);
        panel->setGeometry(20, 20, 220, 120);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const int paints = text->paints;
        for (int i = 0; i < 3; ++i) {
            panel->update();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        }
        QCOMPARE(text->paints, paints);
        text->setText(QStringLiteral("Bonsoir"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QVERIFY(text->paints > paints);
    }

    // An effect over content much longer than its view draws the part in view, in place.
    void effectOnLongContentDrawsTheVisiblePart() {
        QScrollArea area;
        area.resize(200, 200);
        area.setWidgetResizable(true);
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        auto* tall = new TwoTone(6000);
        col->addWidget(tall);
        area.setWidget(content);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        PmEffect::of(tall)->setOffset({0, 4});
        for (int value : {0, 3100, 5800}) {
            area.verticalScrollBar()->setValue(value);
            QTest::qWait(20);
            const QImage shot = area.viewport()->grab().toImage();
            const QColor c = shot.pixelColor(shot.width() / 2, shot.height() / 2);
            const bool top = value + 100 - 4 < 3000;
            QVERIFY2(top ? c.red() > 200 && c.blue() < 50 : c.blue() > 200 && c.red() < 50, qPrintable(QStringLiteral("%1: %2").arg(value).arg(c.name())));
        }
    }
};

PM_TEST_MAIN(TestKitPaintCache)
#include "tst_kit_paint_cache.moc"
