#include "tests/support/pictures.h"

#include <QDir>
#include <QSet>
#include <QTest>
#include <QWidget>

namespace pictures {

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

void snap(QWidget* w, const QString& name) {
    QVERIFY2(w, qPrintable(name));
    const QImage img = w->grab().toImage();
    QVERIFY2(!img.isNull(), qPrintable(name));
    QVERIFY2(showsSomething(img), qPrintable(name));
    save(img, name);
}

void shoot(QWidget* w, const QString& name, int settleMs) {
    QVERIFY2(w, qPrintable(name));
    QTest::qWait(settleMs);
    snap(w, name);
}

}  // namespace pictures
