// The Progress tab keeps the learner's place through its reloads: the same card at the
// same height in the view, and counters that counted once count on from what they showed.
// A reload is shown on the widgets that were there: a line that came is added, the rest stay.

#include "app/base/api.h"
#include "app/screens/progress/progress.h"
#include "app/session/state.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/text.h"
#include "app/ui/navigator.h"
#include "tests/support/devserver.h"
#include "tests/support/fake_store.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"
#include "tests/support/screen_keeps.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

using namespace kit;

namespace {

const QString kProgressPath = QStringLiteral("/api/progress");

Json reply(qint64 minutes) {
    Json flat = Json::array();
    for (int i = 0; i < 6; ++i) flat.push_back(Json{{"item", "Gift " + std::to_string(i)}, {"from", "A neighbour"}, {"emoji", "🎁"}});
    Json areas = Json{{"speaking", Json{{"score", 40}, {"nclc", 5}}}, {"listening", Json{{"score", 60}, {"nclc", 6}}}};
    return Json{{"readiness", Json{{"percent", 42}, {"exam", "tef"}, {"weakest_area", "speaking"}, {"areas", areas}}},
                {"spoken_minutes", minutes},
                {"counts", Json{{"lesson", 3}}},
                {"flat", flat},
                {"cando", Json::array({"Order a coffee", "Ask the way", "Talk about work"})}};
}

// The counters' figures as shown now.
QStringList counters(QWidget* root) {
    QStringList out;
    for (auto* c : root->findChildren<CountUp*>())
        if (c->isVisible()) out << c->text();
    return out;
}

}  // namespace

class TestProgressPlace : public QObject {
    Q_OBJECT
    TestServer server_;
    std::unique_ptr<Navigator> nav_;
    QPointer<ProgressScreen> screen_;

    void serve(const Json& r) {
        server_.clearFaults();
        server_.fault(kProgressPath, Json{{"method", "GET"}, {"status", 200}, {"times", -1}, {"body", r.dump()}});
    }
    ProgressScreen* open() {
        nav_.reset();
        server_.reset();
        const Json made = server_.account(Json{{"target_nclc", 9}, {"streak", 4}, {"xp", 120}}, true);
        harness::installFakes();
        harness::store()->values.insert(QStringLiteral("token"), str(made["token"]));
        Api::I().setBase(server_.origin());
        harness::run(App::I().start());
        serve(reply(25));
        screen_ = new ProgressScreen;
        nav_ = std::make_unique<Navigator>(screen_);
        nav_->resize(460, 640);
        nav_->show();
        (void)QTest::qWaitFor([&] { return screen_->data().has_value(); }, 5000);
        (void)pictures::settle(nav_.get(), 0);  // the entrances and the first count
        return screen_;
    }
    // True once the page shows the reply of a reload asked now.
    std::function<bool()> rebuilt() {
        QPointer<ProgressScreen> s = screen_;
        const int before = s ? s->replies() : 0;
        return [s, before] { return s && s->replies() > before; };
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void cleanup() {
        nav_.reset();
        server_.clearFaults();
    }

    void aReloadKeepsThePlaceAndTheCount() {
        ProgressScreen* s = open();
        // The first count runs on the real clock: on a busy machine it ends later.
        QTRY_COMPARE_WITH_TIMEOUT(counters(s), (QStringList{"4", "120", "25", "3"}), 10000);
        const QString moved = keeps::place(
            s, [&] { s->reloadSoon(); }, rebuilt());
        QCOMPARE(moved, QString());
        // At once, not counted up from 0 again.
        QCOMPARE(counters(s), (QStringList{"4", "120", "25", "3"}));
    }

    // A figure that changed counts from the old one to the new one, never from 0.
    void aChangedFigureCountsOn() {
        ProgressScreen* s = open();
        serve(reply(31));
        const auto done = rebuilt();
        s->reloadSoon();
        QTRY_VERIFY(done());
        double lowest = 1e9;
        CountUp* minutes = nullptr;
        QTRY_VERIFY([&] {
            for (auto* c : s->findChildren<CountUp*>())
                if (c->isVisible() && c->value() == 31) minutes = c;
            return minutes != nullptr;
        }());
        QElapsedTimer t;
        t.start();
        while (minutes && minutes->text() != QLatin1String("31") && t.elapsed() < 3000) {
            lowest = std::min(lowest, minutes->shownNumber());
            QTest::qWait(10);
        }
        QCOMPARE(minutes->text(), QStringLiteral("31"));
        QVERIFY2(lowest >= 25, qPrintable(QString::number(lowest)));
    }

    // New figures, a new can-do line and a new gift: the page stays, the focused card keeps
    // the focus, the scroll stays and no widget is thrown away. A gift that went is the only
    // one to go.
    void aReloadKeepsEveryWidget() {
        ProgressScreen* s = open();
        auto* page = keeps::pageOf(s);
        QVERIFY(page);
        QApplication::setActiveWindow(nav_.get());
        Json first = reply(25);
        first["cando"] = Json::array({"Order a coffee", "Ask the way"});
        serve(first);
        auto loaded = rebuilt();
        s->reloadSoon();
        QTRY_VERIFY(loaded());
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum() / 2);
        QVERIFY(keeps::focus(s->findChild<QWidget*>(QStringLiteral("fixCard"))));
        Json next = reply(31);
        next["cando"] = Json::array({"Order a coffee", "Talk about work", "Ask the way"});
        next["flat"].push_back(Json{{"item", "A lamp"}, {"from", "Karim"}, {"emoji", "💡"}});
        serve(next);
        const keeps::Report r = keeps::watch(
            s, [&] { s->reloadSoon(); }, rebuilt());
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        // The lines as they read, top to bottom.
        std::map<int, QString> shownLines;
        for (auto* t : s->findChildren<PmText*>(QStringLiteral("candoLine")))
            if (t->isVisible()) shownLines[t->mapTo(s, QPoint()).y()] = t->text();
        QStringList lines;
        for (const auto& [y, text] : shownLines) lines << text;
        QCOMPARE(lines, (QStringList{"Order a coffee", "Talk about work", "Ask the way"}));
        QTRY_VERIFY(counters(s).contains(QStringLiteral("31")));

        QList<QPointer<QWidget>> gifts;
        for (auto* g : s->findChildren<QWidget*>(QStringLiteral("flatItem"))) gifts << g;
        QCOMPARE(gifts.size(), 7);
        next["flat"].erase(next["flat"].begin() + 2);
        serve(next);
        loaded = rebuilt();
        s->reloadSoon();
        QTRY_VERIFY(loaded());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int i = 0; i < gifts.size(); ++i) QCOMPARE(bool(gifts[i]), i != 2);
    }

    void pictureAfterAReloadScrolledDown() {
        ProgressScreen* s = open();
        auto* page = keeps::pageOf(s);
        QVERIFY(page);
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum() / 2);
        const auto done = rebuilt();
        s->reloadSoon();
        QTRY_VERIFY(done());
        QTest::qWait(200);
        QVERIFY(keeps::pageOf(s)->verticalScrollBar()->value() > 0);
        pictures::shoot(nav_.get(), "progress-after-reload-scrolled", 300);
    }
};

PM_TEST_MAIN(TestProgressPlace)
#include "tst_progress_place.moc"
