// Renders every step of the rehearsal over the stand-in's paper, narrow and wide: the
// intro, both papers, writing mid-text and corrected, the stop sheet, and the results at
// and below the target and after a failed save. With PM_SHOTS_DIR set, the pictures are
// written there as PNG files:
//     PM_SHOTS_DIR=/tmp/shots build/tests/tst_exam_pictures

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/base/services.h"
#include "app/screens/exam/exam.h"
#include "app/screens/exam/exam_body.h"
#include "app/screens/exam/papers.h"
#include "app/screens/exam/writing.h"
#include "app/screens/frame/nav.h"
#include "app/ui/kit/pressable.h"
#include "app/ui/navigator.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"

#include <QPlainTextEdit>
#include <QTest>

#include <memory>

using namespace kit;

using namespace exam;

// Renders each step of the rehearsal for pictures; each data row runs the whole walk at one width.
class TestExamPictures : public QObject {
    Q_OBJECT
    TestServer server_;
    std::unique_ptr<Navigator> nav_;

    void shoot(const QString& name) { pictures::shoot(nav_.get(), QStringLiteral("exam-") + name); }
    // Searches for exam.body anywhere under the navigator and returns null if it does not appear
    // within 10 s.
    ExamBody* open(int width) {
        nav_ = std::make_unique<Navigator>(new QWidget);
        nav_->resize(width, 820);
        nav_->show();
        pmDetach(Nav::exam(nav_->first()));
        ExamBody* body = nullptr;
        if (!QTest::qWaitFor([&] { return (body = nav_->findChild<ExamBody*>(QStringLiteral("exam.body"))) != nullptr; }, 10000)) return nullptr;
        return body;
    }
    // Searches the whole navigator, so it also reaches sheets that lie over the body.
    void tap(const QString& name) {
        QPointer<Pressable> p;
        QVERIFY2(QTest::qWaitFor([&] { return (p = nav_->findChild<Pressable*>(name)) && p->isVisible(); }, 5000), qPrintable(name));
        p->tap();
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() {
        server_.startGuestSession();
        server_.clearFaults();
        auto* speech = new FakeSpeech;
        // Each utterance ends by itself after 5 s, long enough for the playing picture to be taken
        // while the recording still plays.
        speech->finishAfterMs = 5000;
        services::registry()->add(QString::fromLatin1(platform::kSpeech), speech);
        services::registry()->add(QString::fromLatin1(platform::kPlayer), new FakePlayers);
    }
    void cleanup() { nav_.reset(); }

    void everyStep_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 420;
        QTest::newRow("wide") << 1200;
    }
    void everyStep() {
        QFETCH(int, width);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()) + QLatin1Char('-');
        // The server's own paper is fetched before any fault is set, so the later single-part
        // papers can reuse its reading and writing.
        const Json paper = harness::run(Api::I().get(QStringLiteral("/api/exam")));
        // Clearing first leaves only one paper fault, and also removes a result fault left by the
        // previous outcome.
        auto serve = [&](const Json& p) {
            server_.clearFaults();
            server_.fault(QStringLiteral("/api/exam"), Json{{"status", 200}, {"body", p.dump()}, {"method", "GET"}});
        };

        auto* body = open(width);
        QVERIFY(body);
        shoot(tag + "1-intro");
        tap("exam.start");
        Papers* listening = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (listening = body->findChild<Papers*>(QStringLiteral("exam.listening"))); }, 3000));
        shoot(tag + "2-listening");
        listening->play();
        shoot(tag + "3-listening-playing");
        // Back during listening brings up the stop sheet, which is shot over the paper.
        QVERIFY(nav_->handleBack());
        shoot(tag + "4-stop-sheet");

        // Each later step opens a new navigator, deleting the previous one, with a paper holding
        // just that part, so Start lands on it at once.
        Json only = Json::object();
        only["reading"] = paper["reading"];
        serve(only);
        QVERIFY((body = open(width)));
        tap("exam.start");
        QVERIFY(QTest::qWaitFor([&] { return body->findChild<Papers*>(QStringLiteral("exam.reading")); }, 3000));
        shoot(tag + "5-reading");

        only = Json::object();
        only["writing"] = paper["writing"];
        serve(only);
        QVERIFY((body = open(width)));
        tap("exam.start");
        Writing* writing = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (writing = body->findChild<Writing*>(QStringLiteral("exam.writing"))); }, 3000));
        writing->field()->setPlainText(
            QStringLiteral("Madame, je ne suis pas d'accord avec vous. A mon avis, les gens est plus heureux quand il y a des arbres. "
                           "Si il n'y a pas de parc, les enfants jouent dans la rue et ca est dangereux."));
        shoot(tag + "6-writing");
        // The correction comes from the server, so the corrected picture shows its real reply.
        writing->send();
        QVERIFY(QTest::qWaitFor([&] { return writing->reply().has_value(); }, 5000));
        shoot(tag + "7-corrected");

        struct Outcome {
            const char* name;
            const char* reply;
            int status;
        };
        // Each outcome serves an empty paper, so Start saves at once, and the server answers that
        // save once with the given status and body. This gives two levels pages and one failed
        // save.
        const Outcome outcomes[] = {
            {"8-result-at-target", R"({"nclc":{"listening":8,"reading":7,"writing":7,"speaking":9},"lowest":7,"parts":4,"xp":60})", 200},
            {"9-result-below", R"({"nclc":{"listening":6,"reading":8,"writing":5},"lowest":5,"parts":3,"xp":45})", 200},
            {"10-save-failed", R"({"message":"The results service is resting."})", 503},
        };
        for (const Outcome& o : outcomes) {
            serve(Json::object());
            server_.fault(QStringLiteral("/api/exam/result"), Json{{"status", o.status}, {"body", o.reply}, {"times", 1}});
            QVERIFY((body = open(width)));
            tap("exam.start");
            QVERIFY(QTest::qWaitFor([&] { return body->result().has_value(); }, 5000));
            // Lets the results page finish appearing before the shot.
            QTest::qWait(900);
            shoot(tag + o.name);
        }
    }
};

PM_TEST_MAIN(TestExamPictures)
#include "tst_exam_pictures.moc"
