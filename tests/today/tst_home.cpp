// The Today tab against the stand-in server: greeting and plan by the hour, the plan's
// counts, readiness titles, dates in a zone west of UTC, the voice note, opening steps,
// lenient reading of bad data, and replies that come after the screen has gone.

#include "app/base/api.h"
#include "app/ui/kit/card.h"
#include "app/ui/kit/chip.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/image.h"
#include "app/ui/kit/leaves.h"
#include "app/ui/kit/problem.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/tile.h"
#include "app/ui/kit/voice_display.h"
#include "app/ui/navigator.h"
#include "app/ui/runs_text.h"
#include "app/session/state.h"
#include "app/screens/today/home.h"
#include "app/screens/frame/links.h"
#include "platform/registry.h"
#include "tests/support/devserver.h"
#include "app/base/services.h"
#include "tests/support/fake_player.h"
#include "tests/support/fake_speech.h"
#include "tests/support/harness.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/screen_keeps.h"

#include <QPaintEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>

using namespace kit;

// What the screen shows now: cards it replaced linger hidden until their deferred delete.
using screentest::shown;
using screentest::shownText;

namespace {

template <class T = QWidget>
QList<T*> allShown(QWidget* root, const QString& name) {
    QList<T*> out;
    for (T* w : root->findChildren<T*>(name))
        if (w->isVisibleTo(root)) out << w;
    return out;
}

QDateTime at(int h, int m) { return QDateTime(QDate(2026, 3, 10), QTime(h, m)); }

}  // namespace

class TestHome : public QObject {
    Q_OBJECT
    TestServer server_;
    FakeSpeech* speech_ = nullptr;

    // The server answers /api/home with this body until the next call; the session holds it.
    void serve(Json home, Json user = Json{{"name", "Léa"}, {"streak", 4}}) {
        server_.clearFaults();
        if (!user.is_null()) home["user"] = user;
        Json f = Json::object();
        f["status"] = 200;
        f["body"] = home.dump();
        f["times"] = -1;
        server_.fault(QStringLiteral("/api/home"), f);
        harness::run(App::I().refresh());
    }

    // A Today screen at the given width, once its own first load has come back.
    std::unique_ptr<Navigator> screen(int width = 390) {
        QSignalSpy changed(&App::I(), &App::changed);
        auto nav = std::make_unique<Navigator>(new HomeScreen);
        nav->resize(width, 900);
        nav->show();
        [[maybe_unused]] const bool loaded = changed.wait(5000);
        // And once what lies below the first screenful has been built after its first paint.
        [[maybe_unused]] const bool whole = QTest::qWaitFor([&] { return home(nav.get())->whole(); }, 5000);
        return nav;
    }
    static HomeScreen* home(Navigator* nav) { return static_cast<HomeScreen*>(nav->first()); }

private slots:
    void initTestCase() {
        // A zone west of UTC, so a moment late in the UTC day falls on the day before here.
        qputenv("TZ", "America/Toronto");
        tzset();
        QVERIFY(server_.start());
    }

    void init() {
        server_.startGuestSession();
        speech_ = new FakeSpeech;
        harness::installFakes()->add(QString::fromLatin1(platform::kSpeech), speech_);
        HomeScreen::setNowForTests(at(10, 0));
    }
    void cleanup() { HomeScreen::setNowForTests(std::nullopt); }

    void greetingByHourAndName_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("label");
        const QString day = QStringLiteral("🍁 A fresh day in Parlemontier");
        const QString evening = QStringLiteral("🌙 A quiet evening in Parlemontier");
        QTest::newRow("17:59") << at(17, 59) << "Léa"
                               << "Bonjour, Léa" << day << "TODAY · 0 MIN";
        QTest::newRow("18:00") << at(18, 0) << "Léa"
                               << "Bonsoir, Léa" << evening << "TONIGHT · 0 MIN";
        QTest::newRow("00:30") << at(0, 30) << "Léa"
                               << "Bonjour, Léa" << day << "TODAY · 0 MIN";
        QTest::newRow("Learner") << at(9, 0) << "Learner"
                                 << "Bonjour !" << day << "TODAY · 0 MIN";
        QTest::newRow("empty name") << at(9, 0) << ""
                                    << "Bonjour !" << day << "TODAY · 0 MIN";
        QTest::newRow("evening, no name") << at(23, 0) << ""
                                          << "Bonsoir !" << evening << "TONIGHT · 0 MIN";
    }
    void greetingByHourAndName() {
        QFETCH(QDateTime, now);
        QFETCH(QString, name);
        QFETCH(QString, greeting);
        QFETCH(QString, line);
        QFETCH(QString, label);
        HomeScreen::setNowForTests(now);
        serve(Json{{"steps", Json::array()}}, Json{{"name", name.toStdString()}});
        auto nav = screen();
        QCOMPARE(shownText(nav.get(), "homeGreeting"), greeting);
        QCOMPARE(shownText(nav.get(), "homeDayLine"), line);
        QCOMPARE(shownText(nav.get(), "planLabel"), label);
    }

    void planCounts_data() {
        QTest::addColumn<QByteArray>("steps");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("current");  // the row with "Go", -1 for none
        QTest::addColumn<bool>("bravo");
        QTest::newRow("minutes 10, 5.7, none") << QByteArray(R"([{"title":"a","minutes":10},{"title":"b","minutes":5.7},{"title":"c"}])") << "TODAY · 15 MIN"
                                               << "0 of 3 done" << 3 << 0 << false;
        QTest::newRow("first done") << QByteArray(R"([{"title":"a","done":true,"minutes":3},{"title":"b","minutes":8},{"title":"c","minutes":5}])") << "TODAY · 16 MIN"
                                    << "1 of 3 done" << 3 << 1 << false;
        QTest::newRow("all done") << QByteArray(R"([{"title":"a","done":true},{"title":"b","done":true}])") << "TODAY · 0 MIN"
                                  << "2 of 2 done" << 2 << -1 << true;
        QTest::newRow("only true counts as done") << QByteArray(R"([{"title":"a","done":"yes"},{"title":"b","done":1},{"title":"c","done":true}])") << "TODAY · 0 MIN"
                                                  << "1 of 3 done" << 3 << 0 << false;
        QTest::newRow("empty") << QByteArray("[]") << "TODAY · 0 MIN"
                               << "(none)" << 0 << -1 << false;
        QTest::newRow("non-objects skipped") << QByteArray(R"([1, "x", null, [], {"title":"a","minutes":"ten"}])") << "TODAY · 0 MIN"
                                             << "0 of 1 done" << 1 << 0 << false;
        QTest::newRow("steps not a list") << QByteArray(R"("soon")") << "TODAY · 0 MIN"
                                          << "(none)" << 0 << -1 << false;
    }
    void planCounts() {
        QFETCH(QByteArray, steps);
        QFETCH(QString, label);
        QFETCH(QString, count);
        QFETCH(int, rows);
        QFETCH(int, current);
        QFETCH(bool, bravo);
        serve(Json{{"steps", Json::parse(steps.toStdString())}});
        auto nav = screen();
        QCOMPARE(shownText(nav.get(), "planLabel"), label);
        QCOMPARE(shownText(nav.get(), "planCount"), count);
        const auto stepRows = allShown(nav.get(), "step");
        QCOMPARE(stepRows.size(), rows);
        QCOMPARE(shown(nav.get(), "planEmpty") != nullptr, rows == 0);
        QCOMPARE(shown(nav.get(), "planBravo") != nullptr, bravo);
        QCOMPARE(allShown(nav.get(), "stepGo").size(), current < 0 ? 0 : 1);
        for (int i = 0; i < rows; ++i) {
            QWidget* row = stepRows[i];
            const bool done = shown(row, "stepDone") != nullptr;
            const QColor tile = row->property("tileColour").value<QColor>();
            if (done) {
                QCOMPARE(tile, Pm::mint);
                // At 60 %, painted so by the row's parts: no effect renders it again each frame.
                QCOMPARE(row->property("opacity").toReal(), 0.6);
                QVERIFY(!row->graphicsEffect() || !row->graphicsEffect()->isEnabled());
                QCOMPARE(row->findChild<PmTile*>()->opacity(), 0.6);
                QCOMPARE(row->findChild<PmText*>("stepTitle")->style().color.alphaF(), 0.6f);
            } else if (i == current) {
                QCOMPARE(tile, Pm::peach);
                QVERIFY(shown(row, "stepGo"));
            } else {
                QCOMPARE(tile, Pm::lilac);
                QVERIFY(!shown(row, "stepGo"));
            }
        }
    }

    // A plan of hundreds of steps builds the rows near the view; once the entrance has
    // played nothing on the screen goes through a graphics effect but the kept layers.
    void longPlanBuildsRowsAsTheyComeAndRestsWithoutEffects() {
        Json steps = Json::array();
        for (int i = 0; i < 400; ++i) steps.push_back(Json{{"title", "Étape " + std::to_string(i)}, {"sub", "Écouter"}, {"minutes", 1}, {"done", i < 200}});
        serve(Json{{"steps", steps}});
        auto nav = screen();
        const auto built = allShown(nav.get(), "step");
        QVERIFY2(built.size() >= 20 && built.size() < 120, qPrintable(QString::number(built.size())));
        QCOMPARE(shownText(nav.get(), "planCount"), QStringLiteral("200 of 400 done"));
        QCOMPARE(allShown(nav.get(), "stepGo").size(), 1);  // the current step, far down, is built at once
        auto* scroll = shown<QScrollArea>(nav.get(), "homeScroll");
        QVERIFY(scroll);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTRY_VERIFY(allShown(nav.get(), "step").size() > built.size());
        // A kept layer (the greeting row over the moving picture) draws its kept picture, not
        // its widgets again: that one is meant to stay.
        auto isKeptLayer = [](QWidget* w) {
            auto* e = qobject_cast<PmEffect*>(w->graphicsEffect());
            return e && e->keeps() && qFuzzyCompare(e->scale(), 1.0) && qFuzzyCompare(e->opacity(), 1.0) && e->offset().isNull();
        };
        auto withEffects = [&] {
            QStringList out;
            for (QWidget* w : nav->findChildren<QWidget*>())
                if (w->isVisibleTo(nav.get()) && w->graphicsEffect() && w->graphicsEffect()->isEnabled() && !isKeptLayer(w)) out << w->objectName();
            return out;
        };
        QVERIFY(QTest::qWaitFor([&] { return withEffects().isEmpty(); }, 3000));  // once the entrances end
        QTest::qWait(100);
        QCOMPARE(withEffects(), QStringList());
    }

    // At rest the plan card covers the leaves and the zoom below it: a leaf passing over the
    // card's top repaints nothing of the card but the slivers outside its rounded corners,
    // and none of its texts; the zoom's frames repaint nothing of it but those slivers.
    void planCardCoversTheHeroAtRest() {
        serve(Json{{"steps", Json::array({Json{{"title", "Écouter"}, {"sub", "Un dialogue"}, {"minutes", 5}}})}});
        auto nav = screen();
        auto* card = shown<PmCard>(nav.get(), "planCard");
        auto* leaves = nav->findChild<PmLeaves*>(QStringLiteral("leaves"));
        auto* zoom = nav->findChild<PmImage*>(QStringLiteral("heroPicture"));
        QVERIFY(card && leaves && zoom);
        QVERIFY(QTest::qWaitFor([&] { return !card->parentWidget()->graphicsEffect(); }, 3000));  // the entrance ended
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        struct Paints : QObject {
            QWidget* card = nullptr;
            QStringList texts;
            QRegion onCard;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() != QEvent::Paint) return false;
                if (o == card) onCard += static_cast<QPaintEvent*>(e)->region();
                else texts << o->objectName();
                return false;
            }
        } paints;
        paints.card = card;
        card->installEventFilter(&paints);
        for (QWidget* w : card->findChildren<QWidget*>()) w->installEventFilter(&paints);
        // Where the card lies over the hero, in the leaves' coordinates.
        const QPoint at = card->mapTo(card->window(), QPoint()) - leaves->mapTo(leaves->window(), QPoint());
        const QRect over = QRect(at, card->size()) & leaves->rect();
        QVERIFY(!over.isEmpty());
        int passed = 0;
        for (int frame = 0; frame < 30 * 16; ++frame) {
            leaves->setSeconds(frame / 30.0);
            for (int i = 0; i < 8; ++i)
                if (over.intersects(QRect(PmLeaves::leafAt(i, 8, leaves->seconds(), leaves->width(), leaves->window()->height()).centre.toPoint(), QSize(1, 1))))
                    ++passed;
            if (frame % 5 == 0) zoom->setZoom(1.03 + frame * 0.0005, {-0.1 * frame, 0});
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        }
        QVERIFY2(passed > 10, "no leaf passed over the card");
        QCOMPARE(paints.texts, QStringList());
        // What the card repainted lies in its corners (a pixel more for the arc's smoothing),
        // outside the arcs.
        const int r = int(std::ceil(card->radius()));
        QRegion corners;
        for (const QPoint& c : {QPoint(0, 0), QPoint(card->width() - r - 1, 0)}) corners += QRect(c, QSize(r + 1, r));
        QVERIFY2((paints.onCard - corners).isEmpty(), qPrintable(QStringLiteral("%1 rects outside the corners").arg((paints.onCard - corners).rectCount())));
        QVERIFY(!paints.onCard.contains(QPoint(r, r)));
    }

    void readinessTitles_data() {
        QTest::addColumn<QByteArray>("readiness");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("percent");
        QTest::newRow("date next year, no goal") << QByteArray(R"({"percent": 33.5, "predicted_date": "2027-02-03"})") << QByteArray("{}") << "NCLC 7 · 3 February 2027"
                                                 << "Keep going and it moves closer · see details →"
                                                 << "34%";
        QTest::newRow("date this year, goal from the record")
            << QByteArray(R"({"percent": 60, "predicted_date": "2026-11-20T12:00:00Z"})") << QByteArray(R"({"target_nclc": 8})") << "NCLC 8 · 20 November"
            << "Keep going and it moves closer · see details →"
            << "60%";
        QTest::newRow("goal of the readiness wins") << QByteArray(R"({"predicted_date": "2026-05-01", "target_nclc": "9"})") << QByteArray(R"({"target_nclc": 8})")
                                                    << "NCLC 9 · 1 May"
                                                    << "Keep going and it moves closer · see details →"
                                                    << "0%";
        QTest::newRow("unparsable date") << QByteArray(R"({"percent": 12, "predicted_date": "soon"})") << QByteArray("{}") << "Practise a little to get your date"
                                         << "Your goal: NCLC 7 · see details →"
                                         << "12%";
        QTest::newRow("no date") << QByteArray(R"({"percent": null})") << QByteArray(R"({"target_nclc": 6})") << "Practise a little to get your date"
                                 << "Your goal: NCLC 6 · see details →"
                                 << "0%";
    }
    void readinessTitles() {
        QFETCH(QByteArray, readiness);
        QFETCH(QByteArray, user);
        QFETCH(QString, title);
        QFETCH(QString, line);
        QFETCH(QString, percent);
        serve(Json{{"readiness", Json::parse(readiness.toStdString())}}, Json::parse(user.toStdString()));
        auto nav = screen();
        QVERIFY(shown(nav.get(), "readinessCard"));
        QCOMPARE(shownText(nav.get(), "readinessTitle"), title);
        QCOMPARE(shownText(nav.get(), "readinessLine"), line);
        QStringList texts;
        for (auto* t : shown(nav.get(), "readinessCard")->findChildren<PmText*>()) texts << t->text();
        QVERIFY2(texts.contains(percent), qPrintable(texts.join('|')));
    }

    void cardsLeftOutWithoutTheirObjects_data() {
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<bool>("readiness");
        QTest::addColumn<bool>("note");
        QTest::newRow("both missing") << QByteArray(R"({"steps": []})") << false << false;
        QTest::newRow("both null") << QByteArray(R"({"readiness": null, "note": null})") << false << false;
        QTest::newRow("not objects") << QByteArray(R"({"readiness": 40, "note": "Bonjour"})") << false << false;
        QTest::newRow("both there") << QByteArray(R"({"readiness": {}, "note": {}})") << true << true;
    }
    void cardsLeftOutWithoutTheirObjects() {
        QFETCH(QByteArray, home);
        QFETCH(bool, readiness);
        QFETCH(bool, note);
        serve(Json::parse(home.toStdString()));
        auto nav = screen();
        QVERIFY(shown(nav.get(), "planCard"));
        QCOMPARE(shown(nav.get(), "readinessCard") != nullptr, readiness);
        QCOMPARE(shown(nav.get(), "noteCard") != nullptr, note);
    }

    void niceDate_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date this year") << QByteArray(R"("2026-03-14")") << "14 March";
        QTest::newRow("date next year") << QByteArray(R"("2027-01-02")") << "2 January 2027";
        QTest::newRow("UTC evening is the same day here") << QByteArray(R"("2026-03-14T20:00:00Z")") << "14 March";
        QTest::newRow("UTC early morning is the day before here") << QByteArray(R"("2026-03-14T02:00:00Z")") << "13 March";
        QTest::newRow("new year in UTC is still this year here") << QByteArray(R"("2027-01-01T03:00:00Z")") << "31 December";
        QTest::newRow("offset kept") << QByteArray(R"("2026-07-01T23:30:00+02:00")") << "1 July";
        QTest::newRow("milliseconds") << QByteArray(R"("2026-08-09T12:00:00.250Z")") << "9 August";
        QTest::newRow("local time without offset") << QByteArray(R"("2026-12-31T23:59:00")") << "31 December";
        QTest::newRow("garbage") << QByteArray(R"("next spring")") << "";
        QTest::newRow("empty") << QByteArray(R"("")") << "";
        QTest::newRow("null") << QByteArray("null") << "";
        QTest::newRow("impossible day") << QByteArray(R"("2026-02-30")") << "";
    }
    void niceDate() {
        QFETCH(QByteArray, value);
        QFETCH(QString, shown);
        QCOMPARE(HomeScreen::niceDate(Json::parse(value.toStdString()), QDate(2026, 6, 1)), shown);
    }

    // The note plays once at a time, lights its words, and comes back to its invitation.
    void voiceNoteWithoutAudio() {
        serve(Json{{"note", Json{{"from", "Madame Roux"}, {"role", "the baker"}, {"text", "Le pain est chaud."}}}});
        auto nav = screen();
        HomeScreen* h = home(nav.get());
        QCOMPARE(shownText(nav.get(), "noteInvite"), QStringLiteral("Tap to listen. Can you catch what Madame Roux says?"));
        auto* card = shown<PmCard>(nav.get(), "noteCard");
        card->tap();
        QVERIFY(QTest::qWaitFor([&] { return speech_->spoken.size() == 1; }, 3000));
        QCOMPARE(speech_->spoken.first(), QStringLiteral("Le pain est chaud."));
        QVERIFY(h->isPlaying());
        QVERIFY(!shown(nav.get(), "noteInvite"));
        QCOMPARE(shown<Karaoke>(nav.get(), "noteKaraoke")->text(), QStringLiteral("Le pain est chaud."));
        // A second tap while it plays is ignored.
        shown<PmCard>(nav.get(), "noteCard")->tap();
        QTest::qWait(50);
        QCOMPARE(speech_->spoken.size(), 1);
        speech_->finish();
        QVERIFY(QTest::qWaitFor([&] { return !h->isPlaying(); }, 3000));
        QCOMPARE(h->progress(), 1.0);
        QVERIFY(shown(nav.get(), "noteInvite"));
    }

    // The play button's glow comes and goes over 250 ms: when the note ends and the card
    // shows its invitation again, the glow is still there, and it fades to nothing.
    void playButtonGlowFadesOut() {
        serve(Json{{"note", Json{{"from", "Madame Roux"}, {"text", "Le pain est chaud."}}}});
        auto nav = screen();
        HomeScreen* h = home(nav.get());
        auto* play = nav->findChild<QWidget*>(QStringLiteral("notePlay"));
        auto* invite = shown(nav.get(), "noteInvite");
        QVERIFY(play && invite);
        QCOMPARE(play->property("glow").toDouble(), 0.0);
        shown<PmCard>(nav.get(), "noteCard")->tap();
        QVERIFY(QTest::qWaitFor([&] { return speech_->spoken.size() == 1; }, 3000));
        QTRY_COMPARE(play->property("glow").toDouble(), 1.0);  // risen while it plays
        struct AtShow : QObject {
            QWidget* play = nullptr;
            double glow = -1;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Show && glow < 0) glow = play->property("glow").toDouble();
                return false;
            }
        } atShow;
        atShow.play = play;
        invite->installEventFilter(&atShow);
        speech_->finish();
        QVERIFY(QTest::qWaitFor([&] { return !h->isPlaying(); }, 3000));
        QVERIFY2(atShow.glow > 0.5, qPrintable(QString::number(atShow.glow)));  // not cut off as the playback ends
        QTRY_COMPARE(play->property("glow").toDouble(), 0.0);
    }

    // The sender's line keeps the whole role, on a second line where one is too short for it.
    void voiceNoteSenderIsNotCut_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("role");
        QTest::newRow("phone, long role") << 360 << QStringLiteral("the baker on your street");
        QTest::newRow("phone, longer role") << 360 << QStringLiteral("the baker on the corner of your street, near the market, open every day");
        QTest::newRow("wide") << 1280 << QStringLiteral("the baker on your street");
        QTest::newRow("no role") << 360 << QString();
    }
    void voiceNoteSenderIsNotCut() {
        QFETCH(int, width);
        QFETCH(QString, role);
        Json note = Json{{"from", "Madame Roux"}, {"text", "Le pain est chaud."}};
        if (!role.isEmpty()) note["role"] = role.toStdString();
        serve(Json{{"note", note}});
        auto nav = screen(width);
        auto* who = shown<RunsText>(nav.get(), "noteWho");
        QVERIFY(who);
        QTRY_VERIFY(who->width() > 0);
        const QString full = QStringLiteral("Madame Roux · ") + role;
        QCOMPARE(who->plainText(), full);
        QString drawn;
        for (const RunsText::Run& r : who->shownRuns(who->width())) drawn += r.text;
        QCOMPARE(drawn, full);
        QVERIFY(who->height() >= who->heightForWidth(who->width()));  // every line it needs is there
    }

    // Today paints its first screenful first: the link grid below it and the hero's picture
    // come once the plan has been painted, and the screen says so once.
    void restComesAfterTheFirstPaint() {
        serve(Json{{"steps", Json::array({Json{{"title", "Écouter"}, {"sub", "Un dialogue"}, {"minutes", 5}}})}});
        struct FirstPaint : QObject {
            bool seen = false, gridThen = true, pictureThen = true;
            QWidget* root = nullptr;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (!seen && e->type() == QEvent::Paint && o->objectName() == QLatin1String("planCard")) {
                    seen = true;
                    QWidget* top = static_cast<QWidget*>(o)->window();
                    gridThen = top->findChild<LinkGrid*>() != nullptr;
                    auto* picture = top->findChild<PmImage*>(QStringLiteral("heroPicture"));
                    pictureThen = !picture || !picture->path().isEmpty();
                }
                return false;
            }
        } first;
        qApp->installEventFilter(&first);
        auto nav = std::make_unique<Navigator>(new HomeScreen);
        QSignalSpy painted(home(nav.get()), &HomeScreen::painted);
        nav->resize(390, 900);
        nav->show();
        QTRY_VERIFY(first.seen);
        qApp->removeEventFilter(&first);
        QVERIFY(!first.gridThen);
        QVERIFY(!first.pictureThen);
        QTRY_COMPARE(painted.count(), 1);
        QVERIFY(home(nav.get())->whole());
        QVERIFY(shown<LinkGrid>(nav.get(), "linkGrid"));
        auto* picture = nav->findChild<PmImage*>(QStringLiteral("heroPicture"));
        QCOMPARE(picture->path(), QStringLiteral("/img/town_hero.jpg"));
        QVERIFY(picture->isVisibleTo(nav.get()));
        // A new plan later is no second first paint.
        serve(Json{{"steps", Json::array()}});
        QTest::qWait(100);
        QCOMPARE(painted.count(), 1);
    }

    // A recorded note whose length the player learns only once it plays (Ogg): the words
    // still light up with the player's position, and the card comes back at the end.
    void voiceNoteFromARecordingWithLateLength() {
        serve(Json{{"note", Json{{"from", "Madame Roux"}, {"text", "Le pain est chaud."}, {"audio", "/audio/note_roux.ogg"}}}});
        auto* players = new FakePlayers;
        players->durationMs = 0;
        services::registry()->add(QString::fromLatin1(platform::kPlayer), players);
        auto nav = screen();
        HomeScreen* h = home(nav.get());
        shown<PmCard>(nav.get(), "noteCard")->tap();
        QVERIFY(QTest::qWaitFor([&] { return !players->made.isEmpty() && players->made.last() && players->made.last()->isPlaying(); }, 3000));
        FakePlayer* p = players->made.last();
        p->moveTo(200);
        QCOMPARE(h->progress(), 0.0);
        p->learnDuration(4000);
        p->moveTo(1000);
        QCOMPARE(h->progress(), 0.25);
        p->moveTo(3000);
        QCOMPARE(h->progress(), 0.75);
        QVERIFY(h->isPlaying());
        p->complete();
        QVERIFY(QTest::qWaitFor([&] { return !h->isPlaying(); }, 3000));
        QCOMPARE(h->progress(), 1.0);
        QCOMPARE(shownText(nav.get(), "noteInvite"), QStringLiteral("Tap to listen. Can you catch what Madame Roux says?"));
        QVERIFY(speech_->spoken.isEmpty());
    }

    // Space on the focused voice note plays it in place: the card keeps the focus while it
    // plays, when it ends and when it is hushed, and nothing of the page goes or scrolls.
    void voiceNoteKeepsThePlaceWhilePlaying() {
        Json steps = Json::array();
        for (int i = 0; i < 6; ++i) steps.push_back(Json{{"id", "s" + std::to_string(i)}, {"title", "Étape " + std::to_string(i)}, {"minutes", 5}});
        serve(Json{{"steps", steps}, {"note", Json{{"from", "Madame Roux"}, {"text", "Le pain est chaud."}}}});
        auto nav = screen();
        HomeScreen* h = home(nav.get());
        nav->resize(390, 560);
        auto* card = shown<PmCard>(nav.get(), "noteCard");
        auto* scroll = shown<QScrollArea>(nav.get(), "homeScroll");
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->ensureWidgetVisible(card);
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        QVERIFY(keeps::focus(card));
        const QString played = QStringLiteral("playing");
        auto r = keeps::watch(
            nav.get(), [&] { QTest::keyClick(card, Qt::Key_Space); }, [&] { return h->isPlaying(); });
        QVERIFY2(r.kept(), qPrintable(played + ": " + r.describe()));
        QVERIFY(shown<Karaoke>(nav.get(), "noteKaraoke"));
        r = keeps::watch(
            nav.get(), [&] { speech_->finish(); }, [&] { return !h->isPlaying(); });
        QVERIFY2(r.kept(), qPrintable("ended: " + r.describe()));
        QVERIFY(shown(nav.get(), "noteInvite"));
        QTest::keyClick(card, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return h->isPlaying(); }, 3000));
        r = keeps::watch(nav.get(), [&] { h->hush(); });
        QVERIFY2(r.kept(), qPrintable("hushed: " + r.describe()));
        QVERIFY(!h->isPlaying());
    }

    // A refresh after an area closed, with a longer streak and a step done: the streak and
    // the plan's ticks move, nothing else; the focused step keeps the focus and the page its scroll.
    void refreshMovesOnlyTheStreakAndTheTicks() {
        Json steps = Json::array();
        for (int i = 0; i < 6; ++i) steps.push_back(Json{{"id", "s" + std::to_string(i)}, {"title", "Étape " + std::to_string(i)}, {"minutes", 5}, {"kind", "lesson"}});
        Json day{{"steps", steps}, {"readiness", Json{{"percent", 40}}}, {"note", Json{{"text", "Bonjour."}}}};
        serve(day);
        auto nav = screen();
        auto* scroll = shown<QScrollArea>(nav.get(), "homeScroll");
        auto rows = allShown<Pressable>(nav.get(), "step");
        QCOMPARE(rows.size(), 6);
        scroll->ensureWidgetVisible(rows[3]);
        QVERIFY(keeps::focus(rows[3]));
        QCOMPARE(shown<PmChip>(nav.get(), "homeStreak")->text(), QStringLiteral("🔥 4"));
        QCOMPARE(allShown(nav.get(), "stepDone").size(), 0);
        day["steps"][0]["done"] = true;
        day["steps"][1]["done"] = true;
        const auto r = keeps::watch(nav.get(), [&] { serve(day, Json{{"name", "Léa"}, {"streak", 5}}); });
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QCOMPARE(r.created, 0);
        QCOMPARE(shown<PmChip>(nav.get(), "homeStreak")->text(), QStringLiteral("🔥 5"));
        QCOMPARE(allShown(nav.get(), "stepDone").size(), 2);
        QCOMPARE(allShown(nav.get(), "stepGo").size(), 1);
        QCOMPARE(shownText(nav.get(), "planCount"), QStringLiteral("2 of 6 done"));
        QCOMPARE(allShown<Pressable>(nav.get(), "step"), rows);
    }

    // A plan whose steps came, went and moved: the rows of the steps that stayed are the same
    // widgets, in the new order; the focused row that went hands the focus to the row that
    // takes its place, and nothing else on the page is rebuilt.
    void planRowsKeptByStep() {
        auto stepsOf = [](const std::vector<int>& ids) {
            Json steps = Json::array();
            for (int i : ids) steps.push_back(Json{{"id", "s" + std::to_string(i)}, {"title", "Étape " + std::to_string(i)}, {"minutes", 5}, {"kind", "lesson"}});
            return steps;
        };
        Json day{{"steps", stepsOf({0, 1, 2, 3, 4, 5})}, {"readiness", Json{{"percent", 40}}}, {"note", Json{{"text", "Bonjour."}}}};
        serve(day);
        auto nav = screen();
        auto byTitle = [&] {
            std::map<QString, QPointer<Pressable>> rows;
            for (Pressable* row : allShown<Pressable>(nav.get(), "step")) rows[row->accessibleName()] = row;
            return rows;
        };
        auto order = [&] {
            auto rows = allShown<Pressable>(nav.get(), "step");
            std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
            QStringList titles;
            for (Pressable* row : rows) titles << row->accessibleName().section(QLatin1Char(' '), 1);
            return titles;
        };
        const auto before = byTitle();
        QCOMPARE(int(before.size()), 6);
        QPointer<Pressable> gone = before.at(QStringLiteral("Étape 3"));
        shown<QScrollArea>(nav.get(), "homeScroll")->ensureWidgetVisible(gone);
        QVERIFY(keeps::focus(gone));
        day["steps"] = stepsOf({9, 0, 1, 2, 5, 4});
        // The row that went (its insides with it) may go; each row that stayed is checked below.
        const auto r = keeps::watch(
            nav.get(), [&] { serve(day); }, [&] { return !gone; }, {.mayGo = {"step", "pmFocusRing"}, .checkFocus = false});
        QVERIFY2(r.kept(), qPrintable(r.describe()));
        QTRY_COMPARE(order(), (QStringList{"9", "0", "1", "2", "5", "4"}));
        const auto after = byTitle();
        for (int i : {0, 1, 2, 4, 5}) {
            const QString t = QStringLiteral("Étape %1").arg(i);
            QVERIFY2(before.at(t) && after.at(t) == before.at(t), qPrintable(t));
        }
        QCOMPARE(nav->window()->focusWidget(), after.at(QStringLiteral("Étape 4")).data());
        QCOMPARE(shownText(nav.get(), "planCount"), QStringLiteral("0 of 6 done"));
        // The first row now is the new step's, and the Go is on it.
        auto* go = shown(nav.get(), "stepGo");
        QVERIFY(go && after.at(QStringLiteral("Étape 9"))->isAncestorOf(go));
    }

    void noteWithoutFromNamesTheNeighbour() {
        serve(Json{{"note", Json{{"text", "Salut !"}}}});
        auto nav = screen();
        QCOMPARE(shownText(nav.get(), "noteInvite"), QStringLiteral("Tap to listen. Can you catch what your neighbour says?"));
    }

    // Opening a step hushes the note first; a kind that is none of the five opens nothing.
    void openingSteps_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("depth");
        QTest::newRow("lesson") << "lesson" << 2;
        QTest::newRow("game") << "game" << 2;
        QTest::newRow("review") << "review" << 2;
        QTest::newRow("unknown") << "picnic" << 1;
        QTest::newRow("none") << "" << 1;
    }
    void openingSteps() {
        QFETCH(QString, kind);
        QFETCH(int, depth);
        Json step{{"title", "Step"}, {"ref", "a1-cafe"}};
        if (!kind.isEmpty()) step["kind"] = kind.toStdString();
        serve(Json{{"steps", Json::array({step})}, {"note", Json{{"text", "Bonjour."}}}});
        auto nav = screen();
        HomeScreen* h = home(nav.get());
        shown<PmCard>(nav.get(), "noteCard")->tap();
        QVERIFY(QTest::qWaitFor([&] { return h->isPlaying(); }, 3000));
        const int stops = speech_->stops;
        shown<Pressable>(nav.get(), "step")->tap();
        QVERIFY(speech_->stops > stops);
        QVERIFY(!h->isPlaying());
        QCOMPARE(h->progress(), 1.0);
        QVERIFY(shown(nav.get(), "noteInvite"));
        QVERIFY(QTest::qWaitFor([&] { return nav->depth() == depth; }, 3000));
        QTest::qWait(50);
        QCOMPARE(nav->depth(), depth);
        // The note's late end no longer touches the screen.
        speech_->finish();
        QTest::qWait(50);
        QVERIFY(!h->isPlaying());
    }

    void linkGridBelow1150_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("grid");
        QTest::newRow("1149") << 1149 << true;
        QTest::newRow("1150") << 1150 << false;
    }
    void linkGridBelow1150() {
        QFETCH(int, width);
        QFETCH(bool, grid);
        serve(Json{{"steps", Json::array()}});
        auto nav = screen(width);
        QTRY_VERIFY(home(nav.get())->whole());  // the grid is built after the first screenful
        QCOMPARE(shown(nav.get(), "moreToExplore") != nullptr, grid);
        QList<LinkGrid*> grids;
        for (auto* g : nav->findChildren<LinkGrid*>())
            if (g->isVisibleTo(nav.get())) grids << g;
        QCOMPARE(grids.size(), grid ? 1 : 0);
        if (grid) {
            QCOMPARE(grids[0]->shown().size(), size_t(10));
            for (const PmLink* l : grids[0]->shown()) QVERIFY(l->id != QLatin1String("settings"));
        }
        // Crossing the width later adds or removes the section.
        nav->resize(grid ? 1150 : 1149, 900);
        QVERIFY(QTest::qWaitFor([&] { return (shown(nav.get(), "moreToExplore") != nullptr) == !grid; }, 2000));
    }

    // No Today data yet: the error card, and "Try again" shows the spinner at once.
    void errorCardAndTryAgain() {
        Api::I().setBase(QStringLiteral("http://127.0.0.1:1"));
        try {
            harness::run(App::I().signOut());  // forgets the Today data; the new start fails
        } catch (...) {}
        QVERIFY(!App::I().home());
        auto nav = std::make_unique<Navigator>(new HomeScreen);
        nav->resize(390, 900);
        nav->show();
        QVERIFY(shown(nav.get(), "homeLoading"));
        QVERIFY(QTest::qWaitFor([&] { return shown(nav.get(), "homeError") != nullptr; }, 10000));
        QCOMPARE(shown<PmProblem>(nav.get(), {})->message(), kUnreachableText);
        // A new account, still without Today data: the retry fetches it.
        Api::I().setBase(server_.origin());
        harness::run(App::I().start());
        QVERIFY(shown(nav.get(), "homeError"));
        auto* retry = shown<PmProblem>(nav.get(), {})->findChild<Pressable*>();
        QVERIFY(retry);
        retry->tap();
        QVERIFY(QTest::qWaitFor([&] { return shown(nav.get(), "planCard") != nullptr; }, 5000));
        QVERIFY(!home(nav.get())->error());
    }

    // A first load that fails shows its sentence on the error card: the server's own, or
    // the day's for a reply that is not Today data. Neither reaches the escape handler.
    void failedFirstLoadShowsItsSentence_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("server error") << 503 << R"({"message": "Resting."})"
                                      << "Resting.";
        QTest::newRow("a list") << 200 << "[1, 2]"
                                << "We could not load your day. Try again.";
        QTest::newRow("a number") << 200 << "7"
                                  << "We could not load your day. Try again.";
    }
    void failedFirstLoadShowsItsSentence() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, sentence);
        harness::run(App::I().signOut());  // a new account without Today data
        QVERIFY(!App::I().home());
        Json f = Json::object();
        f["status"] = status;
        f["body"] = body.toStdString();
        f["times"] = -1;
        server_.clearFaults();
        server_.fault(QStringLiteral("/api/home"), f);
        const int escapes = harness::escapes();
        auto nav = std::make_unique<Navigator>(new HomeScreen);
        nav->resize(390, 900);
        nav->show();
        QVERIFY(QTest::qWaitFor([&] { return shown(nav.get(), "homeError") != nullptr; }, 5000));
        QCOMPARE(shown<PmProblem>(nav.get(), {})->message(), sentence);
        QCOMPARE(*home(nav.get())->error(), sentence);
        QVERIFY(!shown(nav.get(), "homeLoading"));
        QCOMPARE(harness::escapes(), escapes);
        server_.clearFaults();
    }

    void failedLoadKeepsEarlierCards() {
        serve(Json{{"steps", Json::array({Json{{"title", "Au café"}}})}});
        server_.clearFaults();
        Json f = Json::object();
        f["status"] = 503;
        f["body"] = R"({"message": "Resting."})";
        f["times"] = -1;
        server_.fault(QStringLiteral("/api/home"), f);
        auto nav = std::make_unique<Navigator>(new HomeScreen);
        nav->resize(390, 900);
        nav->show();
        QVERIFY(QTest::qWaitFor([&] { return home(nav.get())->error().has_value(); }, 5000));
        QCOMPARE(*home(nav.get())->error(), QStringLiteral("Resting."));
        QVERIFY(shown(nav.get(), "planCard"));
        QVERIFY(!shown(nav.get(), "homeError"));
    }

    // Answers that arrive after the screen closed change nothing and raise nothing.
    void replyAfterTheScreenClosed_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("success") << 200;
        QTest::newRow("failure") << 500;
    }
    void replyAfterTheScreenClosed() {
        QFETCH(int, status);
        serve(Json{{"steps", Json::array()}, {"note", Json{{"text", "Bonjour."}}}});
        Json f = Json::object();
        f["status"] = status;
        f["body"] = status == 200 ? App::I().home()->dump() : std::string(R"({"message": "Late."})");
        f["delay_ms"] = 300;
        server_.clearFaults();
        server_.clearLog();
        server_.fault(QStringLiteral("/api/home"), f);
        QPointer<HomeScreen> h = new HomeScreen;
        h->resize(390, 900);
        h->show();
        shown<PmCard>(h, "noteCard")->tap();
        QVERIFY(QTest::qWaitFor([&] { return speech_->spoken.size() == 1; }, 3000));
        delete h.data();
        speech_->finish();  // the playback ends after the screen went
        QTest::qWait(600);
        QCOMPARE(server_.requests("/api/home", "GET").size(), size_t(1));
    }
};

PM_TEST_MAIN(TestHome)
#include "tst_home.moc"
