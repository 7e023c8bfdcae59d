// Hostile replies on the loads of the learning areas: basics, stories, verbs, the picture
// dictionary, the notebook, review and the exam rehearsal. Each screen is opened as the
// learner opens it, against every shape of its route's real reply.

#include "app/screens/basics/hub.h"
#include "app/screens/basics/topic.h"
#include "app/screens/dictionary/dictionary.h"
#include "app/screens/exam/exam.h"
#include "app/screens/exam/rules.h"
#include "app/screens/notebook/notebook.h"
#include "app/screens/review/review.h"
#include "app/screens/stories/stories.h"
#include "app/screens/stories/story.h"
#include "app/screens/verbs/verbs.h"
#include "app/base/api.h"
#include "tests/games/game_driver.h"
#include "tests/support/hostile.h"

#include <QTest>

#include <limits>

using hostile::frameLeft;
using hostile::LoadRoute;

namespace {

template <class Screen, class... Args>
std::function<QWidget*()> opens(Args... args) {
    return [=] { return new Screen(args...); };
}

const std::vector<LoadRoute>& learnRoutes() {
    static const std::vector<LoadRoute> all = {
        {"basics", "/api/basics", opens<BasicsHubScreen>(), frameLeft},
        {"basics topic", "/api/basics/alphabet", opens<BasicsTopicScreen>(QStringLiteral("alphabet")), frameLeft},
        {"basics tool topic", "/api/basics/numbers_0_20", opens<BasicsTopicScreen>(QStringLiteral("numbers_0_20")), frameLeft},
        {"stories", "/api/stories", opens<StoriesScreen>(), frameLeft},
        {"story", "/api/stories/roux-boulangerie", opens<StoryScreen>(QStringLiteral("roux-boulangerie")), frameLeft},
        {"verbs", "/api/verbs", opens<VerbsScreen>(), frameLeft},
        {"dictionary", "/api/dictionary", opens<DictionaryScreen>(), frameLeft},
        {"notebook", "/api/notebook", opens<NotebookScreen>(), frameLeft},
        {"review", "/api/review", opens<ReviewScreen>(), frameLeft},
        {"exam", QString::fromLatin1(ExamScreen::kPath), opens<ExamScreen>(), frameLeft},
    };
    return all;
}

}  // namespace

class TestHostileLearn : public QObject {
    Q_OBJECT
    TestServer server_;

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { gametest::startSession(server_); }

    // Weights at the end of the range make the paper's sums infinite: no percent, not a wrapped one.
    void paperPercentOutOfRange() {
        const double inf = std::numeric_limits<double>::infinity();
        QVERIFY(!exam::papersPercent(inf, inf));
        QVERIFY(!exam::papersPercent(1e308, 1e-10));
        QCOMPARE(exam::papersPercent(1e308, 1e308), std::optional<int>(100));
        QCOMPARE(exam::papersPercent(3, 4), std::optional<int>(75));
    }

    void loads_data() { hostile::loadRows(learnRoutes()); }
    void loads() {
        QFETCH(int, route);
        QFETCH(QString, shape);
        hostile::checkLoad(server_, learnRoutes()[size_t(route)], shape);
    }
};

PM_TEST_MAIN(TestHostileLearn)
#include "tst_hostile_learn.moc"
