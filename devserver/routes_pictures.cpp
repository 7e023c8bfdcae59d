// The pictures the stand-in draws (pictures.cpp): the tutors' portraits and the town's
// places. Public, like the other images of the content; only known names are drawn.

#include "devserver/pictures.h"
#include "devserver/server.h"

#include <QRegularExpression>

namespace {

Reply picture(const QString& file, QByteArray (*draw)(const QString&)) {
    static const QRegularExpression plain(QStringLiteral("^([a-z0-9-]{1,40})\\.png$"));
    const auto m = plain.match(file);
    const QByteArray png = m.hasMatch() ? draw(m.captured(1)) : QByteArray();
    if (png.isEmpty()) return Reply::error(404, QStringLiteral("No such picture."));
    return Reply::bytes(png, "image/png");
}

Routes drawnPictures([](DevServer& s) {
    s.on(QStringLiteral("GET"), QStringLiteral("/img/tutors/<file>"), [](Request& r) { return picture(r.param(QStringLiteral("file")), &pictures::tutorPortrait); });
    s.on(QStringLiteral("GET"), QStringLiteral("/img/places/<file>"), [](Request& r) { return picture(r.param(QStringLiteral("file")), &pictures::placeScene); });
});

}  // namespace
