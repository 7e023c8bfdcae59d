// The gender sprint through its widgets, its clock driven by the test: articles,
// scoring, answers ignored while one is shown, the arrow keys (a held key answers once),
// the clock's display and its end on a monotonic clock.

#include "app/screens/games/gender/gender.h"
#include "app/screens/games/play_timer.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/kit/button.h"
#include "tests/games/game_driver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

using namespace kit;

using namespace gametest;

namespace {

Json noun(const std::string& fr, const std::string& gender, const std::string& en = "gloss") {
    Json n = Json::object();
    n["fr"] = fr;
    n["en"] = en;
    n["gender"] = gender;
    return n;
}

std::vector<Json> threeNouns() { return {noun("maison", "f", "house"), noun("été", "m", "summer"), noun("livre", "m", "book")}; }

}  // namespace

class TestGender : public QObject {
    Q_OBJECT
    TestServer server_;
    Fakes fakes_;
    std::unique_ptr<Navigator> nav_;
    QPointer<GenderPlay> play_;
    qint64 now_ = 1'000'000;

    GenderPlay* open(std::vector<Json> nouns) {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        play_ = new GenderPlay(std::move(nouns), [] {});
        play_->setClock([this] { return now_; });
        l->addWidget(play_);
        nav_ = show(page);
        return play_;
    }
    void startPlay() {
        QVERIFY(tap(play_, "start"));
        QCOMPARE(play_->phase(), GenderPlay::Phase::play);
    }
    void advance(qint64 ms) {
        now_ += ms;
        play_->tick();
    }
    // Answers and lets the pause after the answer end.
    void answerAndGoOn(const QString& side) {
        play_->answer(side);
        play_->nextTimer()->fire();
    }
    void key(int k, bool autoRepeat = false, QEvent::Type type = QEvent::KeyPress) {
        QKeyEvent e(type, k, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(play_, &e);
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { fakes_ = startSession(server_); }
    void cleanup() { nav_.reset(); }

    void articles_data() {
        QTest::addColumn<QString>("fr");
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QString>("article");
        QTest::newRow("été") << "été"
                             << "m"
                             << "un ";
        QTest::newRow("Hôpital, capital H") << "Hôpital"
                                            << "m"
                                            << "un ";
        QTest::newRow("maison") << "maison"
                                << "f"
                                << "la ";
        QTest::newRow("école") << "école"
                               << "f"
                               << "une ";
        QTest::newRow("yaourt: y is no vowel here") << "yaourt"
                                                    << "m"
                                                    << "le ";
        QTest::newRow("heure") << "heure"
                               << "f"
                               << "une ";
        QTest::newRow("Œuf") << "Œuf"
                             << "m"
                             << "un ";
        QTest::newRow("ù first") << "ùx"
                                 << "m"
                                 << "le ";
        QTest::newRow("gender neither m nor f") << "table"
                                                << "F"
                                                << "la ";
        QTest::newRow("no gender, vowel") << "idée"
                                          << ""
                                          << "une ";
    }
    void articles() {
        QFETCH(QString, fr);
        QFETCH(QString, gender);
        QFETCH(QString, article);
        QCOMPARE(GenderPlay::article(noun(fr.toStdString(), gender.toStdString())), article);
    }

    // A wrong answer shows the article in green before the noun and its gender.
    void wrongAnswerShowsArticle_data() {
        QTest::addColumn<QString>("fr");
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QString>("shownWord");
        QTest::addColumn<QString>("line");
        QTest::newRow("été") << "été"
                             << "m"
                             << "un été"
                             << "It is masculine";
        QTest::newRow("maison") << "maison"
                                << "f"
                                << "la maison"
                                << "It is feminine";
        QTest::newRow("Hôpital") << "Hôpital"
                                 << "m"
                                 << "un Hôpital"
                                 << "It is masculine";
    }
    void wrongAnswerShowsArticle() {
        QFETCH(QString, fr);
        QFETCH(QString, gender);
        QFETCH(QString, shownWord);
        QFETCH(QString, line);
        open({noun(fr.toStdString(), gender.toStdString())});
        startPlay();
        QCOMPARE(play_->cardText(), fr);
        play_->answer(gender == "m" ? "f" : "m");
        QCOMPARE(play_->cardText(), shownWord);
        QCOMPARE(play_->lineText(), line);
        QCOMPARE(play_->nextTimer()->interval(), GenderPlay::kWrongMs);
    }

    // 12 right of 15: 80 posted, the emoji always ⚡, the rows; the words come round again.
    void twelveOfFifteen() {
        open(threeNouns());
        startPlay();
        const QStringList genders = {"f", "m", "m"};
        for (int i = 0; i < 15; ++i) {
            QCOMPARE(play_->index(), i);
            QCOMPARE(play_->cardText(), QStringList({"maison", "été", "livre"})[i % 3]);
            const QString right = genders[i % 3];
            answerAndGoOn(i < 3 ? (right == "m" ? "f" : "m") : right);
            advance(1000);
        }
        QCOMPARE(play_->right(), 12);
        QCOMPARE(play_->best(), 12);
        advance(45'000);
        QCOMPARE(play_->phase(), GenderPlay::Phase::over);
        QVERIFY(!play_->tickTimer()->isActive());
        QVERIFY(QTest::qWaitFor([&] { return posted(server_, "gender").size() == 1; }, 5000));
        QCOMPARE(posted(server_, "gender").front(), qint64(80));
        QCOMPARE(resultEmoji(play_), QStringLiteral("⚡"));
        QCOMPARE(rowValue(play_, QStringLiteral("✅  Right")), QStringLiteral("12 of 15"));
        QCOMPARE(rowValue(play_, QStringLiteral("🔥  Best streak")), QStringLiteral("12"));
    }

    void noAnswerPostsZero() {
        open(threeNouns());
        startPlay();
        advance(45'000);
        QCOMPARE(play_->phase(), GenderPlay::Phase::over);
        QVERIFY(QTest::qWaitFor([&] { return posted(server_, "gender").size() == 1; }, 5000));
        QCOMPARE(posted(server_, "gender").front(), qint64(0));
        QCOMPARE(rowValue(play_, QStringLiteral("✅  Right")), QStringLiteral("0 of 0"));
        QCOMPARE(rowValue(play_, QStringLiteral("🔥  Best streak")), QStringLiteral("0"));
        QCOMPARE(resultEmoji(play_), QStringLiteral("⚡"));
    }

    // Answers while one is shown, before Start and after the end are ignored.
    void answersOnlyWhilePlaying() {
        open(threeNouns());
        play_->answer("f");
        key(Qt::Key_Left);
        QCOMPARE(play_->played(), 0);
        startPlay();
        QVERIFY(tap(play_, "feminine"));
        QVERIFY(tap(play_, "feminine"));  // within the 260 ms
        QCOMPARE(play_->played(), 1);
        QCOMPARE(play_->nextTimer()->interval(), GenderPlay::kRightMs);
        QVERIFY(shown(play_, "feminine")->property("veiled").toBool());
        play_->nextTimer()->fire();
        QCOMPARE(play_->index(), 1);
        QVERIFY(!shown(play_, "feminine")->property("veiled").toBool());
        play_->answer("m");
        advance(45'000);  // the end cancels the pending next word
        QVERIFY(!play_->nextTimer()->pending());
        play_->answer("m");
        QCOMPARE(play_->played(), 2);
    }

    void arrowKeys() {
        open(threeNouns());
        startPlay();
        key(Qt::Key_Right);  // maison: feminine
        QCOMPARE(play_->right(), 1);
        key(Qt::Key_Right, true);  // held down: repeats are not answers
        play_->nextTimer()->fire();
        key(Qt::Key_Right, true);
        key(Qt::Key_Right, false, QEvent::KeyRelease);
        QCOMPARE(play_->played(), 1);
        key(Qt::Key_Left);  // été: masculine
        QCOMPARE(play_->right(), 2);
        // Other keys are passed on, arrows reported as handled.
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QCoreApplication::sendEvent(play_, &other);
        QVERIFY(!other.isAccepted());
        QKeyEvent arrow(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(play_, &arrow);
        QVERIFY(arrow.isAccepted());
    }

    // The keyboard alone, in the phone layout: "Start" has the focus and Return starts; the
    // named play area has it while the sprint runs and the arrows answer; on the result the
    // first button has it. No stop on the way is nameless, and none is the page's back.
    void keyboardAlone() {
        open(threeNouns());
        QApplication::setActiveWindow(nav_.get());
        QVERIFY(QTest::qWaitForWindowActive(nav_.get()));
        auto focusIs = [](const char* name) { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String(name); };
        QVERIFY(QTest::qWaitFor([&] { return focusIs("start"); }, 2000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(play_->phase(), GenderPlay::Phase::play);
        QVERIFY(play_->hasFocus());
        QVERIFY(!play_->accessibleName().isEmpty());
        for (const auto& [k, right] : {std::pair{Qt::Key_Right, 1}, std::pair{Qt::Key_Left, 2}, std::pair{Qt::Key_Right, 2}}) {
            QTest::keyClick(play_, k);
            QCOMPARE(play_->right(), right);
            play_->nextTimer()->fire();
        }
        QCOMPARE(play_->played(), 3);
        advance(GenderPlay::kSeconds * 1000);
        QCOMPARE(play_->phase(), GenderPlay::Phase::over);
        QVERIFY(focusIs("playAgain"));
        QVERIFY(pmFocusRing(QApplication::focusWidget()));
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* f = QApplication::focusWidget();
            QVERIFY(f && f != play_.data());
            QVERIFY2(!f->accessibleName().isEmpty(), qPrintable(f->objectName() + QLatin1Char(' ') + QString::fromLatin1(f->metaObject()->className())));
        }
    }

    // Played with the pointer: "Start" and the answer buttons tapped. The result's first
    // button takes the keyboard's place, without the ring a keyboard player sees there.
    void pointerPlayLeavesNoRing() {
        open(threeNouns());
        QApplication::setActiveWindow(nav_.get());
        QVERIFY(QTest::qWaitForWindowActive(nav_.get()));
        QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String("start"); }, 2000));
        QVERIFY(!pmFocusRing(QApplication::focusWidget()));
        startPlay();
        for (const char* side : {"feminine", "masculine"}) {
            QVERIFY(tap(play_, QString::fromLatin1(side)));
            play_->nextTimer()->fire();
        }
        QCOMPARE(play_->played(), 2);
        advance(GenderPlay::kSeconds * 1000);
        QCOMPARE(play_->phase(), GenderPlay::Phase::over);
        QWidget* f = QApplication::focusWidget();
        QVERIFY(f);
        QCOMPARE(f->objectName(), QStringLiteral("playAgain"));
        QVERIFY(!pmFocusRing(f));
    }

    // A key held down, as platforms deliver it through the window: repeats flagged as such,
    // repeats as release-and-press pairs of one moment with no flag, or presses without
    // releases. It answers once; the next press after letting go answers again.
    void heldKeyAnswersOnce_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("flagged repeats") << "flagged";
        QTest::newRow("unflagged pairs") << "pairs";
        QTest::newRow("presses without releases") << "presses";
    }
    void heldKeyAnswersOnce() {
        QFETCH(QString, kind);
        open(threeNouns());
        startPlay();
        nav_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(nav_.get()));
        play_->setFocus();
        QTRY_VERIFY(play_->hasFocus());
        QWindow* window = nav_->windowHandle();
        // Through the window system, stamped with the time each event happens.
        auto send = [&](QEvent::Type type, bool repeat) { qt_handleKeyEvent(window, type, Qt::Key_Right, Qt::NoModifier, QString(), repeat); };
        send(QEvent::KeyPress, false);  // maison: feminine
        QCOMPARE(play_->played(), 1);
        for (int i = 0; i < 8; ++i) {
            // The next word is up: a repeat taken as an answer would count.
            play_->nextTimer()->fire();
            QTest::qWait(33);  // the platform's repeat rate
            if (kind == QLatin1String("flagged")) {
                send(QEvent::KeyRelease, true);
                send(QEvent::KeyPress, true);
            } else if (kind == QLatin1String("pairs")) {
                send(QEvent::KeyRelease, false);
                send(QEvent::KeyPress, false);
            } else {
                send(QEvent::KeyPress, false);
            }
        }
        QCOMPARE(play_->played(), 1);
        QTest::qWait(40);
        send(QEvent::KeyRelease, false);
        QTest::qWait(150);
        send(QEvent::KeyPress, false);  // été is masculine: a wrong answer, but an answer
        QCOMPARE(play_->played(), 2);
        QCOMPARE(play_->right(), 1);
    }

    void counterLine() {
        open(threeNouns());
        startPlay();
        QCOMPARE(textOf(play_, "playedText"), QStringLiteral("0 played"));
        answerAndGoOn("f");
        QCOMPARE(textOf(play_, "playedText"), QStringLiteral("1 played"));
        answerAndGoOn("m");
        QVERIFY(!shown(play_, "playedText"));
        QCOMPARE(chipText(play_, "streakChip"), QStringLiteral("🔥 2 in a row"));
        answerAndGoOn("f");  // livre is masculine
        QVERIFY(!shown(play_, "streakChip"));
        QCOMPARE(textOf(play_, "playedText"), QStringLiteral("3 played"));
        QCOMPARE(chipText(play_, "rightChip"), QStringLiteral("✅ 2"));
    }

    // Seconds rounded up; the sprint measured on the monotonic clock given.
    void clockDisplay() {
        QCOMPARE(GenderPlay::shownSeconds(45), 45);
        QCOMPARE(GenderPlay::shownSeconds(44.9), 45);
        QCOMPARE(GenderPlay::shownSeconds(0.05), 1);
        QCOMPARE(GenderPlay::shownSeconds(0), 0);
        open(threeNouns());
        startPlay();
        QCOMPARE(textOf(play_, "seconds"), QStringLiteral("45"));
        QVERIFY(play_->tickTimer()->isActive());
        QCOMPARE(play_->tickTimer()->interval(), 100);
        // The figures keep their place as the count goes down: the box and the bar beside it
        // keep their widths.
        auto* seconds = play_->findChild<QWidget*>(QStringLiteral("seconds"));
        auto* bar = play_->findChild<QWidget*>(QStringLiteral("clockBar"));
        QApplication::processEvents();
        const QRect secondsAt = seconds->geometry(), barAt = bar->geometry();
        advance(35'100);
        QCOMPARE(textOf(play_, "seconds"), QStringLiteral("10"));
        advance(9'850);
        QCOMPARE(textOf(play_, "seconds"), QStringLiteral("1"));
        QApplication::processEvents();
        QCOMPARE(seconds->geometry(), secondsAt);
        QCOMPARE(bar->geometry(), barAt);
        QCOMPARE(play_->phase(), GenderPlay::Phase::play);
        advance(50);
        QCOMPARE(play_->phase(), GenderPlay::Phase::over);
    }

    void noNounsShowNote() {
        open({});
        auto* note = shown<GmNote>(play_);
        QVERIFY(note);
        QCOMPARE(note->text(), GenderPlay::kNoNouns);
        QVERIFY(!shown(play_, "start"));
        QTest::qWait(200);
        QVERIFY(posted(server_, "gender").empty());
    }
};

PM_TEST_MAIN(TestGender)
#include "tst_gender.moc"
