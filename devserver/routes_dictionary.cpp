// The picture dictionary: every theme with its words, and the pictures of the colours
// and shapes, drawn here as small PNG files (the other words are shown by their emoji).

#include "devserver/help_language.h"
#include "devserver/server.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace {

// Built once, on the first call. The keys are French colour words as they appear in a word's "fr".
const QHash<QString, QColor>& colours() {
    static const QHash<QString, QColor> c = {
        {"rouge", QColor(0xE0, 0x3B, 0x3B)},  {"bleu", QColor(0x2F, 0x6F, 0xED)},   {"vert", QColor(0x2E, 0xA0, 0x5A)},   {"jaune", QColor(0xF5, 0xC8, 0x23)},
        {"orange", QColor(0xF5, 0x8A, 0x1F)}, {"violet", QColor(0x7D, 0x3C, 0xC8)}, {"rose", QColor(0xF2, 0x8C, 0xB8)},   {"noir", QColor(0x1B, 0x14, 0x37)},
        {"blanc", QColor(0xFF, 0xFF, 0xFF)},  {"gris", QColor(0x8E, 0x8E, 0x96)},   {"marron", QColor(0x8B, 0x5A, 0x2B)},
    };
    return c;
}

// Builds the outline of a French shape word inside box. An unknown word gives an empty path, which
// leaves the picture transparent. For the 80 × 80 box that picture() passes, r is 40.
QPainterPath shape(const QString& fr, const QRectF& box) {
    QPainterPath p;
    const QPointF c = box.center();
    const double r = box.width() / 2;
    // In that box the square is inset by 8 on each side (64 × 64), the rectangle keeps the full
    // width with a height of 36, and the oval is 80 × 44.
    if (fr == QLatin1String("cercle")) p.addEllipse(box);
    else if (fr == QStringLiteral("carré")) p.addRect(box.adjusted(8, 8, -8, -8));
    else if (fr == QLatin1String("rectangle")) p.addRect(box.adjusted(0, 22, 0, -22));
    else if (fr == QLatin1String("ovale")) p.addEllipse(box.adjusted(0, 18, 0, -18));
    else if (fr == QLatin1String("triangle")) p.addPolygon(QPolygonF({QPointF(c.x(), box.top()), box.bottomRight(), box.bottomLeft(), QPointF(c.x(), box.top())}));
    else if (fr == QLatin1String("losange"))
        p.addPolygon(
            QPolygonF({QPointF(c.x(), box.top()), QPointF(box.right(), c.y()), QPointF(c.x(), box.bottom()), QPointF(box.left(), c.y()), QPointF(c.x(), box.top())}));
    else if (fr == QStringLiteral("étoile")) {
        QPolygonF star;
        for (int k = 0; k < 10; ++k) {
            // Ten points 36° apart, starting straight up at −90°. Even points lie on the outer
            // radius and odd ones at 0.42 of it (16.8 for r = 40), which gives a five-pointed
            // star.
            const double a = -M_PI / 2 + k * M_PI / 5;
            const double rr = k % 2 ? r * 0.42 : r;
            star << c + QPointF(std::cos(a) * rr, std::sin(a) * rr);
        }
        // Repeating the first point closes the outline.
        star << star.first();
        p.addPolygon(star);
    } else if (fr == QStringLiteral("cœur")) {
        // The heart starts at its bottom tip, curves out past the left edge up to the dip at the
        // top centre, then mirrors on the right back down to the tip.
        p.moveTo(c.x(), box.bottom() - 6);
        p.cubicTo(box.left() - 10, c.y() - 4, box.left() + 14, box.top() - 10, c.x(), box.top() + 22);
        p.cubicTo(box.right() - 14, box.top() - 10, box.right() + 10, c.y() - 4, c.x(), box.bottom() - 6);
    } else if (fr == QLatin1String("ligne")) p.addRect(QRectF(box.left(), c.y() - 5, box.width(), 10));
    else if (fr == QLatin1String("croix")) {
        p.addRect(QRectF(c.x() - 9, box.top(), 18, box.height()));
        p.addRect(QRectF(box.left(), c.y() - 9, box.width(), 18));
        // Under winding fill, the square where the two bars overlap stays filled; the default
        // odd-even rule would cut it out.
        p.setFillRule(Qt::WindingFill);
    }
    return p;
}

// A 160 × 120 picture: a colour swatch, or a shape in purple.
QByteArray picture(const QString& theme, const QString& fr) {
    QImage img(160, 120, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (theme == QLatin1String("colours")) {
        QPainterPath blob;
        blob.addRoundedRect(QRectF(30, 14, 100, 92), 26, 26);
        // Colour words missing from colours() are painted grey.
        p.fillPath(blob, colours().value(fr, Qt::gray));
        // The thin translucent outline keeps the edge of a white swatch visible.
        p.strokePath(blob, QPen(QColor(0, 0, 0, 40), 2));
    } else {
        const QPainterPath s = shape(fr, QRectF(40, 20, 80, 80));
        p.fillPath(s, QColor(0x6C, 0x3B, 0xFF));
    }
    // The painter must end before the image is encoded, so that all painting is done.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // img.save writes the PNG bytes into the QByteArray through this buffer.
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

Routes dictionary([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/dictionary"), [&s](Request& r) {
        Json file = s.content(QStringLiteral("dictionary/dictionary"));
        // A missing or malformed file gives an empty object.
        if (!file.is_object()) return Reply::json(Json::object());
        if (file.contains("themes") && file["themes"].is_array())
            for (Json& theme : file["themes"]) theme = themeForLearner(s, *r.account, theme);
        return Reply::json(file);
    });

    // Pictures are public, like the other images of the content; only known words are drawn.
    s.on(QStringLiteral("GET"), QStringLiteral("/img/dict/<name>"), [&s](Request& r) {
        // Only names like "colours-3.png" pass: lower-case letters, a dash, then digits. The
        // letters are the theme, and the name without ".png" is the word id.
        static const QRegularExpression plain(QStringLiteral("^([a-z]+)-([0-9]+)\\.png$"));
        const auto m = plain.match(r.param(QStringLiteral("name")));
        if (!m.hasMatch()) return Reply::error(404, QStringLiteral("No such picture."));
        const std::string theme = m.captured(1).toStdString();
        const std::string id = theme + "-" + m.captured(2).toStdString();
        const Json file = s.content(QStringLiteral("dictionary/dictionary"));
        for (const Json& t : file.value("themes", Json::array())) {
            // Only the colours and shapes themes are drawn; other themes and unknown ids end in
            // the 404 below.
            if (t.value("id", std::string()) != theme || (theme != "colours" && theme != "shapes")) continue;
            for (const Json& w : t.value("words", Json::array()))
                if (w.value("id", std::string()) == id)
                    return Reply::bytes(picture(QString::fromStdString(theme), QString::fromStdString(w.value("fr", std::string()))), "image/png");
        }
        return Reply::error(404, QStringLiteral("No such picture."));
    });
});

}  // namespace
