#include "app/ui/kit/blur.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// One horizontal box pass of radius r over premultiplied ARGB rows, writing transposed,
// so that two calls blur both directions.
void boxPassTransposed(const QImage& src, QImage& dst, int r) {
    const int w = src.width(), h = src.height();
    const int window = 2 * r + 1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        int a = 0, rr = 0, g = 0, b = 0;
        auto add = [&](int x, int sign) {
            if (x < 0 || x >= w) return;  // outside counts as transparent
            const QRgb px = row[x];
            a += sign * qAlpha(px);
            rr += sign * qRed(px);
            g += sign * qGreen(px);
            b += sign * qBlue(px);
        };
        for (int x = -r; x <= r; ++x) add(x, 1);
        for (int x = 0; x < w; ++x) {
            auto* out = reinterpret_cast<QRgb*>(dst.scanLine(x));
            out[y] = qRgba(int(rr / window), int(g / window), int(b / window), int(a / window));
            add(x + r + 1, 1);
            add(x - r, -1);
        }
    }
}

// A blurred mask by what shapes it, in tenths of a pixel (sigma in hundredths).
struct ShadowKey {
    int width, height, radius, sigma;
    QRgb colour;
    qreal dpr;
    bool operator==(const ShadowKey&) const = default;
};

size_t qHash(const ShadowKey& k, size_t seed = 0) { return qHashMulti(seed, k.width, k.height, k.radius, k.sigma, k.colour, k.dpr); }

}  // namespace

void pmBlur(QImage& image, qreal sigma) {
    if (sigma <= 0 || image.isNull()) return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of this width approximate a Gaussian of the given sigma.
    const int r = qMax(1, int(std::lround((std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) - 1.0) / 2.0)));
    QImage t(image.height(), image.width(), QImage::Format_ARGB32_Premultiplied);
    for (int pass = 0; pass < 3; ++pass) {
        boxPassTransposed(image, t, r);
        boxPassTransposed(t, image, r);
    }
}

qreal pmShadowReach(qreal blurRadius, qreal spread, QPointF offset) {
    return qMax<qreal>(0, std::ceil(3 * pmSigmaOf(blurRadius) + spread + qMax(std::abs(offset.x()), std::abs(offset.y()))));
}

void pmPaintShadow(QPainter& p, const QRectF& box, qreal radius, const QColor& color, qreal blurRadius, qreal spread, QPointF offset) {
    const QRectF shape = box.adjusted(-spread, -spread, spread, spread);
    if (shape.width() <= 0 || shape.height() <= 0 || color.alpha() == 0) return;
    const qreal sigma = pmSigmaOf(blurRadius);
    const int pad = int(std::ceil(3 * sigma)) + 1;
    const qreal r = qMax<qreal>(0, radius + spread);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Farther than this from a corner, a long box's shadow is the same all along its edge:
    // a large box's shadow is blurred once round a small box and stretched in the middle,
    // so a panel that changes size costs no new blur and the cache holds one mask.
    const int edge = int(std::ceil(r)) + pad + 1;
    const bool stretch = shape.width() > 2 * edge + 2 && shape.height() > 2 * edge + 2;
    const QSizeF mask = stretch ? QSizeF(2 * edge + 2, 2 * edge + 2) : shape.size();
    // Compared field by field: the hero's shadows are painted again under every frame of the leaves.
    const ShadowKey key{qRound(mask.width() * 10), qRound(mask.height() * 10), qRound(radius * 10), qRound(sigma * 100), color.rgba(), dpr};
    static QCache<ShadowKey, QImage> cache(qsizetype{64} * 1024 * 1024);
    QImage* img = cache.object(key);
    if (!img) {
        const QSize size(int(std::ceil((mask.width() + 2 * pad) * dpr)), int(std::ceil((mask.height() + 2 * pad) * dpr)));
        auto* made = new QImage(size, QImage::Format_ARGB32_Premultiplied);
        made->fill(Qt::transparent);
        {
            QPainter mp(made);
            mp.setRenderHint(QPainter::Antialiasing);
            mp.scale(dpr, dpr);
            mp.setPen(Qt::NoPen);
            mp.setBrush(color);
            mp.drawRoundedRect(QRectF(pad, pad, mask.width(), mask.height()), r, r);
        }
        pmBlur(*made, sigma * dpr);
        made->setDevicePixelRatio(dpr);
        const int cost = made->width() * made->height() * 4;
        cache.insert(key, made, cost);
        img = cache.object(key);
        if (!img) return;
    }
    const QPointF at(shape.left() - pad + offset.x(), shape.top() - pad + offset.y());
    if (!stretch) {
        p.drawImage(at, *img);
        return;
    }
    // Nine pieces: corners as they are, the 2 px middle row and column stretched.
    const QRectF out(at, QSizeF(shape.width() + 2 * pad, shape.height() + 2 * pad));
    const qreal c = pad + edge;
    const qreal side = mask.width() + 2 * pad;
    const qreal xs[] = {out.left(), out.left() + c, out.right() - c, out.right()};
    const qreal ys[] = {out.top(), out.top() + c, out.bottom() - c, out.bottom()};
    const qreal src[] = {0, c, side - c, side};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const QRectF target(QPointF(xs[i], ys[j]), QPointF(xs[i + 1], ys[j + 1]));
            const QRectF source(QPointF(src[i] * dpr, src[j] * dpr), QPointF(src[i + 1] * dpr, src[j + 1] * dpr));
            p.drawImage(target, *img, source);
        }
}
