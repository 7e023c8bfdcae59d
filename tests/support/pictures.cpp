#include "tests/support/pictures.h"

#include "tests/support/layout_inspector.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>
#include <QWidget>

namespace pictures {

namespace {

// Findings already known, each waiting for its mend: the suites record them and stay green.
// An entry matches a finding of its kind whose widget name ends with `widget` and whose
// text contains `text` (any text when empty). Remove an entry when its mend lands.
struct Known {
    const char* kind;
    const char* widget;
    const char* text;
    const char* reason;
};

const Known kKnown[] = {
    {"", "", "", ""},  // placeholder, never matches
};

bool known(const layoutcheck::Finding& f) {
    for (const Known& k : kKnown) {
        if (!*k.kind || f.kind != QLatin1String(k.kind)) continue;
        if (!f.widget.endsWith(QString::fromUtf8(k.widget))) continue;
        if (*k.text && !f.text.contains(QString::fromUtf8(k.text))) continue;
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
        f.write((suite + QLatin1Char(' ') + name + QStringLiteral(": ") + (known(x) ? QStringLiteral("[known] ") : QString()) + x.line() +
                 QLatin1Char('\n'))
                    .toUtf8());
}

}  // namespace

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
    QTest::qWait(settleMs);
    snap(w, name);
}

}  // namespace pictures
