// The study plan, one per account: weekdays, a clock time, minutes per day and the zone.

#include "devserver/journal.h"
#include "devserver/server.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

std::optional<QString> refusal(const Json& b) {
    if (!b.is_object()) return QStringLiteral("Please send your plan as an object.");
    const Json days = b.contains("days") ? b["days"] : Json();
    if (!days.is_array() || days.empty()) return QStringLiteral("days must be a list of weekdays, 0 (Sunday) to 6.");
    for (const Json& d : days)
        if (!d.is_number_integer()) return QStringLiteral("days must be a list of whole numbers, 0 (Sunday) to 6.");
    static const QRegularExpression clock(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"));
    if (!b.contains("time") || !b["time"].is_string() ||
        !clock.match(QString::fromStdString(b["time"].get<std::string>())).hasMatch())
        return QStringLiteral("time must be a clock time written HH:MM.");
    const Json& m = b.contains("minutes") ? b["minutes"] : Json();
    if (!m.is_number_integer() || m.get<long long>() < 1 || m.get<long long>() > 600)
        return QStringLiteral("minutes must be a whole number above 0.");
    const Json& tz = b.contains("tz") ? b["tz"] : Json();
    if (!tz.is_string() || !QTimeZone::isTimeZoneIdAvailable(QByteArray::fromStdString(tz.get<std::string>())))
        return QStringLiteral("tz must be the name of a time zone, such as America/Toronto.");
    return std::nullopt;
}

Routes schedule([](DevServer& s) {
    s.authed(QStringLiteral("GET"), QStringLiteral("/api/schedule"), [&s](Request& r) {
        journal::seedIfDemo(s, *r.account);
        return Reply::json(Json{{"schedule", r.account->state.value("schedule", Json::object())}});
    });
    s.authed(QStringLiteral("PUT"), QStringLiteral("/api/schedule"), [](Request& r) {
        if (const auto why = refusal(r.json)) return Reply::error(422, *why);
        Json plan = Json::object();
        for (const char* key : {"days", "time", "minutes", "tz"}) plan[key] = r.json[key];
        r.account->state["schedule"] = plan;
        return Reply::json(Json{{"schedule", plan}});
    });
});

}  // namespace
