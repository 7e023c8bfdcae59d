// The study plan, one per account: weekdays, a clock time, minutes per day and the zone.

#include "devserver/journal.h"
#include "devserver/server.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

namespace {

QString zoneFolder() {
    const QString dir = qEnvironmentVariable("TZDIR");
    return dir.isEmpty() ? QStringLiteral("/usr/share/zoneinfo") : dir;
}

// Every zone and link the system's time-zone database defines, read once from its
// compiled-in source (tzdata.zi); Qt's own list holds only the zones of zone.tab, without
// links such as America/Montreal or the Etc/ zones.
const QSet<QString>& databaseNames() {
    static const QSet<QString> names = [] {
        QSet<QString> out;
        QFile f(zoneFolder() + QStringLiteral("/tzdata.zi"));
        if (!f.open(QIODevice::ReadOnly)) return out;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() >= 2 && parts[0] == "Z") out.insert(QString::fromUtf8(parts[1]));
            else if (parts.size() >= 3 && parts[0] == "L") out.insert(QString::fromUtf8(parts[2]));
        }
        return out;
    }();
    return names;
}

// A compiled zone file of that name counts too (a system may ship some links apart from the
// source). The name is checked before it becomes a path: letters, digits, "_", "+", "-" and
// single slashes; the folder's helper files and its posix/ and right/ copies are no zones.
bool zoneFileExists(const QString& name) {
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z][A-Za-z0-9_+-]*(/[A-Za-z0-9_+-]+)*$"));
    if (name.size() > 64 || !shape.match(name).hasMatch() || name.startsWith(QLatin1String("posix/")) || name.startsWith(QLatin1String("right/")) ||
        name == QLatin1String("localtime") || name == QLatin1String("posixrules"))
        return false;
    QFile f(zoneFolder() + QLatin1Char('/') + name);
    return f.open(QIODevice::ReadOnly) && f.read(4) == "TZif";
}

bool knownZone(const std::string& raw) {
    const QString name = QString::fromStdString(raw);
    if (name.isEmpty()) return false;
    return databaseNames().contains(name) || zoneFileExists(name) || QTimeZone::isTimeZoneIdAvailable(name.toUtf8());
}

std::optional<QString> refusal(const Json& b) {
    if (!b.is_object()) return QStringLiteral("Please send your plan as an object.");
    const Json days = b.contains("days") ? b["days"] : Json();
    if (!days.is_array() || days.empty()) return QStringLiteral("days must be a list of weekdays, 0 (Sunday) to 6.");
    for (const Json& d : days)
        if (!d.is_number_integer()) return QStringLiteral("days must be a list of whole numbers, 0 (Sunday) to 6.");
    static const QRegularExpression clock(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"));
    if (!b.contains("time") || !b["time"].is_string() || !clock.match(QString::fromStdString(b["time"].get<std::string>())).hasMatch())
        return QStringLiteral("time must be a clock time written HH:MM.");
    const Json& m = b.contains("minutes") ? b["minutes"] : Json();
    if (!m.is_number_integer() || m.get<long long>() < 1 || m.get<long long>() > 600) return QStringLiteral("minutes must be a whole number above 0.");
    const Json& tz = b.contains("tz") ? b["tz"] : Json();
    if (!tz.is_string() || !knownZone(tz.get<std::string>())) return QStringLiteral("tz must be the name of a time zone, such as America/Toronto.");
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
