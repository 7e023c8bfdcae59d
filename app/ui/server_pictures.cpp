#include "app/ui/server_pictures.h"

#include "app/base/api.h"
#include "app/ui/kit/image_source.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <chrono>

namespace {

QCoro::Task<QByteArray> fetch(QUrl url, QObject* stop) {
    QNetworkReply* reply = Api::I().network()->get(Api::I().mediaRequest(url));
    // Queued: the picture giving up is in the middle of its own change (or its end), and
    // an abort finishes the reply at once.
    if (stop) QObject::connect(stop, &QObject::destroyed, reply, &QNetworkReply::abort, Qt::QueuedConnection);
    if (!reply->isFinished()) co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) co_return QByteArray();
    co_return reply->readAll();
}

}  // namespace

void pmTakePicturesFromServer() {
    pmSetImageSource({.address = [](const QString& path) { return Api::I().url(path); }, .fetch = fetch});
}
