// The layout inspector of the pictures suites: each fault it is there for is built on a
// small page and must be found, named by the widget and its text; a page laid out right
// gives nothing.

#include "app/ui/kit/accessible.h"
#include "app/ui/kit/phone_frame.h"
#include "app/ui/kit/settle.h"
#include "app/ui/kit/text.h"
#include "app/ui/theme.h"
#include "tests/support/harness.h"
#include "tests/support/layout_inspector.h"
#include "tests/support/pictures.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace kit;

namespace {

// A plain page of one colour, 360 × 240, shown.
std::unique_ptr<QWidget> page(const QColor& colour = Pm::cream) {
    auto w = std::make_unique<QWidget>();
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->resize(360, 240);
    return w;
}

PmText* text(QWidget* parent, const QString& name, const QString& s, const QRect& box, const Pm::TextStyle& style = Pm::text(15)) {
    auto* t = new PmText(s, style, parent);
    t->setObjectName(name);
    t->setGeometry(box);
    return t;
}

QString lines(const QList<layoutcheck::Finding>& all) {
    QStringList out;
    for (const auto& f : all) out << f.line();
    return out.join(QLatin1Char('\n'));
}

using Build = std::function<void(QWidget*)>;

// A white veil that lets taps through, as a decoration over a page does.
class Veil : public QWidget {
public:
    explicit Veil(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 255, 255, 225)); }
};

}  // namespace

Q_DECLARE_METATYPE(Build)

class TestLayoutInspector : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        Pm::theme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        pmInstallAccessibility();
    }

    void contrastRatio() {
        QCOMPARE(layoutcheck::contrast(qRgb(0, 0, 0), qRgb(255, 255, 255)), 21.0);
        QCOMPARE(layoutcheck::contrast(qRgb(90, 90, 90), qRgb(90, 90, 90)), 1.0);
        QVERIFY(qAbs(layoutcheck::contrast(qRgb(0x76, 0x76, 0x76), qRgb(255, 255, 255)) - 4.54) < 0.02);
    }

    // Each fault on its own page: the kind found, on the widget by name, with its text.
    void findsEachFault_data() {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("background");

        QTest::newRow("wrapped text taller than its box") << Build([](QWidget* p) {
            text(p, "note", "Shorter answers are accepted but score lower", {20, 20, 120, 22});
        }) << "cut"
                                                          << "note"
                                                          << "Shorter answers" << QColor(Pm::cream);
        QTest::newRow("one line elided by too little width") << Build([](QWidget* p) {
            text(p, "title", "La boulangerie du coin", {20, 20, 70, 24})->setWrap(false);
        }) << "cut"
                                                             << "title"
                                                             << "La boulangerie" << QColor(Pm::cream);
        QTest::newRow("a word broken across lines") << Build([](QWidget* p) {
            text(p, "place", "La boulangerie", {20, 20, 60, 100});
        }) << "cut"
                                                    << "place"
                                                    << "La boulangerie" << QColor(Pm::cream);
        QTest::newRow("a short caption wrapped") << Build([](QWidget* p) {
            text(p, "count", "1 of 8", {20, 20, 34, 60});
        }) << "wrap"
                                                 << "count"
                                                 << "1 of 8" << QColor(Pm::cream);
        QTest::newRow("two texts over each other") << Build([](QWidget* p) {
            text(p, "first", "Bonjour", {20, 20, 120, 24});
            text(p, "second", "Merci", {40, 24, 120, 24});
        }) << "overlap"
                                                   << "second"
                                                   << "Merci" << QColor(Pm::cream);
        QTest::newRow("a child partly past its parent") << Build([](QWidget* p) {
            auto* card = new QWidget(p);
            card->setObjectName("card");
            card->setGeometry(20, 20, 200, 60);
            text(card, "sign", "Sign in", {120, 30, 120, 50});
        }) << "outside"
                                                        << "sign"
                                                        << "Sign in" << QColor(Pm::cream);
        QTest::newRow("grey body text on white") << Build([](QWidget* p) {
            text(p, "faint", "Tap to listen", {20, 20, 200, 24}, Pm::text(15, {.color = QColor(0xAA, 0xAA, 0xAA)}));
        }) << "contrast"
                                                 << "faint"
                                                 << "Tap to listen" << QColor(Qt::white);
        QTest::newRow("dark ink on a dark band") << Build([](QWidget* p) {
            text(p, "score", "86", {20, 20, 120, 40}, Pm::display(30, {.color = Pm::ink}));
        }) << "contrast"
                                                 << "score"
                                                 << "86" << QColor(Pm::night);
        QTest::newRow("a character no loaded font has") << Build([](QWidget* p) {
            text(p, "code", QStringLiteral("K7Q2 ⧉"), {20, 20, 200, 24});
        }) << "glyph"
                                                        << "code"
                                                        << "K7Q2" << QColor(Pm::cream);
        // ✓ draws from a face the package depends on; ⧉ beside it has none.
        QTest::newRow("a missing character beside one let through") << Build([](QWidget* p) {
            text(p, "code", QStringLiteral("✓ K7Q2 ⧉"), {20, 20, 200, 24});
        }) << "glyph"
                                                                    << "code"
                                                                    << "K7Q2" << QColor(Pm::cream);
    }
    void findsEachFault() {
        QFETCH(Build, build);
        QFETCH(QString, kind);
        QFETCH(QString, widget);
        QFETCH(QString, text);
        QFETCH(QColor, background);
        auto p = page(background);
        build(p.get());
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.get()));
        const auto all = layoutcheck::inspect(p.get());
        bool found = false;
        for (const auto& f : all) found |= f.kind == kind && f.widget.endsWith(widget) && f.text.contains(text);
        QVERIFY2(found, qPrintable(QStringLiteral("wanted %1 on %2, got:\n%3").arg(kind, widget, lines(all))));
        // The pictures suites fail on it: it is no known finding.
        QVERIFY(!pictures::layoutFaults(p.get(), p->grab().toImage(), QStringLiteral("fault")).isEmpty());
    }

    // Texts that fit, apart, dark on light, large and faint enough for large text, accents
    // and emoji, one text under a dim layer: nothing to say.
    void quietOnAPageLaidOutRight() {
        auto p = page();
        auto* col = new QVBoxLayout(p.get());
        auto* title = new PmText(QStringLiteral("À la boulangerie 🥐"), Pm::display(26), p.get());
        auto* body = new PmText(QStringLiteral("Vous voulez une baguette ? « Oui, merci ! » Ça coûte 1,20 €."), Pm::text(15), p.get());
        auto* large = new PmText(QStringLiteral("Bien joué"), Pm::display(28, {.color = QColor(0x8A, 0x6F, 0xD6)}), p.get());
        col->addWidget(title);
        col->addWidget(body);
        col->addWidget(large);
        col->addStretch(1);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.get()));
        pmSettle(p.get());
        const auto all = layoutcheck::inspect(p.get());
        QVERIFY2(all.isEmpty(), qPrintable(lines(all)));

        // A text on a panel of its own over another text hides it: no overlap.
        auto* panel = new QWidget(p.get());
        panel->setAutoFillBackground(true);
        panel->setGeometry(title->geometry().adjusted(0, 0, 0, 10));
        panel->show();
        auto* onPanel = text(panel, "onPanel", "Choose carefully.", {4, 4, 240, 24});
        onPanel->show();
        pmSettle(p.get());
        const auto covered = layoutcheck::inspect(p.get());
        QVERIFY2(covered.isEmpty(), qPrintable(lines(covered)));
        delete panel;

        // A dim layer over the whole page hides what is under it from every check.
        auto* dim = new QWidget(p.get());
        dim->setAutoFillBackground(true);
        QPalette pal = dim->palette();
        pal.setColor(QPalette::Window, Pm::night);
        dim->setPalette(pal);
        dim->setGeometry(p->rect());
        dim->show();
        text(dim, "onDim", "Stop the rehearsal?", {30, 30, 260, 30}, Pm::text(18, {.color = Pm::white}))->show();
        pmSettle(p.get());
        const auto under = layoutcheck::inspect(p.get());
        QVERIFY2(under.isEmpty(), qPrintable(lines(under)));
    }

    // What is laid out so by choice: a caption given two lines, a text under a toast for its
    // moment, the marks and the languages' own names in the faces the package depends on.
    void quietOnWhatIsChosen() {
        auto p = page(Qt::white);
        text(p.get(), "target", QStringLiteral("Most common goal"), {20, 20, 80, 40}, Pm::text(11.5, {.weight = 700}))->setMaxLines(2);
        text(p.get(), "marks", QStringLiteral("✓ Saved · ✕ · Play ▸"), {20, 70, 300, 24});
        text(p.get(), "lang:hi", QStringLiteral("हिंदी · ਪੰਜਾਬੀ"), {20, 100, 300, 28});
        text(p.get(), "status", QStringLiteral("Your turn. Tap to speak"), {20, 200, 300, 24}, Pm::text(15, {.color = Pm::white}));
        auto* toast = new QWidget(p.get());
        toast->setObjectName(QStringLiteral("pmToast"));
        toast->setAttribute(Qt::WA_TransparentForMouseEvents);
        toast->setAutoFillBackground(true);
        QPalette pal = toast->palette();
        pal.setColor(QPalette::Window, Pm::white);
        toast->setPalette(pal);
        toast->setGeometry(10, 190, 340, 40);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.get()));
        pmSettle(p.get());
        const auto all = layoutcheck::inspect(p.get());
        QVERIFY2(all.isEmpty(), qPrintable(lines(all)));
        // The same caption without its limit is a wrapped caption.
        p->findChild<PmText*>(QStringLiteral("target"))->setMaxLines(0);
        const auto unlimited = layoutcheck::inspect(p.get());
        QVERIFY2(lines(unlimited).contains(QStringLiteral("wrap: target")), qPrintable(lines(unlimited)));
    }

    // A passing decoration over a text's glyphs (falling confetti, a control's old look fading
    // out) is no measure of the text's contrast; the same veil as a lasting layer is one.
    void aPassingDecorationIsNoMeasure() {
        auto p = page(Qt::white);
        text(p.get(), "bravo", QStringLiteral("Bravo, c'est juste"), {20, 20, 240, 24});
        auto* veil = new Veil(p.get());
        veil->setGeometry(10, 10, 260, 44);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.get()));
        pmSettle(p.get());
        const auto lasting = layoutcheck::inspect(p.get());
        QVERIFY2(lines(lasting).contains(QStringLiteral("contrast: bravo")), qPrintable(lines(lasting)));
        veil->setObjectName(QStringLiteral("pmLookFade"));
        const auto passing = layoutcheck::inspect(p.get());
        QVERIFY2(passing.isEmpty(), qPrintable(lines(passing)));
    }

    // In the wide layout the page is a card on sand: a layer of the screen that spills past
    // the card is found; the card's own page is not.
    void aLayerPastThePhoneFrame() {
        QWidget screen;
        screen.resize(1200, 800);
        auto* card = new QWidget;
        auto* frame = new PhoneFrame(card, &screen);
        frame->setGeometry(screen.rect());
        text(card, "question", "Who did it?", {20, 20, 200, 30});
        auto* dim = new QWidget(&screen);
        dim->setObjectName("accuseDim");
        dim->setGeometry(screen.rect());
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(frame->isWideLayout());
        auto all = layoutcheck::inspect(&screen);
        bool found = false;
        for (const auto& f : all) found |= f.kind == "outside" && f.widget.endsWith("accuseDim");
        QVERIFY2(found, qPrintable(lines(all)));

        dim->setGeometry(frame->pageRect().translated(frame->pos()));
        all = layoutcheck::inspect(&screen);
        QVERIFY2(all.isEmpty(), qPrintable(lines(all)));
    }
};

PM_TEST_MAIN(TestLayoutInspector)
#include "tst_layout_inspector.moc"
