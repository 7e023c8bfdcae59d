// parlemontier-devserver [port] [--data FILE]: serves on 127.0.0.1 (default port 8700; 0 picks
// a free one), with its speech-to-text socket on the next port (8701; a free one with 0), and
// prints the two addresses it listens on, one a line. It keeps its accounts in FILE, by default
// $XDG_DATA_HOME/parlemontier-devserver/stand-in.sqlite; "--data :memory:" keeps nothing.

#include "devserver/grammar.h"
#include "devserver/server.h"
#include "devserver/store.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int stopPipe[2] = {-1, -1};

void onStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(stopPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so that the data file is closed as it should be.
void quitOnStopSignals(QCoreApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stopPipe) != 0) return;
    auto* notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int usage() {
    std::fprintf(stderr, "usage: parlemontier-devserver [port] [--data FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    quint16 port = 8700;
    bool portGiven = false;
    QString data = Store::defaultPath();
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--data")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) return usage();
            data = args[++i];
            continue;
        }
        bool ok = false;
        const uint p = args[i].toUInt(&ok);
        if (portGiven || !ok || p > 65535) return usage();
        port = quint16(p);
        portGiven = true;
    }
    DevServer server;
    if (const auto why = server.openData(data)) {
        std::fprintf(stderr, "parlemontier-devserver: %s %s; it was left as it is\n", qPrintable(data), qPrintable(*why));
        return 1;
    }
    const quint16 bound = server.listen(port);
    if (!bound) {
        std::fprintf(stderr, "parlemontier-devserver: cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    // The speech-to-text socket is the next port: the app's default pairs the two.
    if (!server.speechPort()) {
        std::fprintf(stderr, "parlemontier-devserver: cannot listen on 127.0.0.1:%u for speech-to-text (the port after the HTTP port)\n", unsigned(port) + 1);
        return 1;
    }
    quitOnStopSignals(app);
    // The editor's grammar checker: said at once when it is missing; loaded now for a stand-in
    // that keeps a learner's work, at the first correction for one that keeps nothing.
    if (const QString missing = grammar::missingNote(); !missing.isEmpty()) std::fprintf(stderr, "parlemontier-devserver: %s\n", qPrintable(missing));
    else if (data != QLatin1String(":memory:")) grammar::startEarly();
    // Two lines, the first as it always was (scripts read the origin from it).
    std::printf("listening on http://127.0.0.1:%u\nspeech-to-text on ws://127.0.0.1:%u\n", unsigned(bound), unsigned(server.speechPort()));
    std::fflush(stdout);
    return app.exec();
}
