#include "app/ui/kit/image.h"

#include "app/base/api.h"
#include "app/ui/motion.h"
#include "app/ui/theme.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCache>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

namespace {

QCache<QString, QImage>& cache() {
    // Decoded pictures by address; the cost is their size in bytes.
    static QCache<QString, QImage> c(48 * 1024 * 1024);
    return c;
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

PmImage::PmImage(const QString& path, PmImageOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("image"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    fade_ = new PmClock(this, 350);
    connect(fade_, &PmClock::ticked, this, [this](double v) {
        opacity_ = v;
        update();
    });
    setPath(path);
}

PmImage::~PmImage() {
    if (reply_) reply_->abort();
}

void PmImage::clearCache() { cache().clear(); }

void PmImage::setPath(const QString& path) {
    if (path == path_ && (hasPicture() || reply_)) return;
    path_ = path;
    ++generation_;
    if (reply_) reply_->abort();
    image_ = {};
    failed_ = false;
    opacity_ = 1;
    fade_->stop();
    if (!path_.isEmpty()) load();
    update();
}

void PmImage::load() {
    const QString address = Api::I().url(path_);
    const QUrl url(address);
    if (!url.isValid() || url.scheme().isEmpty()) {
        failed_ = true;
        return;
    }
    if (const QImage* hit = cache().object(address)) {
        image_ = *hit;  // ready at once: no fade
        return;
    }
    opacity_ = 0;
    // The media request carries the token only to the server itself.
    QNetworkReply* reply = Api::I().network()->get(Api::I().mediaRequest(url));
    reply->setParent(this);
    reply_ = reply;
    const int generation = generation_;
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation] { finish(reply, generation); });
}

void PmImage::finish(QNetworkReply* reply, int generation) {
    reply->deleteLater();
    if (generation != generation_) return;
    reply_ = nullptr;
    const QString address = reply->request().url().toString();
    const bool ok = reply->error() == QNetworkReply::NoError;
    const QByteArray bytes = ok ? reply->readAll() : QByteArray();
    if (!ok || bytes.isEmpty()) {
        failed_ = true;
        update();
        emit failed();
        return;
    }
    // Decoding is done off the UI thread; the result comes back only if this picture still wants it.
    QPointer<PmImage> self(this);
    QThreadPool::globalInstance()->start([self, bytes, address, generation] {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        QImage img = reader.read();
        if (!img.isNull() && img.format() != QImage::Format_ARGB32_Premultiplied && img.hasAlphaChannel())
            img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, img = std::move(img), address, generation] {
                if (!self || generation != self->generation_) return;
                if (img.isNull()) {
                    self->failed_ = true;
                    self->update();
                    emit self->failed();
                    return;
                }
                cache().insert(address, new QImage(img), int(qMin<qsizetype>(img.sizeInBytes(), INT_MAX)));
                self->image_ = img;
                self->fade_->forward(0);
                emit self->loaded();
            },
            Qt::QueuedConnection);
    });
}

void PmImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF box = rect();
    if (showsFallback()) {
        p.fillRect(box, Pm::nightGradient(box));
        if (!options_.emoji.isEmpty()) {
            p.setFont(Pm::text(64, {.height = 1.0}).font());
            p.setPen(Pm::white);
            p.drawText(box, Qt::AlignCenter, options_.emoji);
        }
        return;
    }
    if (image_.isNull() || opacity_ <= 0) return;  // still loading: nothing shows
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(box);
    p.setOpacity(opacity_);
    p.drawImage(placed(image_.size(), box, options_.fit, options_.alignment), image_);
}
