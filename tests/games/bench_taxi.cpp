// One frame of the taxi page, 480 × 800, while it drives: the street picture under a
// camera pose and the shade, and the frosted panels over them; still, and with the clock
// moving on a frame each time. Served the real picture by a tiny loopback server, as the
// app gets it. Run from the build folder (the picture is found from there):
//     cd build && tests/bench_taxi

#include "app/base/api.h"
#include "app/screens/games/taxi/taxi.h"
#include "app/ui/kit/image.h"
#include "tests/support/anim_driver.h"
#include "tests/support/bench_main.h"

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

// A loopback server that answers every request with the street picture.
class PictureServer {
public:
    PictureServer() : jpg_(picture()) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [s, this] {
                    s->readAll();
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nConnection: close\r\nContent-Length: " + QByteArray::number(jpg_.size()) + "\r\n\r\n" + jpg_);
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        Api::I().setBase(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
    }

private:
    QByteArray jpg_;
    QTcpServer server_;
};

// A long route of turns; every answer names the turn asked for.
Json longRoute() {
    Json steps = Json::array();
    const char* wants[] = {"left", "straight", "right"};
    const char* says[] = {"Tournez à gauche au feu.", "Continuez tout droit.", "Prenez la deuxième rue à droite."};
    for (int i = 0; i < 300; ++i) {
        Json step = Json::object();
        step["want"] = wants[i % 3];
        step["say"] = says[i % 3];
        step["en"] = "A turn.";
        steps.push_back(step);
    }
    Json route = Json::object();
    route["dest"] = "la gare";
    route["emoji"] = "🚉";
    route["steps"] = steps;
    Json keywords = Json::object();
    keywords["left"] = Json::array({"à gauche"});
    keywords["straight"] = Json::array({"tout droit"});
    keywords["right"] = Json::array({"à droite"});
    Json data = Json::object();
    data["routes"] = Json::array({route});
    data["keywords"] = keywords;
    return data;
}

TaxiRide::Options rightAnswers() {
    return {.pick = [](int) { return 0; },
            .check = [](QString target) -> QCoro::Task<std::optional<Check>> {
                Check c;
                c.heard = target;
                co_return c;
            }};
}

// Waits for the street picture, then gives the first answer: the taxi drives.
void startDriving(TaxiRide& ride) {
    ride.resize(480, 800);
    ride.show();
    auto* street = ride.findChild<PmImage*>(QStringLiteral("taxi.picture"));
    QElapsedTimer wait;
    wait.start();
    while (street && !street->hasPicture() && !street->showsFallback() && wait.elapsed() < 5000) QCoreApplication::processEvents();
    // Past the picture's fade-in.
    wait.restart();
    while (street && street->opacity() < 1 && wait.elapsed() < 5000) QCoreApplication::processEvents();
    ride.micTap();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

// A frame without the picture measures the fallback, not the street: refused.
bool streetShown(benchmark::State& state, const TaxiRide& ride) {
    auto* street = ride.findChild<PmImage*>(QStringLiteral("taxi.picture"));
    if (street && street->hasPicture() && street->opacity() >= 1) return true;
    state.SkipWithError("the street picture did not load (run from the build folder)");
    return false;
}

// One frame, kept out of line so that an instruction profile can count frames alone:
//     valgrind --tool=callgrind --toggle-collect='*drivingFrame*' tests/bench_taxi
[[gnu::noinline]] void stillFrame(TaxiRide& ride, QImage& image) {
    ride.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

[[gnu::noinline]] void drivingFrame(TaxiRide& ride, TestAnimationDriver& clock) {
    clock.advance(16);
    if (!ride.moving() && !ride.over()) ride.micTap();
}

// The page painted whole, the camera where the drive has put it.
void taxiFrame(benchmark::State& state) {
    PictureServer server;
    TaxiRide ride(longRoute(), rightAnswers());
    startDriving(ride);
    if (!streetShown(state, ride)) return;
    QImage image(ride.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) stillFrame(ride, image);
}
BENCHMARK(taxiFrame)->Unit(benchmark::kMillisecond);

// A frame of a ride under way, as the window shows it: the kit's clock moves on by one
// 60 Hz frame (camera tween, bump, drive; a new turn after each arrival) and the window
// repaints what that changed.
void taxiFrameDriving(benchmark::State& state) {
    PictureServer server;
    TaxiRide ride(longRoute(), rightAnswers());
    startDriving(ride);
    if (!streetShown(state, ride)) return;
    TestAnimationDriver clock;
    for (auto _ : state) drivingFrame(ride, clock);
    state.counters["turns"] = ride.at();
}
BENCHMARK(taxiFrameDriving)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return pmBenchMain(argc, argv); }
