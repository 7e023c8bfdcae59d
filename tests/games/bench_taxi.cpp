// One frame of the taxi page, 480 × 800, while it drives: the street picture under a
// camera pose and the shade, and the panels over them. Served the real picture by a
// tiny loopback server, as the app gets it.

#include "app/base/api.h"
#include "app/screens/games/taxi/taxi.h"
#include "app/ui/kit/image.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

namespace {

// devserver/content/img/taxi.jpg beside this source file's tests/ folder.
QByteArray picture() {
    QFile f(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../devserver/content/img/taxi.jpg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void taxiFrame(benchmark::State& state) {
    const QByteArray jpg = picture();
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &jpg] {
                s->readAll();
                s->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nConnection: close\r\nContent-Length: " +
                         QByteArray::number(jpg.size()) + "\r\n\r\n" + jpg);
                s->disconnectFromHost();
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    Api::I().setBase(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()));

    const Json data = Json::parse(R"({"routes":[{"dest":"la gare","emoji":"🚉","steps":[
        {"want":"left","say":"Tournez à gauche au feu.","en":"Turn left at the lights."},
        {"want":"stop","say":"Arrêtez-vous ici.","en":"Stop here."}]}],
        "keywords":{"left":["à gauche"],"stop":["arrêtez"]}})");
    TaxiRide ride(data, {.pick = [](int) { return 0; }, .check = [](QString) -> QCoro::Task<std::optional<Check>> {
                             Check c;
                             c.heard = QStringLiteral("à gauche");
                             co_return c;
                         }});
    ride.resize(480, 800);
    ride.show();
    auto* street = ride.findChild<PmImage*>(QStringLiteral("taxi.picture"));
    QElapsedTimer wait;
    wait.start();
    while (street && !street->hasPicture() && !street->showsFallback() && wait.elapsed() < 5000) QCoreApplication::processEvents();
    ride.micTap();  // a right answer: the taxi drives under the camera's tween
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    state.counters["picture"] = street && street->hasPicture() ? 1 : 0;
    QImage image(ride.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ride.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(taxiFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Pm::theme(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
