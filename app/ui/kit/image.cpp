#include "app/ui/kit/image.h"

#include "app/base/teardown.h"
#include "app/ui/kit/blur.h"
#include "app/ui/kit/glyphs.h"
#include "app/ui/kit/image_source.h"
#include "app/ui/motion.h"
#include "app/ui/start.h"
#include "app/ui/start_order.h"
#include "app/ui/theme.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCache>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QLineF>
#include <QThreadPool>

#include <cmath>

namespace {

PmImageSource& source() {
    static PmImageSource s;
    return s;
}

QCache<QString, QImage>& cache() {
    // Decoded pictures by address; the cost is their size in bytes.
    static QCache<QString, QImage> c(qsizetype{48} * 1024 * 1024);
    return c;
}

// Pictures decode on a pool of their own: the global pool serves the painter's fills, which
// must not wait behind a decode.
QThreadPool& decoders() {
    static QPointer<QThreadPool> pool;
    if (!pool) pool = teardown::beforeApplication(new QThreadPool);
    return *pool;
}

QRectF placed(const QSizeF& picture, const QRectF& box, PmFit fit, Qt::Alignment align) {
    if (picture.isEmpty() || fit == PmFit::fill) return box;
    const qreal sx = box.width() / picture.width(), sy = box.height() / picture.height();
    const qreal s = fit == PmFit::cover ? qMax(sx, sy) : qMin(sx, sy);
    const QSizeF size = picture * s;
    qreal x = box.left() + (box.width() - size.width()) / 2;
    qreal y = box.top() + (box.height() - size.height()) / 2;
    if (align & Qt::AlignLeft) x = box.left();
    else if (align & Qt::AlignRight) x = box.right() - size.width();
    if (align & Qt::AlignTop) y = box.top();
    else if (align & Qt::AlignBottom) y = box.bottom() - size.height();
    return {QPointF(x, y), size};
}

}  // namespace

void pmSetImageSource(PmImageSource s) { source() = std::move(s); }

PmImage::PmImage(const QString& path, PmImageOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("image"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    fade_ = new PmClock(this, 350);
    connect(fade_, &PmClock::ticked, this, [this](double v) {
        opacity_ = v;
        updateOpaque();
        update();
    });
    setPath(path);
}

PmImage::~PmImage() {
    ++generation_;
    delete fetching_.data();
}

void PmImage::clearCache() { cache().clear(); }

void PmImage::setPath(const QString& path) {
    if (path == path_ && (hasPicture() || fetching_)) return;
    path_ = path;
    ++generation_;
    delete fetching_.data();
    image_ = {};
    scaled_ = {};
    frameStale_ = true;
    failed_ = false;
    opacity_ = 1;
    fade_->stop();
    if (!path_.isEmpty()) {
        // A picture not shown (another tab's) is fetched and decoded after Today's first frame.
        const int generation = generation_;
        PmStart::whenFree(this, [this, generation] {
            if (generation == generation_) load();
        });
    }
    updateOpaque();
    update();
}

void PmImage::load() {
    const PmImageSource& from = source();
    const QString address = from.address ? from.address(path_) : QString();
    const QUrl url(address);
    if (!from.fetch || !url.isValid() || url.scheme().isEmpty()) {
        failed_ = true;
        updateOpaque();
        update();
        return;
    }
    if (const QImage* hit = cache().object(address)) {
        image_ = *hit;  // ready at once: no fade
        frameStale_ = true;
        return;
    }
    opacity_ = 0;
    auto* fetching = new QObject(this);
    fetching_ = fetching;
    const int generation = generation_;
    // The answer counts only while this fetch is still wanted (fetching lives).
    pmStart<QByteArray>(
        fetching, from.fetch(url, fetching), [this, address, generation](QByteArray bytes) { finish(bytes, address, generation); },
        [this, generation](const QString&) {
            if (generation != generation_) return;
            if (fetching_) fetching_->deleteLater();
            fetching_ = nullptr;
            fail();
        });
}

void PmImage::fail() {
    failed_ = true;
    updateOpaque();
    update();
    emit failed();
}

void PmImage::finish(const QByteArray& bytes, const QString& address, int generation) {
    if (generation != generation_) return;
    if (fetching_) fetching_->deleteLater();
    fetching_ = nullptr;
    if (bytes.isEmpty()) {
        fail();
        return;
    }
    // Decoding is done off the UI thread; the result comes back only if this picture still wants it.
    QPointer<PmImage> self(this);
    decoders().start([self, bytes, address, generation] {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        QImage img = reader.read();
        if (!img.isNull() && img.format() != QImage::Format_ARGB32_Premultiplied && img.hasAlphaChannel()) img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, img = std::move(img), address, generation] {
                if (!self || generation != self->generation_) return;
                if (img.isNull()) {
                    self->fail();
                    return;
                }
                cache().insert(address, new QImage(img), int(qMin<qsizetype>(img.sizeInBytes(), INT_MAX)));
                self->image_ = img;
                self->scaled_ = {};
                self->frameStale_ = true;
                self->fade_->forward(0);
                self->updateOpaque();
                emit self->loaded();
            },
            Qt::QueuedConnection);
    });
}

void PmImage::setZoom(qreal s, QPointF offset) {
    if (!zoomed_) {
        frostZoom_ = s;
        frostOffset_ = offset;
    }
    zoomed_ = true;
    zoom_ = s;
    zoomOffset_ = offset;
    updateOpaque();
    const qreal reach = 0.5 * std::hypot(width(), height());
    if (std::abs(s - paintedZoom_) * reach + QLineF(offset, paintedOffset_).length() < 0.25) return;
    frameStale_ = true;
    QRegion repaint(rect());
    if (covered_) repaint -= covered_();
    // The frosts follow the zoom in steps of a seventh of their blur, too small to show
    // through it: between two steps the steady panels are left as they are, and the
    // picture repaints only around them.
    if (std::abs(s - frostZoom_) * reach + QLineF(offset, frostOffset_).length() >= frostSigma_ / 7) {
        frostZoom_ = s;
        frostOffset_ = offset;
    } else {
        repaint -= steadySolid();
    }
    update(repaint);
}

QPoint PmImage::offsetOf(const QWidget& w) const {
    const QWidget* top = window();
    return w.mapTo(top, QPoint(0, 0)) - mapTo(top, QPoint(0, 0));
}

QRegion PmImage::steadySolid() {
    QRegion solid;
    for (auto it = steady_.begin(); it != steady_.end();) {
        QWidget* panel = it->panel;
        if (!panel) {
            it = steady_.erase(it);
            continue;
        }
        // Only where the panel shows: a part scrolled out of its view leaves the picture seen.
        if (panel->isVisible() && panel->window() == window() && it->solid) solid += (it->solid() & panel->visibleRegion()).translated(offsetOf(*panel));
        ++it;
    }
    return solid & rect();
}

void PmImage::setCovered(std::function<QRegion()> covered) { covered_ = std::move(covered); }

bool PmImage::coversBox() const {
    if (!zoomed_ || showsFallback() || image_.isNull() || image_.hasAlphaChannel() || opacity_ < 1) return false;
    const QRectF box = rect();
    if (box.isEmpty()) return false;
    const QRectF at = placed(image_.size(), box, options_.fit, options_.alignment);
    const QPointF c = box.center();
    const QRectF shown(c + zoomOffset_ + zoom_ * (at.topLeft() - c), at.size() * zoom_);
    return shown.contains(box);
}

void PmImage::updateOpaque() {
    const bool opaque = coversBox();
    if (testAttribute(Qt::WA_OpaquePaintEvent) != opaque) setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void PmImage::resizeEvent(QResizeEvent*) { updateOpaque(); }

void PmImage::freshenFrame(const QRegion& need) {
    const qreal dpr = devicePixelRatioF();
    const QSize want = (QSizeF(size()) * dpr).toSize();
    const QImage::Format format = coversBox() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    if (frameStale_ || frame_.size() != want || frame_.format() != format || frame_.devicePixelRatio() != dpr || frameOpacity_ != opacity_ ||
        frameFallback_ != showsFallback()) {
        // The same buffer while the size and kind stay: no allocation at every frame.
        if (frame_.size() != want || frame_.format() != format) frame_ = QImage(want, format);
        frame_.setDevicePixelRatio(dpr);
        frameFresh_ = QRegion();
        frameOpacity_ = opacity_;
        frameFallback_ = showsFallback();
        frameStale_ = false;
    }
    // Only what is asked for: under the panels frosted from it, the picture is not seen.
    const QRegion todo = (need & rect()) - frameFresh_;
    if (todo.isEmpty()) return;
    QPainter fp(&frame_);
    fp.setClipRegion(todo);
    if (format != QImage::Format_RGB32) {
        fp.setCompositionMode(QPainter::CompositionMode_Source);
        fp.fillRect(rect(), Qt::transparent);
        fp.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    paintPicture(fp);
    paintOver(fp);
    frameFresh_ += todo;
}

void PmImage::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    if (!zoomed_) {
        paintPicture(p);
        paintOver(p);
        return;
    }
    const qreal dpr = devicePixelRatioF();
    freshenFrame(e->region());
    // Part by part: leaves passing over the picture repaint it in many small pieces, and
    // one copy of all of it through a clip of many pieces costs several times as much.
    const QRegion& asked = e->region();
    if (asked.rectCount() <= 1) {
        p.drawImage(0, 0, frame_);
        return;
    }
    for (const QRect& r : asked) p.drawImage(QRectF(r), frame_, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}

bool PmImage::paintBehind(QPainter& p, const QWidget& over) {
    if (!zoomed_ || !coversBox()) return false;
    if (over.window() != window()) return false;
    const QRect part(offsetOf(over), over.size());
    if (!rect().contains(part)) return false;
    freshenFrame(part);
    const qreal dpr = frame_.devicePixelRatio();
    // A plain copy of the frame's opaque pixels: no resampling, no blending.
    p.save();
    p.setOpacity(1);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(part.size())), frame_, QRectF(QPointF(part.topLeft()) * dpr, QSizeF(part.size()) * dpr));
    p.restore();
    return true;
}

bool PmImage::paintFrost(QPainter& p, const QWidget& panel, qreal sigma, std::function<QRegion()> solid) {
    // While it fades in, what lies beneath shows through: the panel frosts for itself.
    const QRectF box = rect();
    if (showsFallback() || image_.isNull() || opacity_ < 1 || box.isEmpty()) {
        addSteadyPanel(const_cast<QWidget*>(&panel), {});
        return false;
    }
    // At half size: at such a blur nothing finer survives.
    constexpr qreal k = 0.5;
    if (frost_.isNull() || frostSize_ != size() || frostOf_ != image_.cacheKey()) {
        QImage f((box.size() * k).toSize().expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
        f.fill(Qt::transparent);
        QPainter fp(&f);
        fp.setRenderHint(QPainter::SmoothPixmapTransform);
        fp.scale(k, k);
        fp.setClipRect(box);
        fp.drawImage(placed(image_.size(), box, options_.fit, options_.alignment), image_);
        fp.end();
        // Drawn under the zoom, the blur grows with it: made for the zoom of the moment.
        pmBlur(f, sigma * k / (zoomed_ ? zoom_ : 1.0));
        frost_ = std::move(f);
        frostSize_ = size();
        frostOf_ = image_.cacheKey();
    }
    const QPoint at = offsetOf(panel);
    const QRect part = QRect(at, panel.size()) & rect();
    frostSigma_ = sigma;
    addSteadyPanel(const_cast<QWidget*>(&panel), std::move(solid));
    if (part.isEmpty()) return true;
    p.save();
    p.translate(-at);
    p.save();
    // Under the zoom of the frosts' last step (see setZoom).
    QTransform zoom;
    if (zoomed_) {
        const QPointF c = box.center();
        zoom.translate(c.x() + frostOffset_.x(), c.y() + frostOffset_.y());
        zoom.scale(frostZoom_, frostZoom_);
        zoom.translate(-c.x(), -c.y());
    }
    // Only the part of the blurred copy behind the panel is resampled.
    const QRectF source = zoom.inverted().mapRect(QRectF(part)).adjusted(-2, -2, 2, 2) & box;
    p.setTransform(zoom, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(source, frost_, QRectF(source.topLeft() * k, source.size() * k));
    p.restore();
    if (options_.over) {
        p.setClipRect(part, Qt::IntersectClip);
        options_.over(p, box);
    }
    p.restore();
    return true;
}

void PmImage::addSteadyPanel(QWidget* panel, std::function<QRegion()> solid) {
    for (Steady& f : steady_) {
        if (f.panel == panel) {
            f.solid = std::move(solid);
            return;
        }
    }
    steady_.push_back({panel, std::move(solid)});
}

void PmImage::paintOver(QPainter& p) {
    if (!options_.over) return;
    p.save();
    p.resetTransform();
    p.setOpacity(1);
    options_.over(p, rect());
    p.restore();
}

void PmImage::paintPicture(QPainter& p) {
    const QRectF box = rect();
    paintedZoom_ = zoom_;
    paintedOffset_ = zoomOffset_;
    p.save();
    paintPictureIn(p, box);
    p.restore();
}

void PmImage::paintPictureIn(QPainter& p, const QRectF& box) {
    if (zoomed_) {
        p.setClipRect(box, Qt::IntersectClip);
        p.translate(box.center() + zoomOffset_);
        p.scale(zoom_, zoom_);
        p.translate(-box.center());
    }
    if (showsFallback()) {
        p.fillRect(box, Pm::nightGradient(box));
        if (!options_.emoji.isEmpty()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            PmGlyphs::draw(p, box, options_.emoji, Pm::text(64, {.color = Pm::white, .height = 1.0}));
        }
        return;
    }
    if (image_.isNull() || opacity_ <= 0) return;  // still loading: nothing shows
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!zoomed_) p.setClipRect(box, Qt::IntersectClip);
    p.setOpacity(opacity_);
    const QRectF at = placed(image_.size(), box, options_.fit, options_.alignment);
    if (!zoomed_) {
        p.drawImage(at, image_);
        return;
    }
    // Scaled once for the box (with room for the zoom), not resampled from the full picture at every frame.
    const qreal dpr = devicePixelRatioF();
    const QSize want = (at.size() * dpr * 1.15).toSize();
    if (scaled_.isNull() || scaled_.size() != want) scaled_ = QPixmap::fromImage(image_.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    p.drawPixmap(at, scaled_, QRectF(scaled_.rect()));
}
