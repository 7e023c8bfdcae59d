// The time of one correction through the stand-in's editor, grammar checker and all: a
// newsroom piece (about 120 words) and an exam letter (about 250), each with a learner's
// slips; every text a new one, so nothing is answered from the checker's memory. "first" is
// the first correction of a stand-in that keeps nothing, which starts the checker.
//   build/tests/bench_editor [--benchmark_filter=...]

#include "tests/support/devserver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const char* const kPiece =
    "Samedi, je suis allé au marché avec ma voisine. A midi, les rues était pleines de monde. Je mange la pain "
    "avec le confiture et j'achète un kilo de pomme pour ma famille. Les enfants se concentre sur le jeu et "
    "Madame Roux est venu avec des croissants. Nous sommes allé au parc ensuite parce que il faisait beau. Mon "
    "fils a 20 dollars pour le bus et il va a l'ecole demain. Voila ma journée : elle était calme, mais je "
    "voudrais y retourner la semaine prochaine avec mes amis du cours.";

struct Running {
    TestServer server;
    QString token;
    QNetworkAccessManager nam;

    bool start() {
        if (!server.start()) return false;
        token = server.guestToken();
        return !token.isEmpty();
    }
    // One correction, waited for in an event loop that wakes with the answer.
    int correct(const QString& text) {
        QNetworkRequest req(QUrl(server.origin() + QStringLiteral("/api/games/newsroom/correct")));
        req.setRawHeader("content-type", "application/json");
        req.setRawHeader("authorization", "Bearer " + token.toUtf8());
        Json body = Json::object();
        body["task_id"] = 1;
        body["text"] = text.toStdString();
        QNetworkReply* reply = nam.post(req, QByteArray::fromStdString(body.dump()));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->readAll();
        reply->deleteLater();
        return status;
    }
};

std::unique_ptr<Running> running;
int made = 0;

// The piece once or twice, with a sentence of its own so that no two texts are alike.
QString text(int copies) {
    QString t;
    for (int i = 0; i < copies; ++i) t += QString::fromUtf8(kPiece) + QLatin1Char(' ');
    return t + QStringLiteral("Il y avait %1 personnes au marché.").arg(++made);
}

void piece(benchmark::State& state) {
    if (!running) {
        running = std::make_unique<Running>();
        if (!running->start()) qFatal("the stand-in did not start");
        running->correct(QStringLiteral("Bonjour."));  // the checker started
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString t = text(int(state.range(0)));
        state.ResumeTiming();
        if (running->correct(t) != 200) state.SkipWithError("the correction failed");
    }
    state.SetLabel(state.range(0) == 1 ? "newsroom piece" : "exam letter");
}

void first(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Running fresh;
        if (!fresh.start()) qFatal("the stand-in did not start");
        const QString t = text(1);
        state.ResumeTiming();
        if (fresh.correct(t) != 200) state.SkipWithError("the correction failed");
        state.PauseTiming();
        fresh.server.stop();
        state.ResumeTiming();
    }
}

BENCHMARK(piece)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(first)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    running.reset();
    return 0;
}
