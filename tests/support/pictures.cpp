#include "tests/support/pictures.h"

#include "tests/support/anim_driver.h"
#include "tests/support/layout_inspector.h"

#include "app/ui/motion.h"

#include <QAbstractAnimation>
#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace pictures {

namespace {

// Findings let through, each with why: what is drawn so on purpose, and what waits for a
// mend by the owner of the screen or part named in its comment (remove the entry when the
// mend lands). An entry matches a finding of its kind whose widget path contains `widget`
// and whose text contains `text` (either any when empty); for a glyph, `text` lists the
// characters let through and the finding may miss no other; for contrast, when `colour` is
// given, only a text told to be that colour (alpha aside) measured at `floor`:1 or better.
struct Known {
    const char* kind;
    const char* widget;
    const char* text = "";
    const char* colour = "";
    double floor = 0;
};

const Known kKnown[] = {
    // The palette's accents on light surfaces, as designed: the coral eyebrows and
    // counters (2.4:1 at worst), the red of faults and warnings (3.1:1), white captions on
    // the coral, red and green fills (2.4:1; their small second lines at 70-80 % white
    // 1.7:1), slate and the deep green of counts (4.1:1). Brought to 4.5:1 they would be
    // other colours: the palette is the lead's to change.
    {.kind = "contrast", .widget = "", .colour = "#ff6b4a", .floor = 2.3},
    {.kind = "contrast", .widget = "", .colour = "#ef4444", .floor = 3.0},
    {.kind = "contrast", .widget = "", .colour = "#ffffff", .floor = 1.7},
    {.kind = "contrast", .widget = "", .colour = "#7a748f", .floor = 4.0},
    {.kind = "contrast", .widget = "", .colour = "#0b7a58", .floor = 4.0},
    {.kind = "contrast", .widget = "", .colour = "#12b886", .floor = 2.3},
    // Options left after the answer, and the accused suspects' rivals, are dimmed on
    // purpose: no longer to be chosen.
    {.kind = "contrast", .widget = "quiz.option."},
    {.kind = "contrast", .widget = "basics.option."},
    {.kind = "contrast", .widget = "detective.accuse."},
    // A chip row fades its chips out at the edge where it scrolls on.
    {.kind = "contrast", .widget = "chipRowContent"},
    // The mascot peeks over the top of the games hero card.
    {.kind = "outside", .widget = "gameHero/kit::Bob"},
    // A toast floats over the page for a moment: it may lie over the page's texts.
    {.kind = "overlap", .widget = "pmToast"},
    // The tutor's portrait is laid taller than the top of its card, reaching above it, so
    // that the card shows it a little above its centre; the card cuts it to its box.
    {.kind = "outside", .widget = "/tutorPicture"},
    // A top bar keeps a long title on one line and ends it with "…".
    {.kind = "cut", .widget = "topBar/title"},

    // The place's name and the hint's start are violet (display face, 3.5:1 on the town's
    // box and the light panel), as the design gives them. The light panel lets the slowly
    // zooming scene through, so what lies beneath the hint depends on when the shot is
    // taken: 3.47 to 3.6:1 measured, the lower on a loaded machine that shoots later.
    {.kind = "contrast", .widget = "town.placeName", .colour = "#8f5bff", .floor = 3.4},
    {.kind = "contrast", .widget = "talk.hintStart", .colour = "#8f5bff", .floor = 3.4},
    // The muted mood and partner lines on the frosted partner card and the town's place box
    // measure 4.4:1, within the sampling's error of 4.5.
    {.kind = "contrast", .widget = "talk.mood", .colour = "#6b6485", .floor = 4.3},
    {.kind = "contrast", .widget = "town.placeWho", .colour = "#6b6485", .floor = 4.3},
    // The muted labels of a basics topic's other tabs on their pale fill are 4.6:1 as given
    // (#6b6485 on #eee7f9) and measure 4.4:1 beside their emoji.
    {.kind = "contrast", .widget = "basics.tab.", .colour = "#6b6485", .floor = 4.3},
    // A done step of the plan shows at 60 % on purpose.
    {.kind = "contrast", .widget = "planSteps/step", .colour = "#6b6485", .floor = 2.2},
    // Review (owner: leftovers): the summary's confetti past the phone frame.
    {.kind = "outside", .widget = "review.confetti"},
};

// Every character the glyph finding names ("… for ✓ U+2713 ▸ U+25B8") is one of chars.
bool onlyMissing(const layoutcheck::Finding& f, const QString& chars) {
    static const QRegularExpression code(QStringLiteral("U\\+([0-9A-F]+)"));
    const QList<uint> allowed = chars.toUcs4();
    bool any = false;
    for (auto it = code.globalMatch(f.detail); it.hasNext();) {
        const char32_t c = char32_t(it.next().captured(1).toUInt(nullptr, 16));
        if (!allowed.contains(uint(c))) return false;
        any = true;
    }
    return any;
}

bool known(const layoutcheck::Finding& f) {
    for (const Known& k : kKnown) {
        if (f.kind != QLatin1String(k.kind)) continue;
        if (!f.widget.contains(QString::fromUtf8(k.widget))) continue;
        if (*k.text && f.kind == QLatin1String("glyph")) {
            if (!onlyMissing(f, QString::fromUtf8(k.text))) continue;
        } else if (*k.text && !f.text.contains(QString::fromUtf8(k.text))) {
            continue;
        }
        if (*k.colour && (f.colour.rgb() != QColor(QLatin1String(k.colour)).rgb() || f.ratio < k.floor)) continue;
        return true;
    }
    return false;
}

void log(const QString& name, const QList<layoutcheck::Finding>& all) {
    const QString path = qEnvironmentVariable("PM_LAYOUT_LOG");
    if (path.isEmpty() || all.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;
    const QString suite = QCoreApplication::applicationName();
    for (const auto& x : all)
        f.write((suite + QLatin1Char(' ') + name + QStringLiteral(": ") + (known(x) ? QStringLiteral("[known] ") : QString()) + x.line() + QLatin1Char('\n')).toUtf8());
}

QWidget* widgetOf(QObject* o) {
    for (; o; o = o->parent())
        if (o->isWidgetType()) return static_cast<QWidget*>(o);
    return nullptr;
}

// Falling confetti plays for seconds over a result: a decoration, taken where it falls (the
// inspector leaves the texts it crosses alone).
bool decoration(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (QByteArray(w->metaObject()->className()).contains("Confetti")) return true;
    return false;
}

// A widget for a message: its class and the object names on its way up.
QString described(const QWidget* w) {
    QStringList names;
    for (const QWidget* p = w; p && names.size() < 4; p = p->parentWidget())
        if (!p->objectName().isEmpty()) names.prepend(p->objectName());
    return QStringLiteral("%1 (%2)").arg(QLatin1String(w->metaObject()->className()), names.join(QLatin1Char('/')));
}

// What still goes on its way to rest in w's window, one line each: an animation that runs
// once (an entrance, a fade, a count, a sheet or a page coming in or going) and a start still
// due (a delayed entrance). What loops (leaves, halos, slow zooms) never ends and is not
// waited for; nor is what is hidden, or decoration.
QStringList moving(QWidget* w) {
    QStringList out;
    QWidget* window = w->window();
    for (QAbstractAnimation* a : window->findChildren<QAbstractAnimation*>()) {
        if (a->state() != QAbstractAnimation::Running || a->loopCount() < 0) continue;
        const QWidget* owner = widgetOf(a);
        if (!owner || !owner->isVisible() || decoration(owner)) continue;
        out << QStringLiteral("%1 at %2 of %3 ms in %4").arg(QLatin1String(a->metaObject()->className())).arg(a->currentTime()).arg(a->totalDuration()).arg(described(owner));
    }
    for (QTimer* t : window->findChildren<QTimer*>(QLatin1String(pmDelayName))) {
        const QWidget* owner = widgetOf(t);
        if (!t->isActive() || !owner || !owner->isVisible() || decoration(owner)) continue;
        out << QStringLiteral("a start due in %1 ms in %2").arg(t->remainingTime()).arg(described(owner));
    }
    return out;
}

}  // namespace

bool settle(QWidget* w, int minMs) {
    QTest::qWait(minMs);
    // A hand-driven clock moves only when the test says so: waiting would not end it.
    if (!w || TestAnimationDriver::installed()) return true;
    // Generous: on a loaded machine under the sanitizers an entrance of half a second can
    // take several.
    constexpr int kLimitMs = 20000;
    // At rest twice, a few frames apart: a finished entrance may hand over to the next.
    constexpr int kRestMs = 50;
    const QDeadlineTimer limit(kLimitMs);
    QElapsedTimer rest;
    QStringList left;
    while (true) {
        left = moving(w);
        if (!left.isEmpty()) rest.invalidate();
        else if (!rest.isValid()) rest.start();
        else if (rest.elapsed() >= kRestMs) return true;
        if (limit.hasExpired()) break;
        QTest::qWait(10);
    }
    const QString message = QStringLiteral("still moving after %1 s: %2").arg(kLimitMs / 1000).arg(left.join(QStringLiteral("; ")));
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    return false;
}

void save(const QImage& img, const QString& name) {
    const QString dir = qEnvironmentVariable("PM_SHOTS_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QVERIFY2(img.save(QDir(dir).filePath(name + QStringLiteral(".png"))), qPrintable(name));
}

bool showsSomething(const QImage& img) {
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7) colours.insert(img.pixel(x, y));
    return colours.size() > 8;
}

QString layoutFaults(QWidget* w, const QImage& picture, const QString& name) {
    const auto all = layoutcheck::inspect(w, picture);
    log(name, all);
    QStringList out;
    for (const auto& f : all) {
        if (known(f)) qInfo("%s: known finding: %s", qPrintable(name), qPrintable(f.line()));
        else out << f.line();
    }
    return out.join(QLatin1Char('\n'));
}

void snap(QWidget* w, const QString& name) {
    QVERIFY2(w, qPrintable(name));
    const QImage img = w->grab().toImage();
    QVERIFY2(!img.isNull(), qPrintable(name));
    QVERIFY2(showsSomething(img), qPrintable(name));
    save(img, name);
    const QString faults = layoutFaults(w, img, name);
    QVERIFY2(faults.isEmpty(), qPrintable(name + QStringLiteral(" is laid out wrong:\n") + faults));
}

void shoot(QWidget* w, const QString& name, int settleMs) {
    QVERIFY2(w, qPrintable(name));
    if (settle(w, settleMs)) snap(w, name);
}

}  // namespace pictures
