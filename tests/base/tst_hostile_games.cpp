// Hostile replies on the loads of the Games tab and of every game opened from it. Each
// screen is opened as the learner opens it, against every shape of its route's real reply.

#include "app/screens/games/games.h"
#include "app/screens/games/registry.h"
#include "tests/games/game_driver.h"
#include "tests/support/hostile.h"

#include <QTest>

using hostile::Left;
using hostile::LoadRoute;

namespace {

Left hubLeft(QWidget* root) {
    auto* hub = root->findChild<GamesScreen*>();
    if (!hub) return Left::Loading;
    if (hub->games()) return hub->games()->empty() ? Left::Empty : Left::Done;
    return hub->error() ? Left::Error : Left::Loading;
}

LoadRoute game(const char* id) {
    const QString key = QString::fromLatin1(id);
    return {key, gameEntry(key)->path, [key] { return gameScreen(key); }, hostile::frameLeft};
}

const std::vector<LoadRoute>& gameRoutes() {
    static const std::vector<LoadRoute> all = {
        {"games", "/api/games", [] { return new GamesScreen; }, hubLeft},
        game("taxi"),
        game("sniper"),
        game("runner"),
        game("newsroom"),
        game("gender"),
        game("reading"),
        game("listening"),
        game("builder"),
        game("dictation"),
        game("detective"),
        game("debate"),
    };
    return all;
}

}  // namespace

class TestHostileGames : public QObject {
    Q_OBJECT
    TestServer server_;

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { gametest::startSession(server_); }

    void loads_data() { hostile::loadRows(gameRoutes()); }
    void loads() {
        QFETCH(int, route);
        QFETCH(QString, shape);
        hostile::checkLoad(server_, gameRoutes()[size_t(route)], shape);
    }
};

PM_TEST_MAIN(TestHostileGames)
#include "tst_hostile_games.moc"
