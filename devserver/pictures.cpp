/*
 * Draws the tutors' portraits and the town's place scenes as PNG bytes with QPainter, from two
 * fixed tables of colours and style flags. tutorPortrait and placeScene each pass their table,
 * picture size and draw function to the template drawn. drawn returns a cached copy when the id
 * was drawn before; otherwise it finds the table row with that id, paints it on a white image and
 * encodes it with png. It then keeps the bytes under the id. Each draw function first scales the
 * painter from its own fixed plan to the output size, so every coordinate inside it is in plan
 * units. An unknown id gives an empty array and is not cached.
 */
#include "devserver/pictures.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace pictures {
namespace {

// Encodes the image as PNG into an in-memory array through a QBuffer opened for writing, so
// nothing touches the disk.
QByteArray png(const QImage& img) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Table colours are written as six hex digits, 0xRRGGBB; OR-ing in 0xFF000000 makes them fully
// opaque, so 0x6C3BFF becomes the ARGB value 0xFF6C3BFF.
QColor rgb(unsigned v) { return QColor::fromRgb(QRgb(0xFF000000u | v)); }

// ---- tutors ----

enum class Hair { shortCut, long_, bun, curls, grey };

// One row per tutor. The id is compared with the requested id, and every colour goes through rgb.
// style picks the hair shapes drawTutor paints, and glasses and beard each add a feature.
struct Tutor {
    const char* id;
    unsigned skyTop, skyBottom;  // background
    unsigned skin, hair, shirt, collar;
    Hair style;
    bool glasses;
    bool beard;
};

// These five ids are the only ones tutorPortrait can draw; any other id yields an empty array.
const Tutor kTutors[] = {
    {"elise", 0xFFD7C2, 0xF7A38B, 0xF3C9A8, 0x6B3E26, 0x6C3BFF, 0xEDE6FF, Hair::long_, false, false},
    {"lefevre", 0xD6E4F5, 0x8FB0D9, 0xEFC7A4, 0xB9B6B0, 0x2F3E5C, 0xFFFFFF, Hair::grey, true, true},
    {"amina", 0xFFE6A8, 0xF5B53F, 0x8D5A3B, 0x1E1410, 0x0B7A58, 0xFFD45C, Hair::curls, false, false},
    {"jules", 0xCDEFE0, 0x7CCBA8, 0xF0C29C, 0xC9843E, 0xE8553F, 0xFFF3D6, Hair::shortCut, false, true},
    {"nadia", 0xE4DAFF, 0xA995F0, 0xC68E67, 0x2A1A14, 0x1B1437, 0xFFC247, Hair::bun, true, false},
};

// Drawn on a 1280 × 1600 plan, scaled to the picture's size.
void drawTutor(QPainter& p, const Tutor& t) {
    // The plan is 1280 × 1600. Scaling to kPortraitWidth × kPortraitHeight (1600 × 2000) is 1.25
    // on both axes, so proportions are kept.
    const double W = 1280, H = 1600;
    p.scale(kPortraitWidth / W, kPortraitHeight / H);
    QLinearGradient sky(0, 0, 0, H);
    sky.setColorAt(0, rgb(t.skyTop));
    sky.setColorAt(1, rgb(t.skyBottom));
    p.fillRect(QRectF(0, 0, W, H), sky);
    // A soft light behind the head.
    QRadialGradient glow(QPointF(W / 2, H * 0.42), W * 0.55);
    // White at alpha 120 in the centre, fading to transparent at radius 0.55W (704 units), laid
    // over the sky.
    glow.setColorAt(0, QColor(255, 255, 255, 120));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, W, H), glow);

    const QColor skin = rgb(t.skin), hair = rgb(t.hair);
    const QPointF head(W / 2, H * 0.43);
    // The face is an ellipse 460 wide and 580 tall centred at (640, 688), since H × 0.43 = 688.
    // Ears, beard, hair and features are all placed relative to this centre and these half sizes.
    const double hw = 230, hh = 290;  // half sizes of the face

    // Long hair falls behind the shoulders.
    if (t.style == Hair::long_) {
        // Painted before the body and face, so those cover it and only the sides and the part
        // below the shoulders stay visible. It reaches from 40 units outside each side of the face
        // down to 310 below the chin.
        QPainterPath back;
        back.addRoundedRect(QRectF(head.x() - hw - 40, head.y() - hh - 20, 2 * hw + 80, 2 * hh + 330), 220, 220);
        p.fillPath(back, hair.darker(108));
    }
    if (t.style == Hair::curls)
        for (int k = 0; k < 14; ++k) {
            // Fourteen circles of radius 120, at angles from 0.95π to 2.05π (k/13 × 1.1 runs from
            // 0 to 1.1), ring the upper half of the face 40 units outside it. They are painted
            // before the shirt and face, which hide their lower parts.
            const double a = M_PI * (0.95 + k / 13.0 * 1.1);
            const QPointF c = head + QPointF(std::cos(a) * (hw + 40), std::sin(a) * (hh + 10) + 40);
            p.setBrush(hair);
            p.setPen(Qt::NoPen);
            p.drawEllipse(c, 120, 120);
        }

    // Shoulders and shirt.
    QPainterPath body;
    // The shirt runs from the bottom corners up to a shoulder line at 0.71H. fillPath uses its own
    // brush, so it does not change the painter's pen or brush.
    body.moveTo(W * 0.06, H);
    body.cubicTo(W * 0.08, H * 0.78, W * 0.3, H * 0.71, W / 2, H * 0.71);
    body.cubicTo(W * 0.7, H * 0.71, W * 0.92, H * 0.78, W * 0.94, H);
    body.closeSubpath();
    p.fillPath(body, rgb(t.shirt));
    // Neck, then the collar over it.
    p.fillRect(QRectF(head.x() - 95, head.y() + hh - 80, 190, 200), skin.darker(112));
    // A V-shaped band with outer points at 0.72H, an inner notch at 0.78H and the tip at 0.84H,
    // filled as one polygon.
    QPainterPath collar;
    collar.moveTo(head.x() - 170, H * 0.72);
    collar.lineTo(head.x(), H * 0.84);
    collar.lineTo(head.x() + 170, H * 0.72);
    collar.lineTo(head.x() + 105, H * 0.705);
    collar.lineTo(head.x(), H * 0.78);
    collar.lineTo(head.x() - 105, H * 0.705);
    collar.closeSubpath();
    p.fillPath(collar, rgb(t.collar));

    // Ears and face.
    p.setPen(Qt::NoPen);
    // The ears come before the face ellipse, so the face covers their inner halves; their centres
    // sit 5 units inside the face's edge.
    p.setBrush(skin.darker(104));
    p.drawEllipse(head + QPointF(-hw + 5, 20), 48, 70);
    p.drawEllipse(head + QPointF(hw - 5, 20), 48, 70);
    p.setBrush(skin);
    p.drawEllipse(head, hw, hh);

    // Two curves from one jaw side to the other: the lower one passes below the chin, and the
    // upper one comes back at y + 190, leaving the upper face bare.
    if (t.beard) {
        QPainterPath beard;
        beard.moveTo(head.x() - hw + 20, head.y() + 40);
        beard.cubicTo(head.x() - hw + 40, head.y() + hh + 40, head.x() + hw - 40, head.y() + hh + 40, head.x() + hw - 20, head.y() + 40);
        beard.cubicTo(head.x() + 120, head.y() + 190, head.x() - 120, head.y() + 190, head.x() - hw + 20, head.y() + 40);
        // Grey hair gets a beard 15% darker than the hair. For the other styles, darker(100)
        // leaves the hair colour unchanged.
        p.fillPath(beard, hair.darker(t.style == Hair::grey ? 115 : 100));
    }

    // Hair on top.
    QPainterPath top;
    switch (t.style) {
    case Hair::long_:
    case Hair::shortCut:
    case Hair::grey: {
        // Long, short and grey share one cap. For grey, both ends and the outer control points
        // move 40 units lower (y grows downward), so the cap comes lower at the temples.
        const double lift = t.style == Hair::grey ? 40 : 0;
        top.moveTo(head.x() - hw - 10, head.y() - 20 + lift);
        top.cubicTo(head.x() - hw - 20, head.y() - hh - 90 + lift, head.x() + hw + 20, head.y() - hh - 90 + lift, head.x() + hw + 10, head.y() - 20 + lift);
        top.cubicTo(head.x() + hw - 40, head.y() - hh + 60, head.x() - 40, head.y() - hh + 90, head.x() - hw - 10, head.y() - 20 + lift);
        break;
    }
    case Hair::bun:
        // The bun is an ellipse above the crown. It is added to the same path as the cap, and they
        // fill together.
        top.addEllipse(QPointF(head.x(), head.y() - hh - 70), 120, 105);
        top.moveTo(head.x() - hw - 5, head.y() - 30);
        top.cubicTo(head.x() - hw, head.y() - hh - 70, head.x() + hw, head.y() - hh - 70, head.x() + hw + 5, head.y() - 30);
        top.cubicTo(head.x() + 80, head.y() - hh + 50, head.x() - 80, head.y() - hh + 50, head.x() - hw - 5, head.y() - 30);
        break;
    case Hair::curls:
        for (int k = 0; k < 9; ++k) {
            // Nine ellipses at angles from 1.08π to 1.92π follow the top of the face, shifted up
            // 30 units.
            const double a = M_PI * (1.08 + k / 8.0 * 0.84);
            top.addEllipse(head + QPointF(std::cos(a) * hw * 0.95, std::sin(a) * hh * 0.9 - 30), 95, 85);
        }
        break;
    }
    // Winding fill makes overlapping subpaths (bun and cap, neighbouring curls) fill solid. Under
    // QPainterPath's default odd-even rule, their overlaps would be left empty.
    top.setFillRule(Qt::WindingFill);
    p.fillPath(top, hair);

    // Eyes, brows, nose, smile, cheeks.
    const QColor ink = rgb(0x1B1437);
    // side −1 draws the left eye and side 1 the right. Each pass paints the white, the pupil, a
    // highlight, the brow, a cheek and, with glasses, that eye's lens, all mirrored through side ×
    // 88.
    for (int side : {-1, 1}) {
        const QPointF eye = head + QPointF(side * 88, -10);
        p.setBrush(Qt::white);
        p.drawEllipse(eye, 36, 26);
        p.setBrush(ink);
        p.drawEllipse(eye + QPointF(0, 2), 19, 21);
        p.setBrush(Qt::white);
        p.drawEllipse(eye + QPointF(6, -6), 6, 6);
        p.setPen(QPen(hair.darker(130), 14, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // QPainter arc angles are in sixteenths of a degree. Starting at 30° and spanning 120°
        // draws the top of an ellipse set above the eye.
        p.drawArc(QRectF(eye.x() - 50, eye.y() - 80, 100, 60), side < 0 ? 30 * 16 : 30 * 16, 120 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(235, 110, 110, 60));
        // Cheek colour at alpha 60, so the skin shows through.
        p.drawEllipse(head + QPointF(side * 140, 95), 55, 35);
        if (t.glasses) {
            p.setPen(QPen(ink, 10));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(eye.x() - 70, eye.y() - 50, 140, 100), 36, 36);
            p.setPen(Qt::NoPen);
        }
    }
    if (t.glasses) {
        p.setPen(QPen(ink, 10));
        // The bridge spans x ±18. Each lens is 140 wide around an eye at ±88, so its inner edge is
        // at 88 − 70 = 18, and the line joins the two lenses.
        p.drawLine(head + QPointF(-18, -16), head + QPointF(18, -16));
    }
    p.setPen(QPen(skin.darker(135), 10, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // An arc from 200° spanning 140° is the lower part of its ellipse. This gives the nose's curve
    // and, in the wider box below it, the smile.
    p.drawArc(QRectF(head.x() - 24, head.y() + 20, 48, 70), 200 * 16, 140 * 16);
    p.setPen(QPen(rgb(0xB23A48), 14, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(head.x() - 80, head.y() + 70, 160, 110), 200 * 16, 140 * 16);
}

// ---- places ----

enum class Sign { croissant, cup, cross, envelope, apple, columns, medical, ticket, house, suitcase };

// One row per town place: colours for sky, wall, trim and awning, the picture on its sign, and
// whether it is drawn as a stall or a shop front.
struct Place {
    const char* id;
    unsigned skyTop, skyBottom, wall, trim, awning;
    Sign sign;
    bool stall;  // a market stall rather than a shop front
};

// Ten places; placeScene draws only these ids.
const Place kPlaces[] = {
    {"boulangerie", 0xFFE2B8, 0xFFF6E6, 0xF2D1A0, 0x8B5A2B, 0xE8553F, Sign::croissant, false},
    {"cafe", 0xCFE4FF, 0xF2F7FF, 0x2E6B5E, 0xF4EDE1, 0xF5C823, Sign::cup, false},
    {"pharmacie", 0xD9F2E6, 0xF4FBF7, 0xFFFFFF, 0x2EA05A, 0x2EA05A, Sign::cross, false},
    {"bureau-de-poste", 0xDCE6FF, 0xF5F7FF, 0xF5C823, 0x2F3E5C, 0x2F6FED, Sign::envelope, false},
    {"etal-fruits", 0xCDEBFF, 0xF3FAFF, 0xC49A6C, 0x7A4E2A, 0xE03B3B, Sign::apple, true},
    {"banque", 0xE6E2F5, 0xF7F5FC, 0xE9E4DA, 0x6B6485, 0x6C3BFF, Sign::columns, false},
    {"cabinet-medical", 0xDDF3F7, 0xF6FCFD, 0xF7F4EF, 0x2F6FED, 0x4AB0C8, Sign::medical, false},
    {"guichet", 0xFFE3CF, 0xFFF5EC, 0xB8C4D6, 0x1B1437, 0x8E8E96, Sign::ticket, false},
    {"visite-appartement", 0xFFD9E4, 0xFFF3F6, 0xE8A87C, 0x6B3E26, 0x7D3CC8, Sign::house, false},
    {"objets-trouves", 0xE2E8F0, 0xF7F9FC, 0xA8B3C4, 0x2F3E5C, 0xF58A1F, Sign::suitcase, false},
};

// Draws a trade's picture centred in box and sized from r, half the box height; the box's width
// only sets the centre. ink colours most shapes, while croissant, medical, apple, ticket and
// suitcase use fixed colours. Several cases return with a pen or brush still set on the painter.
void drawSign(QPainter& p, Sign sign, const QRectF& box, const QColor& ink) {
    p.setPen(Qt::NoPen);
    const QPointF c = box.center();
    const double r = box.height() / 2;
    QPainterPath path;
    switch (sign) {
    case Sign::croissant: {
        QPainterPath outer, inner;
        outer.addEllipse(c, r * 0.95, r * 0.7);
        inner.addEllipse(c + QPointF(0, r * 0.45), r * 0.8, r * 0.55);
        // The crescent is the outer ellipse minus a lower one. Five strokes across its top mark
        // the ridges.
        path = outer.subtracted(inner);
        p.fillPath(path, rgb(0xC9843E));
        p.setPen(QPen(rgb(0x8B5A2B), r * 0.06));
        for (int k = -2; k <= 2; ++k) p.drawLine(c + QPointF(k * r * 0.3, -r * 0.65), c + QPointF(k * r * 0.33, -r * 0.05));
        return;
    }
    case Sign::cup:
        // A rounded-rect body, a stroked circle on the right for the handle, and three steam
        // strokes above.
        path.addRoundedRect(QRectF(c.x() - r * 0.6, c.y() - r * 0.3, r * 1.1, r * 0.95), r * 0.2, r * 0.2);
        p.fillPath(path, ink);
        p.setPen(QPen(ink, r * 0.14));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(c.x() + r * 0.55, c.y() + r * 0.12), r * 0.22, r * 0.22);
        p.setPen(QPen(ink, r * 0.08, Qt::SolidLine, Qt::RoundCap));
        for (int k = -1; k <= 1; ++k) p.drawLine(QPointF(c.x() - r * 0.05 + k * r * 0.3, c.y() - r * 0.45), QPointF(c.x() + k * r * 0.3, c.y() - r * 0.8));
        return;
    case Sign::cross:
    case Sign::medical:
        // The pharmacy cross and the medical sign share the plus shape. The medical one adds a
        // white disc and draws the plus in red instead of ink.
        if (sign == Sign::medical) {
            p.setBrush(Qt::white);
            p.drawEllipse(c, r * 0.95, r * 0.95);
        }
        path.addRect(QRectF(c.x() - r * 0.22, c.y() - r * 0.7, r * 0.44, r * 1.4));
        path.addRect(QRectF(c.x() - r * 0.7, c.y() - r * 0.22, r * 1.4, r * 0.44));
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path, sign == Sign::medical ? rgb(0xE03B3B) : ink);
        return;
    case Sign::envelope:
        p.setBrush(Qt::white);
        // The rectangle is drawn with the NoPen set at the top, so it has no outline. The two
        // lines from the top corners meet at c + (0, 0.15r) to form the flap.
        p.drawRect(QRectF(c.x() - r * 0.9, c.y() - r * 0.55, r * 1.8, r * 1.1));
        p.setPen(QPen(ink, r * 0.08));
        p.drawLine(QPointF(c.x() - r * 0.9, c.y() - r * 0.55), c + QPointF(0, r * 0.15));
        p.drawLine(QPointF(c.x() + r * 0.9, c.y() - r * 0.55), c + QPointF(0, r * 0.15));
        return;
    case Sign::apple:
        p.setBrush(rgb(0xE03B3B));
        p.drawEllipse(c + QPointF(-r * 0.28, r * 0.1), r * 0.5, r * 0.6);
        p.drawEllipse(c + QPointF(r * 0.28, r * 0.1), r * 0.5, r * 0.6);
        p.setBrush(rgb(0x2EA05A));
        p.drawEllipse(c + QPointF(r * 0.25, -r * 0.62), r * 0.28, r * 0.14);
        return;
    case Sign::columns:
        // A roof triangle, four columns 0.48r apart and a base, in one path with winding fill so
        // the overlapping parts fill solid.
        path.moveTo(c.x() - r, c.y() - r * 0.35);
        path.lineTo(c.x(), c.y() - r * 0.9);
        path.lineTo(c.x() + r, c.y() - r * 0.35);
        path.closeSubpath();
        for (int k = 0; k < 4; ++k) path.addRect(QRectF(c.x() - r * 0.8 + k * r * 0.48, c.y() - r * 0.25, r * 0.2, r * 0.85));
        path.addRect(QRectF(c.x() - r, c.y() + r * 0.65, 2 * r, r * 0.2));
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path, ink);
        return;
    case Sign::ticket: {
        QPainterPath t, notch;
        t.addRoundedRect(QRectF(c.x() - r, c.y() - r * 0.5, 2 * r, r), r * 0.1, r * 0.1);
        notch.addEllipse(QPointF(c.x() - r, c.y()), r * 0.18, r * 0.18);
        notch.addEllipse(QPointF(c.x() + r, c.y()), r * 0.18, r * 0.18);
        // A round notch is cut out of each end of the ticket; the dashed line at 0.45r right of
        // centre marks the stub.
        p.fillPath(t.subtracted(notch), rgb(0xFFC247));
        p.setPen(QPen(ink, r * 0.05, Qt::DashLine));
        p.drawLine(QPointF(c.x() + r * 0.45, c.y() - r * 0.4), QPointF(c.x() + r * 0.45, c.y() + r * 0.4));
        return;
    }
    case Sign::house:
        path.moveTo(c.x() - r * 0.9, c.y() - r * 0.05);
        path.lineTo(c.x(), c.y() - r * 0.85);
        path.lineTo(c.x() + r * 0.9, c.y() - r * 0.05);
        path.closeSubpath();
        path.addRect(QRectF(c.x() - r * 0.65, c.y() - r * 0.1, r * 1.3, r * 0.9));
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path, ink);
        // The white door is painted over the filled house, so it shows as a gap.
        p.fillRect(QRectF(c.x() - r * 0.15, c.y() + r * 0.3, r * 0.3, r * 0.5), Qt::white);
        return;
    case Sign::suitcase:
        p.setBrush(rgb(0xF58A1F));
        // The handle is an outlined rounded rect above the case with no fill.
        p.drawRoundedRect(QRectF(c.x() - r * 0.9, c.y() - r * 0.45, r * 1.8, r * 1.2), r * 0.15, r * 0.15);
        p.setPen(QPen(ink, r * 0.1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(c.x() - r * 0.3, c.y() - r * 0.75, r * 0.6, r * 0.35), r * 0.1, r * 0.1);
        return;
    }
}

// Drawn on a 2000 × 1500 plan, scaled to the picture's size.
void drawPlace(QPainter& p, const Place& place) {
    const double W = 2000, H = 1500;
    // The plan is 2000 × 1500. Scaling to kSceneWidth × kSceneHeight (2400 × 1800) is 1.2 on both
    // axes.
    p.scale(kSceneWidth / W, kSceneHeight / H);
    // The gradient stops at 0.7H. Qt's default pad spread fills everything below that with
    // skyBottom.
    QLinearGradient sky(0, 0, 0, H * 0.7);
    sky.setColorAt(0, rgb(place.skyTop));
    sky.setColorAt(1, rgb(place.skyBottom));
    p.fillRect(QRectF(0, 0, W, H), sky);
    p.setPen(Qt::NoPen);
    // Clouds, and the neighbours' walls on either side.
    p.setBrush(QColor(255, 255, 255, 200));
    for (const QPointF c : {QPointF(260, 200), QPointF(380, 170), QPointF(1650, 260), QPointF(1770, 230)}) p.drawEllipse(c, 120, 60);
    // The two side walls are darkened by different amounts, so they read as two separate
    // buildings.
    p.fillRect(QRectF(0, H * 0.22, W * 0.14, H * 0.6), rgb(place.wall).darker(115));
    p.fillRect(QRectF(W * 0.86, H * 0.26, W * 0.14, H * 0.56), rgb(place.wall).darker(122));
    // Pavement and street.
    p.fillRect(QRectF(0, H * 0.82, W, H * 0.1), rgb(0xD9D4CC));
    p.fillRect(QRectF(0, H * 0.92, W, H * 0.08), rgb(0x6B6485));

    // The front spans x 320 to 1680 and y 210 to 1230. Its bottom, 0.82H, is exactly where the
    // pavement begins.
    const QRectF front(W * 0.16, H * 0.14, W * 0.68, H * 0.68);
    const QColor trim = rgb(place.trim), awning = rgb(place.awning);
    // A stall draws its own scene and returns early, skipping the wall, windows, awning, door and
    // pots.
    if (place.stall) {
        // A market stall: posts, a striped canopy, crates of fruit.
        p.fillRect(QRectF(front.left() + 40, front.top() + 200, 30, front.height() - 200), trim);
        p.fillRect(QRectF(front.right() - 70, front.top() + 200, 30, front.height() - 200), trim);
        // Eight canopy stripes alternate white and awning colour; odd k gives white.
        for (int k = 0; k < 8; ++k) p.fillRect(QRectF(front.left() + k * front.width() / 8, front.top() + 120, front.width() / 8, 180), k % 2 ? Qt::white : awning);
        const QRectF table(front.left() + 20, front.bottom() - 330, front.width() - 40, 160);
        p.fillRect(table, rgb(place.wall));
        const unsigned fruit[] = {0xE03B3B, 0xF58A1F, 0xF5C823, 0x2EA05A, 0x7D3CC8};
        // 22 fruits in two rows of 11: k % 11 picks the column (112 apart) and k / 11 the row (60
        // higher). For example, k = 13 is column 2, row 1, in fruit colour 3.
        for (int k = 0; k < 22; ++k) {
            p.setBrush(rgb(fruit[k % 5]));
            p.drawEllipse(QPointF(table.left() + 60 + (k % 11) * 112, table.top() - 30 - (k / 11) * 60), 48, 44);
        }
        drawSign(p, place.sign, QRectF(front.center().x() - 160, front.top() - 40, 320, 150), trim);
        return;
    }
    p.fillRect(front, rgb(place.wall));
    // Upper windows.
    for (int k = 0; k < 4; ++k) {
        const QRectF win(front.left() + 90 + k * 300, front.top() + 70, 180, 200);
        p.fillRect(win, trim);
        p.fillRect(win.adjusted(14, 14, -14, -14), rgb(0xBFD9F2));
        p.fillRect(QRectF(win.center().x() - 5, win.top() + 14, 10, win.height() - 28), trim);
    }
    // The sign board with the trade's picture.
    const QRectF board(front.center().x() - 300, front.top() + 320, 600, 170);
    p.setBrush(trim);
    // The pen is still the NoPen set after the sky, so the board has no outline; its lighter inner
    // panel is inset 14.
    p.drawRoundedRect(board, 30, 30);
    p.setBrush(rgb(place.wall).lighter(112));
    p.drawRoundedRect(board.adjusted(14, 14, -14, -14), 22, 22);
    drawSign(p, place.sign, board.adjusted(40, 24, -40, -24), trim);
    // Striped awning over the shop window and the door.
    const double awTop = front.top() + 520;
    for (int k = 0; k < 12; ++k) {
        QPainterPath stripe;
        const double x = front.left() + k * front.width() / 12;
        stripe.addRect(QRectF(x, awTop, front.width() / 12, 90));
        // Each stripe is a rectangle plus a half-visible ellipse at its lower edge, giving a
        // scalloped hem. Winding fill joins the two shapes.
        stripe.addEllipse(QPointF(x + front.width() / 24, awTop + 90), front.width() / 24, 30);
        stripe.setFillRule(Qt::WindingFill);
        p.fillPath(stripe, k % 2 ? QColor(Qt::white) : awning);
    }
    // The window takes 55% of the front's width. Its height is front.bottom() − awTop − 190, so it
    // ends 40 above the front's bottom.
    const QRectF window(front.left() + 60, awTop + 150, front.width() * 0.55, front.bottom() - awTop - 190);
    p.fillRect(window, trim);
    QLinearGradient glass(window.topLeft(), window.bottomRight());
    glass.setColorAt(0, rgb(0xDCEBFA));
    glass.setColorAt(1, rgb(0x9FC3E6));
    p.fillRect(window.adjusted(16, 16, -16, -16), glass);
    p.setBrush(QColor(255, 255, 255, 90));
    QPainterPath shine;
    shine.moveTo(window.left() + 60, window.bottom() - 16);
    shine.lineTo(window.left() + 220, window.top() + 16);
    shine.lineTo(window.left() + 300, window.top() + 16);
    shine.lineTo(window.left() + 140, window.bottom() - 16);
    shine.closeSubpath();
    p.fillPath(shine, QColor(255, 255, 255, 90));
    // The door starts 90 right of the window and runs down to the front's bottom.
    const QRectF door(window.right() + 90, awTop + 150, 230, front.bottom() - awTop - 150);
    p.fillRect(door, trim);
    // Only the door's upper half is glazed: the bottom inset is half the door's height.
    p.fillRect(door.adjusted(18, 18, -18, -door.height() * 0.5), rgb(0xBFD9F2));
    p.setBrush(rgb(0xFFC247));
    p.drawEllipse(QPointF(door.right() - 40, door.center().y() + 30), 14, 14);
    // Flower pots by the door.
    for (double x : {door.left() - 50, door.right() + 50}) {
        p.fillRect(QRectF(x - 40, front.bottom() - 80, 80, 80), rgb(0xC9843E));
        p.setBrush(rgb(0x2EA05A));
        p.drawEllipse(QPointF(x, front.bottom() - 110), 60, 50);
        p.setBrush(awning);
        p.drawEllipse(QPointF(x - 20, front.bottom() - 125), 16, 16);
        p.drawEllipse(QPointF(x + 22, front.bottom() - 115), 16, 16);
    }
}

// N is deduced from the array, so the same template serves both tables. The first row whose id
// matches is drawn.
template <typename Item, size_t N, typename Draw>
QByteArray drawn(const Item (&items)[N], const QString& id, int w, int h, Draw draw, QHash<QString, QByteArray>& cache) {
    // A cached id returns its bytes at once, without drawing.
    if (const auto it = cache.constFind(id); it != cache.constEnd()) return *it;
    for (const Item& item : items) {
        if (id != QLatin1String(item.id)) continue;
        // The image starts white, so any area the draw function does not paint stays white.
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, item);
        // The painter is ended before encoding, so all painting is finished and the image is no
        // longer in use by it.
        p.end();
        return *cache.insert(id, png(img));
    }
    // Unknown ids return empty and are not stored, so each later request searches the table again.
    return {};
}

}  // namespace

QByteArray tutorPortrait(const QString& id) {
    // Each function has its own static cache, so a tutor and a place with the same id could not
    // collide.
    static QHash<QString, QByteArray> cache;
    return drawn(kTutors, id, kPortraitWidth, kPortraitHeight, drawTutor, cache);
}

QByteArray placeScene(const QString& id) {
    static QHash<QString, QByteArray> cache;
    return drawn(kPlaces, id, kSceneWidth, kSceneHeight, drawPlace, cache);
}

}  // namespace pictures
