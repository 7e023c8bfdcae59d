// The taxi game: routes through town told in French, the words that count as each
// direction, and the street picture behind the ride.

#include "devserver/server.h"

#include <QFile>

namespace {

Routes taxi([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/games/taxi"), [&s](Request&) {
        Json reply = s.content(QStringLiteral("games/taxi/routes"));
        if (!reply.is_object()) reply = Json::object();
        return Reply::json(reply);
    });
    s.on(QStringLiteral("GET"), QStringLiteral("/img/taxi.jpg"), [](Request&) {
        QFile f(QStringLiteral(":/content/img/taxi.jpg"));
        if (!f.open(QIODevice::ReadOnly)) return Reply::error(404, QStringLiteral("No such picture."));
        return Reply::bytes(f.readAll(), "image/jpeg");
    });
});

}  // namespace
