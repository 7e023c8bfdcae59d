// The bare window that scripts/startup-time measures Parlemontier's first request against:
// a plain Qt window with the program's names and frame that reads the same settings file and
// token and sends the same first GET, and nothing else. Built with the probes only.
// Prints "first_reply_ms=N" (from PM_STARTUP_T0, epoch milliseconds taken by the launcher)
// and "first_reply_cpu_ms=N" (the CPU the process used until then) once the reply has come,
// then quits.

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <ctime>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Parlemontier"));
    QApplication::setApplicationName(QStringLiteral("Parlemontier"));
    QApplication::setApplicationDisplayName(QStringLiteral("Parlemontier"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Parlemontier"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize frame(1280, 820);
    window.resize(screen ? frame.boundedTo(screen->availableGeometry().size()) : frame);
    window.show();

    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Parlemontier"), QStringLiteral("Parlemontier"));
    const QString server = settings.value(QStringLiteral("server")).toString();
    QFile tokenFile(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("Parlemontier/token")));
    const QByteArray token = tokenFile.open(QIODevice::ReadOnly) ? tokenFile.readAll().trimmed() : QByteArray();
    const QUrl url(server + QStringLiteral("/api/me"));
    if (!url.isValid() || url.host() != QLatin1String("127.0.0.1")) {
        std::fprintf(stderr, "the bare window asks only a loopback server\n");
        return 1;
    }

    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply* reply = nam.get(request);
    QObject::connect(reply, &QNetworkReply::finished, &app, [reply] {
        bool ok = false;
        const qint64 t0 = qEnvironmentVariable("PM_STARTUP_T0").toLongLong(&ok);
        const qint64 ms = ok ? QDateTime::currentMSecsSinceEpoch() - t0 : -1;
        timespec used{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
        std::printf("first_reply_cpu_ms=%lld\n", static_cast<long long>(qint64(used.tv_sec) * 1000 + used.tv_nsec / 1000000));
        std::printf("first_reply_ms=%lld\n", static_cast<long long>(ms));
        std::fflush(stdout);
        reply->deleteLater();
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    });
    return app.exec();
}
