/*
 * Checks the configured server and speech-to-text addresses and keeps the pair in force for this
 * run. from() checks the server first and the speech address only when the server passed, so error
 * holds at most one sentence. fromSettings() supplies build-time defaults for missing keys.
 * setCurrent() replaces the active pair and passes the server origin on to the key-value store
 * when one is registered.
 */
#include "app/base/origins.h"

#include "app/base/services.h"
#include "platform/key_value_store.h"

#include <QHostAddress>
#include <QSettings>

#ifndef PM_DEFAULT_SERVER
#define PM_DEFAULT_SERVER "http://127.0.0.1:8700"
#endif
#ifndef PM_DEFAULT_STT
#define PM_DEFAULT_STT "ws://127.0.0.1:8701"  // the stand-in's speech-to-text socket, beside its server
#endif

// Only "localhost" in any case, or a literal address that QHostAddress parses as loopback; other
// host names are not resolved, so they count as not loopback.
bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

namespace {

// Normalises one origin; returns "" and sets why when the address is refused.
QString checkOrigin(const QString& raw, const QString& secure, const QString& plain, const QString& what, QString& why) {
    const QUrl url(raw.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Refuses an invalid address, one without a host, any other scheme, and any user name or
    // password.
    if (!url.isValid() || url.host().isEmpty() || (scheme != secure && scheme != plain) || !url.userInfo().isEmpty()) {
        why = QStringLiteral("The %1 address in your settings (%2) is not a valid %3:// address.").arg(what, raw, secure);
        return {};
    }
    // A plain address passes only for a loopback host; for any other host the secure scheme is
    // required.
    if (scheme == plain && !isLoopbackHost(url.host())) {
        why = QStringLiteral("The %1 address in your settings must start with %2:// — plain %3:// is only allowed for this computer.").arg(what, secure, plain);
        return {};
    }
    // Keep scheme, host and port only: every request path is appended to this.
    QUrl origin;
    origin.setScheme(scheme);
    origin.setHost(url.host());
    origin.setPort(url.port());
    return origin.toString(QUrl::FullyEncoded);
}

}  // namespace

Origins Origins::from(const QString& server, const QString& stt) {
    Origins o;
    QString why;
    o.server = checkOrigin(server, QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("server"), why);
    if (why.isEmpty()) o.stt = checkOrigin(stt, QStringLiteral("wss"), QStringLiteral("ws"), QStringLiteral("speech-to-text"), why);
    o.error = why;
    return o;
}

Origins Origins::fromSettings() {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Parlemontier"), QStringLiteral("Parlemontier"));
    return from(settings.value(QStringLiteral("server"), QStringLiteral(PM_DEFAULT_SERVER)).toString(),
                settings.value(QStringLiteral("stt"), QStringLiteral(PM_DEFAULT_STT)).toString());
}

namespace {
Origins& active() {
    // Built from the defaults, so current() has a value before setCurrent is first called.
    static Origins o = Origins::from(QStringLiteral(PM_DEFAULT_SERVER), QStringLiteral(PM_DEFAULT_STT));
    return o;
}
}  // namespace

const Origins& Origins::current() { return active(); }
void Origins::setCurrent(const Origins& origins) {
    active() = origins;
    if (platform::KeyValueStore* store = services::store()) store->setTokenOrigin(origins.server);
}
