// Requests per second of the stand-in with its state in memory and in a data file: the Today
// screen's read (GET /api/home) and a lesson completion, which writes one transaction.
//   build/tests/bench_store [--benchmark_filter=...]

#include "tests/support/devserver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Running {
    QTemporaryDir dir;
    TestServer server;
    QString token;
    QNetworkAccessManager nam;

    // One request, waited for in an event loop that wakes with the answer (the suites' call
    // polls, which would measure its own period).
    int call(const QByteArray& method, const QString& path, const QByteArray& body = {}) {
        QNetworkRequest req(QUrl(server.origin() + path));
        req.setRawHeader("content-type", "application/json");
        req.setRawHeader("authorization", "Bearer " + token.toUtf8());
        QNetworkReply* reply = nam.sendCustomRequest(req, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->readAll();
        reply->deleteLater();
        return status;
    }
};

// One stand-in per kind for the whole run: 0 in memory, 1 on a data file.
std::unique_ptr<Running> made[2];
Running& standIn(int kind) {
    if (!made[kind]) {
        made[kind] = std::make_unique<Running>();
        Running& r = *made[kind];
        const QString data = kind == 0 ? QStringLiteral(":memory:") : r.dir.filePath(QStringLiteral("bench.sqlite"));
        if (!r.server.start(data)) qFatal("the stand-in did not start");
        r.token = r.server.guestToken();
    }
    return *made[kind];
}

void home(benchmark::State& state) {
    Running& r = standIn(int(state.range(0)));
    for (auto _ : state)
        if (r.call("GET", QStringLiteral("/api/home")) != 200) state.SkipWithError("GET /api/home failed");
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? "data file" : "in memory");
}

void lessonDone(benchmark::State& state) {
    Running& r = standIn(int(state.range(0)));
    const QByteArray body = R"({"speak_score": 80, "quiz_correct": 3})";
    int done = 0;
    for (auto _ : state) {
        if (r.call("POST", QStringLiteral("/api/lessons/a0-bonjour/complete"), body) != 200) state.SkipWithError("the lesson completion failed");
        // A learner's journal holds weeks of work, not thousands of lessons of one evening.
        if (++done % 100 == 0) {
            state.PauseTiming();
            r.token = r.server.guestToken();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? "data file" : "in memory");
}

BENCHMARK(home)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(lessonDone)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& r : made) r.reset();
    return 0;
}
