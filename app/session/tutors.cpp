/*
 * Fetches the server's public tutor list and one tutor's greeting through the shared Api client,
 * throwing ReplyShapeError when a reply has the wrong shape.
 */
#include "app/session/tutors.h"

#include "app/base/api.h"
#include "app/session/state.h"

#include <QUrl>

namespace tutors {

QCoro::Task<std::vector<Json>> fetchList() {
    const Json reply = co_await Api::I().get(QStringLiteral("/api/public/tutors"));
    const Json& list = field(reply, "tutors");
    // A missing or null "tutors" gives an empty list, not an error.
    if (list.is_null()) co_return std::vector<Json>{};
    if (!list.is_array()) throw ReplyShapeError("tutors is not a list");
    co_return asMaps(list);
}

QCoro::Task<Json> fetchHello(QString id) {
    // Percent-encoding keeps the id a single query value.
    const QString query = QString::fromLatin1(QUrl::toPercentEncoding(id));
    Json reply = co_await Api::I().get(QStringLiteral("/api/public/tutor-hello?tutor=") + query);
    if (!reply.is_object()) throw ReplyShapeError("greeting is not a map");
    co_return reply;
}

}  // namespace tutors
