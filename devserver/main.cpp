// parlemontier-devserver [port]: serves on 127.0.0.1 (default port 8700; 0 picks a free one)
// and prints the address it listens on.

#include "devserver/server.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    quint16 port = 8700;
    if (argc > 1) {
        bool ok = false;
        const uint p = QString::fromLocal8Bit(argv[1]).toUInt(&ok);
        if (!ok || p > 65535) {
            std::fprintf(stderr, "usage: parlemontier-devserver [port]\n");
            return 2;
        }
        port = quint16(p);
    }
    DevServer server;
    const quint16 bound = server.listen(port);
    if (!bound) {
        std::fprintf(stderr, "parlemontier-devserver: cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    std::printf("listening on http://127.0.0.1:%u\n", unsigned(bound));
    std::fflush(stdout);
    return app.exec();
}
