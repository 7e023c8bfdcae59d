// The kit's components: buttons, chips, bars, rings, server pictures, the frosted panel,
// the microphone standing on a picture, the phone frame, text lines and portraits.

#include "app/base/api.h"
#include "app/ui/kit/avatar.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/glass.h"
#include "app/ui/kit/image.h"
#include "app/ui/kit/image_source.h"
#include "app/ui/kit/label.h"
#include "app/ui/kit/look_fade.h"
#include "app/ui/kit/phone_frame.h"
#include "app/ui/kit/progress.h"
#include "app/ui/kit/settle.h"
#include "app/ui/kit/shadow.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/server_pictures.h"
#include "tests/support/harness.h"
#include "tests/support/paint_spy.h"
#include "tests/support/pictures.h"

#include <QBuffer>
#include <QCoroTimer>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QVBoxLayout>

using namespace kit;

namespace {

// A picture server on the loopback: /ok.png is a picture, anything else 404; it notes
// whether each request carried an authorization header.
class PictureServer : public QObject {
public:
    PictureServer() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray req = s->readAll();
                    const QByteArray path = req.split(' ').value(1);
                    paths << path;
                    authorized << req.toLower().contains("\r\nauthorization:");
                    QByteArray body, status = "404 Not Found";
                    if (path == "/ok.png" || path == "/ramp.png") {
                        QImage img(16, 8, QImage::Format_RGB32);
                        img.fill(QColor(0, 200, 0));
                        // A picture that differs from place to place.
                        if (path == "/ramp.png")
                            for (int y = 0; y < img.height(); ++y)
                                for (int x = 0; x < img.width(); ++x) img.setPixelColor(x, y, QColor(x * 16, 200 - y * 20, 90));
                        QBuffer b(&body);
                        b.open(QIODevice::WriteOnly);
                        img.save(&b, "PNG");
                        status = "200 OK";
                    }
                    s->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QList<QByteArray> paths;
    QList<bool> authorized;

private:
    QTcpServer server_;
};

QImage render(QWidget& w) {
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

}  // namespace

class TestKitComponents : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { harness::installFakes(); }

    void buttonTaps_data() {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<int>("taps");
        QTest::addColumn<bool>("glows");
        QTest::newRow("enabled") << false << true << 1 << true;
        QTest::newRow("busy with action") << true << true << 0 << false;
        QTest::newRow("busy without action") << true << false << 0 << false;
        QTest::newRow("no action") << false << false << 0 << false;
    }
    void buttonTaps() {
        QFETCH(bool, busy);
        QFETCH(bool, withAction);
        QFETCH(int, taps);
        QFETCH(bool, glows);
        int n = 0;
        QWidget page;
        auto* l = new QVBoxLayout(&page);
        auto* b = new PmButton("Go", withAction ? std::function<void()>([&] { ++n; }) : nullptr, {.busy = busy});
        l->addWidget(b);
        page.show();
        QCOMPARE(b->height(), 52);
        QTest::mousePress(b, Qt::LeftButton);
        // Only an enabled button shrinks under the finger.
        QCOMPARE(b->isPressed(), taps == 1);
        QTest::mouseRelease(b, Qt::LeftButton);
        QCOMPARE(n, taps);
        QCOMPARE(b->glows(), glows);
        if (glows) QVERIFY(PmShadow::of(b)->isVisible());
    }

    void ghostNeverGlows() {
        QWidget page;
        auto* l = new QVBoxLayout(&page);
        auto* g = new PmButton("Try again", [] {}, {.ghost = true});
        l->addWidget(g);
        page.show();
        QVERIFY(!g->glows());
        g->setBusy(true);
        g->setBusy(false);
        QVERIFY(!g->glows());
    }

    void dimmedButtonLooksDimmed() {
        PmButton idle("Go", nullptr);
        PmButton busy("Go", nullptr, {.busy = true});
        idle.resize(200, 52);
        busy.resize(200, 52);
        // The middle of a dimmed primary button is lighter than a busy one's (full opacity).
        const QColor a = render(idle).pixelColor(10, 26), b = render(busy).pixelColor(10, 26);
        QVERIFY2(a.alpha() < b.alpha(), qPrintable(QString("%1 vs %2").arg(a.alpha()).arg(b.alpha())));
    }

    void chipLooks_data() {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("onDark");
        QTest::addColumn<bool>("coloured");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("text");
        QTest::newRow("plain") << false << false << false << Pm::lilac << Pm::purple;
        QTest::newRow("selected") << true << false << false << Pm::purple << Pm::white;
        QTest::newRow("on dark") << false << true << false << Pm::alpha(Pm::white, 0.18) << Pm::white;
        QTest::newRow("on dark wins over selected") << true << true << false << Pm::alpha(Pm::white, 0.18) << Pm::white;
        QTest::newRow("colour") << false << false << true << Pm::green << Pm::white;
        QTest::newRow("colour wins") << true << true << true << Pm::green << Pm::white;
    }
    void chipLooks() {
        QFETCH(bool, selected);
        QFETCH(bool, onDark);
        QFETCH(bool, coloured);
        QFETCH(QColor, fill);
        QFETCH(QColor, text);
        PmChip c("A1", {.selected = selected, .onDark = onDark, .colour = coloured ? std::optional<QColor>(Pm::green) : std::nullopt});
        QCOMPARE(c.fill(), fill);
        QCOMPARE(c.textColour(), text);
    }

    void chipTapsOnlyWithAction() {
        int n = 0;
        PmChip plain("x");
        PmChip tappable("y", {.onTap = [&] { ++n; }});
        plain.show();
        tappable.show();
        QTest::mouseClick(&plain, Qt::LeftButton);
        QTest::mouseClick(&tappable, Qt::LeftButton);
        QCOMPARE(n, 1);
    }

    void labelIsUpperCase() {
        PmLabel l("Today's plan");
        QCOMPARE(l.text(), QStringLiteral("TODAY'S PLAN"));
        QCOMPARE(l.style().color, Pm::coral);
        QCOMPARE(PmLabel("x", Pm::amber).style().color, Pm::amber);
    }

    // At every width, no line starts with ? ! : ; » or ends with «, whether the space
    // before them came as a plain space or a non-breaking one; the text itself is unchanged.
    void frenchSignsKeepTheirWord_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("question") << QStringLiteral("Pouvez-vous le dire en français ?");
        QTest::newRow("exclamation and colon") << QStringLiteral("Bravo ! Voici la règle : on dit « la » ici ; pas « le ».");
        QTest::newRow("guillemets") << QStringLiteral("Le mot « boulangerie » veut dire « bakery » en anglais.");
        QTest::newRow("non-breaking already") << QStringLiteral("Vous êtes prêt\u00A0? «\u00A0Oui\u00A0»\u202F!");
    }
    void frenchSignsKeepTheirWord() {
        QFETCH(QString, text);
        PmText t(text, Pm::text(15));
        QCOMPARE(t.text(), text);
        const QString opening = QStringLiteral("?!:;\u00BB");
        for (int width = 160; width <= 420; ++width) {
            const auto lines = t.lines(width);
            for (int i = 0; i < lines.size(); ++i) {
                const QString line = lines[i].text.trimmed();
                if (line.isEmpty()) continue;
                QVERIFY2(i == 0 || !opening.contains(line.front()), qPrintable(QStringLiteral("%1 px: \"%2\"").arg(width).arg(line)));
                QVERIFY2(line.back() != QChar(0x00AB), qPrintable(QStringLiteral("%1 px: \"%2\"").arg(width).arg(line)));
            }
        }
    }

    // A change of look fades from the old look to the new one, then leaves nothing behind.
    void lookFadesOnTheClock() {
        class Swatch : public QWidget {
        public:
            QColor colour = Qt::white;

        protected:
            void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
        };
        QWidget window;
        window.resize(200, 100);
        auto* s = new Swatch;
        s->setParent(&window);
        s->setGeometry(20, 20, 100, 50);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto middle = [&] { return QColor(window.grab().toImage().pixel(70, 45)); };
        QCOMPARE(middle(), QColor(Qt::white));

        pmFadeLook(s, 200);
        s->colour = Qt::black;
        s->update();
        // At once the old look still covers the new one, then it fades away.
        QVERIFY(pmLookFading(s));
        QCOMPARE(middle(), QColor(Qt::white));
        QTRY_VERIFY_WITH_TIMEOUT(!pmLookFading(s), 2000);
        QCOMPARE(middle(), QColor(Qt::black));
        QTRY_VERIFY(!s->findChild<QWidget*>(QStringLiteral("pmLookFade")));

        // A hidden widget switches at once.
        s->hide();
        pmFadeLook(s, 200);
        QVERIFY(!pmLookFading(s));
    }

    void barAndRingClampAndFill_data() {
        QTest::addColumn<qreal>("value");
        QTest::addColumn<qreal>("shown");
        QTest::newRow("above 1") << 1.7 << 1.0;
        QTest::newRow("below 0") << -0.4 << 0.0;
        QTest::newRow("inside") << 0.35 << 0.35;
        QTest::newRow("not a number") << qQNaN() << 0.0;
    }
    void barAndRingClampAndFill() {
        QFETCH(qreal, value);
        QFETCH(qreal, shown);
        QWidget page;
        auto* bar = new PmBar(value, {.height = 8}, &page);
        bar->resize(200, 8);
        auto* ring = new PmRing(value, {.size = 68}, &page);
        QCOMPARE(bar->shown(), 0.0);
        page.show();
        QTRY_COMPARE(bar->shown(), shown);
        QTRY_COMPARE(ring->shown(), shown);
        QCOMPARE(ring->size(), QSize(68, 68));
    }

    void barGlidesFromWhereItStands() {
        QWidget page;
        auto* bar = new PmBar(0.2, {.colour = Pm::green, .height = 6}, &page);
        page.show();
        QTRY_COMPARE(bar->shown(), 0.2);
        bar->setValue(0.8);
        QVERIFY(bar->shown() >= 0.2 - 1e-9);
        QTRY_COMPARE(bar->shown(), 0.8);
    }

    void imageWithoutPathNeverLoads() {
        PictureServer server;
        Api::I().setBase(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        PmImage img("", {.emoji = "🥐"});
        img.resize(100, 80);
        img.show();
        QTest::qWait(50);
        QVERIFY(img.showsFallback());
        QVERIFY(server.paths.isEmpty());
        // The fallback is the night gradient.
        const QImage pic = render(img);
        const QColor top = pic.pixelColor(50, 0);
        QVERIFY(qAbs(top.red() - Pm::dusk.red()) < 4 && qAbs(top.green() - Pm::dusk.green()) < 4 && qAbs(top.blue() - Pm::dusk.blue()) < 4);
    }

    void imageLoadsFadesAndCaches() {
        PictureServer server;
        Api::I().setBase(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        harness::run(Api::I().setToken(QStringLiteral("secret")));
        PmImage::clearCache();
        auto* first = new PmImage("/ok.png", {.emoji = "🥐"});
        first->resize(100, 80);
        first->show();
        QCOMPARE(first->opacity(), 0.0);  // invisible while it loads
        QSignalSpy loaded(first, &PmImage::loaded);
        QVERIFY(loaded.wait(3000));
        QTRY_COMPARE(first->opacity(), 1.0);
        QVERIFY(!first->showsFallback());
        QCOMPARE(server.authorized, QList<bool>{true});  // the server itself gets the token
        delete first;
        // Already in memory: shown at once, without a request and without fading.
        PmImage again("/ok.png", {.emoji = "🥐"});
        QVERIFY(again.hasPicture());
        QCOMPARE(again.opacity(), 1.0);
        QCOMPARE(server.paths.size(), 1);
        harness::run(Api::I().setToken(std::nullopt));
    }

    void imageOnAnotherHostGetsNoToken() {
        PictureServer server;
        Api::I().setBase(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        harness::run(Api::I().setToken(QStringLiteral("secret")));
        PmImage::clearCache();
        PmImage img(QStringLiteral("http://localhost:%1/ok.png").arg(server.port()), {.emoji = "🥐"});
        QSignalSpy loaded(&img, &PmImage::loaded);
        QVERIFY(loaded.wait(3000));
        QCOMPARE(server.authorized, QList<bool>{false});
        harness::run(Api::I().setToken(std::nullopt));
    }

    void imageThatFailsShowsTheEmoji() {
        PictureServer server;
        Api::I().setBase(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        PmImage img("/missing.jpg", {.emoji = "🗼"});
        QSignalSpy failed(&img, &PmImage::failed);
        QVERIFY(failed.wait(3000));
        QVERIFY(img.showsFallback());
        QVERIFY(!img.hasPicture());
    }

    void imageTakesItsBytesFromTheSourceItIsHanded() {
        // A source of its own: addresses under "mem:", bytes after a short wait; the
        // server's is handed back at the end.
        struct Asked {
            QUrl url;
            QPointer<QObject> stop;
        };
        static std::vector<Asked> asked;
        static QByteArray png;
        asked.clear();
        const auto serverAgain = qScopeGuard([] { pmTakePicturesFromServer(); });
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        pmSetImageSource({.address = [](const QString& path) { return path.isEmpty() ? QString() : QStringLiteral("mem:") + path; },
                          .fetch = [](QUrl url, QObject* stop) -> QCoro::Task<QByteArray> {
                              asked.push_back({url, stop});
                              const QByteArray bytes = url.path().startsWith(QLatin1String("/none")) ? QByteArray() : png;
                              co_await QCoro::sleepFor(std::chrono::milliseconds(30));
                              co_return bytes;
                          }});
        PmImage::clearCache();

        PmImage first("/one.png", {.emoji = "🥐"});
        QSignalSpy loaded(&first, &PmImage::loaded);
        QVERIFY(loaded.wait(3000));
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].url, QUrl(QStringLiteral("mem:/one.png")));
        QCOMPARE(first.picture().pixelColor(0, 0), QColor(Qt::red));
        // Kept by its address: the same path shows at once, without a fetch.
        PmImage again("/one.png", {.emoji = "🥐"});
        QVERIFY(again.hasPicture());
        QCOMPARE(asked.size(), size_t(1));

        // A picture that changes its path gives its fetch up; only the new one shows.
        PmImage moving("/two.png", {.emoji = "🥐"});
        QTRY_COMPARE(asked.size(), size_t(2));
        QVERIFY(asked[1].stop);
        QSignalSpy movingLoaded(&moving, &PmImage::loaded), movingFailed(&moving, &PmImage::failed);
        moving.setPath(QStringLiteral("/three.png"));
        QVERIFY(!asked[1].stop);
        QVERIFY(movingLoaded.wait(3000));
        QCOMPARE(asked.size(), size_t(3));
        QCOMPARE(asked[2].url, QUrl(QStringLiteral("mem:/three.png")));
        QTest::qWait(60);
        QCOMPARE(movingLoaded.size(), 1);
        QCOMPARE(movingFailed.size(), 0);

        // No bytes: the emoji; a picture gone before its bytes came gives its fetch up too.
        PmImage none("/none.png", {.emoji = "🗼"});
        QSignalSpy failed(&none, &PmImage::failed);
        QVERIFY(failed.wait(3000));
        QVERIFY(none.showsFallback());
        auto* gone = new PmImage("/four.png", {.emoji = "🥐"});
        QTRY_COMPARE(asked.size(), size_t(5));
        delete gone;
        QVERIFY(!asked[4].stop);
        QTest::qWait(60);

        // Without a source nothing is fetched: every picture shows its fallback.
        pmSetImageSource({});
        PmImage::clearCache();
        PmImage unfed("/one.png", {.emoji = "🥐"});
        QTRY_VERIFY(unfed.showsFallback());
        QCOMPARE(asked.size(), size_t(5));
    }

    void glassBlursWhatLiesBehind() {
        // Half black, half white behind a dark panel: the blur turns the sharp edge into a ramp.
        class Backdrop : public QWidget {
        protected:
            void paintEvent(QPaintEvent*) override {
                QPainter p(this);
                p.fillRect(0, 0, width() / 2, height(), Qt::black);
                p.fillRect(width() / 2, 0, width() - width() / 2, height(), Qt::white);
            }
        };
        Backdrop stage;
        stage.resize(300, 200);
        auto* glass = new Glass(nullptr, {.padding = QMargins(14, 14, 14, 14), .light = false}, &stage);
        glass->setGeometry(50, 50, 200, 100);
        stage.show();
        const QImage pic = render(stage);
        auto lum = [&](int x) { return qGray(pic.pixel(x, 100)); };
        // Outside the panel the edge is sharp; inside it rises gradually across the middle.
        QCOMPARE(qGray(pic.pixel(149, 20)), 0);
        QCOMPARE(qGray(pic.pixel(150, 20)), 255);
        QVERIFY(lum(140) > lum(60));
        QVERIFY(lum(155) > lum(145));
        QVERIFY(lum(240) > lum(160));
        QVERIFY(lum(155) - lum(145) < 60);  // a ramp, not a step
        QCOMPARE(glass->textColour(), Pm::white);
        QCOMPARE(Glass(nullptr, {.light = true}).textColour(), Pm::ink);
    }

    // Widgets that fill no background of their own (a column holding the panel, the wrapper
    // of a panel before it) are see-through on screen: the panel frosts the dark picture
    // beneath them, not the page's window colour.
    void glassFrostsThroughSeeThroughWidgets() {
        class Night : public QWidget {
        public:
            using QWidget::QWidget;

        protected:
            void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
        };
        QWidget window;
        window.resize(300, 300);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, Qt::white);
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        (new Night(&window))->setGeometry(window.rect());
        auto* column = new QWidget(&window);
        column->setGeometry(window.rect());
        (new QWidget(column))->setGeometry(20, 20, 260, 60);  // a see-through sibling under the panel
        auto* panel = new Glass(nullptr, {.light = false}, column);
        panel->setGeometry(40, 100, 220, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage pic = window.grab().toImage();
        // Night at 55 % over black stays near black; over the white page it would be light grey.
        QVERIFY2(qGray(pic.pixel(150, 160)) < 40, qPrintable(QString::number(qGray(pic.pixel(150, 160)))));
        QVERIFY2(qGray(pic.pixel(60, 110)) < 40, qPrintable(QString::number(qGray(pic.pixel(60, 110)))));
    }

    // A panel over a zoomed picture frosts the picture's own blurred copy: it shows the
    // picture's colour under what is painted over it, as the panel frosting for itself does,
    // and until the picture is there the panel frosts for itself.
    void glassFrostsAZoomedPictureFromItsCopy() {
        PictureServer server;
        Api::I().setBase(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        PmImage::clearCache();
        QWidget page;
        page.resize(300, 300);
        auto* picture = new PmImage("/ok.png", {.over = [](QPainter& p, const QRectF& box) { p.fillRect(box, QColor(0, 0, 0, 100)); }}, &page);
        picture->setGeometry(page.rect());
        picture->setZoom(1.05, {3, -2});
        QPointer<PmImage> source(picture);
        const auto frost = [source](QPainter& p, const Glass& panel) { return source && source->paintFrost(p, panel, 14); };
        auto* copied = new Glass(nullptr, {.light = false, .backdrop = frost}, &page);
        copied->setGeometry(30, 40, 240, 100);
        auto* own = new Glass(nullptr, {.light = false}, &page);
        own->setGeometry(30, 170, 240, 100);
        QPainter idle;
        QVERIFY(!picture->paintFrost(idle, *copied, 14));  // nothing to frost yet
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy loaded(picture, &PmImage::loaded);
        QVERIFY(loaded.wait(3000));
        QTRY_COMPARE(picture->opacity(), 1.0);
        QVERIFY(pictures::settle(&page, 0));
        picture->setZoom(1.1, {-4, 5});
        page.update();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const QImage shot = page.grab().toImage();
        const QColor a = shot.pixelColor(150, 90), b = shot.pixelColor(150, 220);
        QVERIFY2(a.green() > a.red() + 20 && a.green() > a.blue() + 20, qPrintable(a.name()));
        QVERIFY2(qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6, qPrintable(a.name() + QLatin1Char(' ') + b.name()));
    }

    // A panel frosted from a zoomed picture follows the zoom in steps: between two, the zoom
    // repaints neither the panel's inside nor the picture under it (only around it and at its
    // rounded corners); at a step all of it. The picture drawn in parts is the whole picture.
    void frostedPanelFollowsTheZoomInSteps() {
        PictureServer server;
        Api::I().setBase(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        PmImage::clearCache();
        const auto shade = [](QPainter& p, const QRectF& box) { p.fillRect(box, QColor(0, 0, 0, 100)); };
        QWidget page;
        page.resize(300, 300);
        auto* picture = new PmImage("/ramp.png", {.over = shade}, &page);
        picture->setGeometry(page.rect());
        picture->setZoom(1.05, {});
        QPointer<PmImage> source(picture);
        auto* panel = new Glass(
            nullptr,
            {.light = false, .backdrop = [source](QPainter& p, const Glass& g) { return source && source->paintFrost(p, g, 14, [&g] { return g.solidArea(); }); }}, &page);
        panel->setGeometry(30, 40, 240, 100);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy loaded(picture, &PmImage::loaded);
        QVERIFY(picture->hasPicture() || loaded.wait(3000));
        QTRY_COMPARE(picture->opacity(), 1.0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        harness::PaintSpy panelSpy, pictureSpy;
        QRegion &panelPainted = panelSpy.region, &picturePainted = pictureSpy.region;
        panel->installEventFilter(&panelSpy);
        picture->installEventFilter(&pictureSpy);
        const QPoint inside(120, 50);  // in the panel's coordinates
        const qreal reach = 0.5 * std::hypot(300.0, 300.0);
        qreal zoom = 1.05;
        int steps = 0;
        for (int frame = 0; frame < 12; ++frame) {
            zoom += 0.6 / reach;  // the corners move 0.6 px a frame
            panelPainted = picturePainted = QRegion();
            picture->setZoom(zoom, {});
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            QVERIFY(!picturePainted.isEmpty());
            if (panelPainted.contains(inside)) {
                ++steps;
            } else {
                QVERIFY(!picturePainted.contains(inside + panel->pos()));
                QVERIFY(panelPainted.contains(QPoint(1, 1)));  // a rounded corner shows the picture
            }
        }
        QVERIFY2(steps >= 2 && steps <= 5, qPrintable(QString::number(steps)));
        PmImage fresh("/ramp.png", {.over = shade});
        fresh.resize(300, 300);
        fresh.setZoom(zoom, {});
        QTRY_VERIFY(fresh.hasPicture());
        QTRY_COMPARE(fresh.opacity(), 1.0);
        QCOMPARE(picture->grab().toImage(), fresh.grab().toImage());
    }

    // A microphone standing on a zoomed picture is drawn over the picture's own frame: once
    // the picture is there, each frame of its pulse repaints it alone (not the picture and
    // all above it), a press keeps it so, and it looks as it does drawn over the picture.
    // Until the picture is there it is drawn over what lies beneath, as any widget.
    void micOnAZoomedPictureRepaintsAlone() {
        PictureServer server;
        Api::I().setBase(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        PmImage::clearCache();
        struct Stage {
            QWidget page;
            PmImage* picture;
            MicButton* mic;
            explicit Stage(bool backdrop) {
                page.resize(300, 300);
                picture = new PmImage("/ramp.png", {.over = [](QPainter& p, const QRectF& box) { p.fillRect(box, QColor(0, 0, 0, 100)); }}, &page);
                picture->setGeometry(10, 20, 280, 270);
                picture->setZoom(1.05, {3, -2});
                QPointer<PmImage> source(picture);
                MicButtonOptions options;
                if (backdrop) options.backdrop = [source](QPainter& p, const QWidget& w) { return source && source->paintBehind(p, w); };
                mic = new MicButton(
                    MicState::waiting, [] {}, options, &page);
                mic->move(92, 150);
            }
        };
        Stage stage(true), plain(false);
        for (Stage* s : {&stage, &plain}) {
            s->page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&s->page));
        }
        QVERIFY(!stage.mic->testAttribute(Qt::WA_OpaquePaintEvent));  // nothing to stand on yet
        for (Stage* s : {&stage, &plain}) {
            QSignalSpy loaded(s->picture, &PmImage::loaded);
            QVERIFY(s->picture->hasPicture() || loaded.wait(3000));
            QTRY_COMPARE(s->picture->opacity(), 1.0);
        }
        QTRY_VERIFY(stage.mic->testAttribute(Qt::WA_OpaquePaintEvent));
        QCOMPARE(stage.page.grab().toImage(), plain.page.grab().toImage());

        stage.mic->setState(MicState::ready);
        QVERIFY(pictures::settle(&stage.page, 0));  // the change of look ends; the halo pulses
        harness::PaintSpy picturePaints, micPaints;
        stage.picture->installEventFilter(&picturePaints);
        stage.mic->installEventFilter(&micPaints);
        QTRY_VERIFY(micPaints.count >= 3);
        QCOMPARE(picturePaints.count, 0);
        // A press shrinks it as it does any control, without an effect that would make it
        // transparent to the framework again.
        QTest::mousePress(stage.mic, Qt::LeftButton);
        QVERIFY(pictures::settle(&stage.page, 0));
        QVERIFY(!stage.mic->graphicsEffect());
        QTest::mouseRelease(stage.mic, Qt::LeftButton);
        QVERIFY(pictures::settle(&stage.page, 0));
        picturePaints.count = micPaints.count = 0;
        QTRY_VERIFY(micPaints.count >= 3);
        QCOMPARE(picturePaints.count, 0);
        QVERIFY(stage.mic->testAttribute(Qt::WA_OpaquePaintEvent));

        // A picture that cannot be stood on (it failed: the fallback) gives it up.
        stage.picture->setPath(QStringLiteral("/none.png"));
        QTRY_VERIFY(stage.picture->showsFallback());
        stage.mic->update();
        QTRY_VERIFY(!stage.mic->testAttribute(Qt::WA_OpaquePaintEvent));
    }

    void glassGivesUncolouredTextsItsColour() {
        Glass glass(nullptr, {.light = false});
        auto* own = new PmText("own", Pm::text(15, {.color = Pm::coral}));
        auto* inherits = new PmText("default", Pm::text(15).withColor(QColor()));
        glass.column()->addWidget(own);
        glass.column()->addWidget(inherits);
        QCOMPARE(inherits->palette().color(QPalette::WindowText), Pm::white);
        QCOMPARE(own->style().color, Pm::coral);
    }

    void phoneFrameSwitchesAt1000() {
        for (int width : {1000, 999}) {
            QWidget window;
            auto* l = new QVBoxLayout(&window);
            l->setContentsMargins(0, 0, 0, 0);
            auto* frame = new PhoneFrame(new QWidget);
            l->addWidget(frame);
            window.resize(width, 700);
            window.show();
            QTRY_COMPARE(frame->isWideLayout(), width >= 1000);
            if (width >= 1000) QCOMPARE(frame->pageRect().width(), 560);
            else QCOMPARE(frame->pageRect().width(), 480);
        }
    }

    // The card's rounded corners lie over the page only at its corners: an opaque widget
    // inside the page repaints alone, not what lies beneath it; a change at a corner still
    // repaints the corner over it.
    void phoneFrameLetsAWidgetInsideRepaintAlone() {
        QWidget window;
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        auto* page = new QWidget;
        auto* frame = new PhoneFrame(page);
        l->addWidget(frame);
        auto* under = new QWidget(page);
        auto* inside = new QWidget(page);
        inside->setAttribute(Qt::WA_OpaquePaintEvent);
        inside->setGeometry(100, 200, 120, 120);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(frame->isWideLayout());
        under->setGeometry(page->rect());
        QWidget* corners = nullptr;
        for (QWidget* c : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c != page) corners = c;
        QVERIFY(corners);
        pmSettle(&window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        harness::PaintSpy underPaints, insidePaints, cornerPaints;
        under->installEventFilter(&underPaints);
        inside->installEventFilter(&insidePaints);
        corners->installEventFilter(&cornerPaints);
        inside->update();
        QTRY_COMPARE(insidePaints.count, 1);
        QCOMPARE(underPaints.count, 0);
        QCOMPARE(cornerPaints.count, 0);
        under->update(QRect(0, 0, 10, 10));
        QTRY_COMPARE(cornerPaints.count, 1);
    }

    void cardShadowFollowsTheCardIntoAPop() {
        QWidget page;
        auto* l = new QVBoxLayout(&page);
        auto* card = new PmCard(new QWidget);
        auto* pop = new Pop(card);
        l->addWidget(pop);
        page.resize(300, 200);
        page.show();
        PmShadow* shadow = PmShadow::of(card);
        QVERIFY(shadow);
        // Hosted beside the Pop, so the Pop's box does not clip it.
        QCOMPARE(shadow->parentWidget(), &page);
        QTRY_VERIFY(shadow->geometry().contains(pop->geometry()));
        QPointer<PmShadow> guard(shadow);
        delete pop;
        QTRY_VERIFY(!guard);
    }

    // A style's underline and strike-out reach the drawn text: under (and through) each
    // line, a line of ink as wide as the line, which the glyphs alone never make. A plain
    // text drawn after a decorated one of the same words shows none: the shaped glyphs
    // they share carry no lines.
    void textDrawsItsUnderlineAndStrikeOut_data() {
        QTest::addColumn<bool>("underline");
        QTest::addColumn<bool>("strikeOut");
        QTest::newRow("plain") << false << false;
        QTest::newRow("underlined") << true << false;
        QTest::newRow("struck") << false << true;
        QTest::newRow("both") << true << true;
    }
    void textDrawsItsUnderlineAndStrikeOut() {
        QFETCH(bool, underline);
        QFETCH(bool, strikeOut);
        const QString words = QStringLiteral("Le mot boulangerie veut dire bakery en anglais");
        Pm::TextStyle style = Pm::text(14, {.color = Pm::red, .weight = 600});
        style.underline = underline;
        style.strikeOut = strikeOut;
        Pm::TextStyle plainStyle = style;
        plainStyle.underline = plainStyle.strikeOut = false;
        PmText decorated(words, style), plain(words, plainStyle);
        QCOMPARE(decorated.style().font().underline(), underline);
        QCOMPARE(decorated.style().font().strikeOut(), strikeOut);
        for (PmText* t : {&decorated, &plain}) {
            t->resize(170, t->heightForWidth(170));
            t->setAlignment(Qt::AlignHCenter);
        }
        const QImage drawn = render(decorated);
        const QImage after = render(plain);
        const auto lines = decorated.lines(170);
        QVERIFY(lines.size() >= 2);
        const qreal lh = style.lineHeight();
        // The runs of rows in a line's box whose ink spans nearly the whole line.
        auto longRows = [&](const QImage& img, int i) {
            int runs = 0;
            const qreal x0 = (img.width() - lines[i].width) / 2;
            bool inRun = false;
            for (int y = int(i * lh); y < int((i + 1) * lh) && y < img.height(); ++y) {
                int inked = 0;
                for (int x = int(x0) + 1; x < int(x0 + lines[i].width) - 1; ++x)
                    if (qAlpha(img.pixel(x, y)) > 40) ++inked;
                const bool isLong = inked >= 0.9 * (lines[i].width - 2);
                if (isLong && !inRun) ++runs;
                inRun = isLong;
            }
            return runs;
        };
        for (int i = 0; i < lines.size(); ++i) {
            const QString where = QStringLiteral("line %1 \"%2\"").arg(i).arg(lines[i].text);
            const int runs = longRows(drawn, i);
            QVERIFY2(runs == int(underline) + int(strikeOut), qPrintable(where + QStringLiteral(": %1 lines").arg(runs)));
            QVERIFY2(longRows(after, i) == 0, qPrintable(where));
        }
    }

    // A portrait's ring is white, coral once selected; a portrait that grows reaches its
    // scale while selected and comes back after, one that does not stays as it is.
    void avatarRingAndGrowth_data() {
        QTest::addColumn<qreal>("grow");
        QTest::newRow("still") << 1.0;
        QTest::newRow("grows") << 1.06;
    }
    void avatarRingAndGrowth() {
        QFETCH(qreal, grow);
        QWidget page;
        auto* a = new PmAvatar(QString(), false, {.size = 50, .grow = grow}, &page);
        page.resize(a->size());
        page.show();
        // The top of the ring, in the middle of its line, as the page shows it.
        auto ring = [&] { return render(page).pixelColor(a->width() / 2, 6 + 1); };
        auto near = [](const QColor& c, const QColor& want) {
            return std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 && std::abs(c.blue() - want.blue()) < 40;
        };
        auto scale = [&] {
            auto* fx = qobject_cast<PmEffect*>(a->graphicsEffect());
            return fx ? fx->scale() : 1.0;
        };
        QVERIFY2(near(ring(), Pm::white), qPrintable(ring().name()));
        a->setSelected(true);
        QVERIFY(a->isSelected());
        QVERIFY2(near(ring(), Pm::coral), qPrintable(ring().name()));
        QTRY_COMPARE(scale(), grow);
        a->setSelected(false);
        QTRY_COMPARE(scale(), 1.0);
        QVERIFY2(near(ring(), Pm::white), qPrintable(ring().name()));
    }

    void cardTapsOnlyWithAction() {
        int n = 0;
        PmCard still(new QWidget);
        PmCard tappable(new QWidget, {.onTap = [&] { ++n; }});
        still.show();
        tappable.show();
        QTest::mouseClick(&still, Qt::LeftButton);
        QTest::mouseClick(&tappable, Qt::LeftButton);
        QCOMPARE(n, 1);
    }
};

PM_TEST_MAIN(TestKitComponents)
#include "tst_kit_components.moc"
