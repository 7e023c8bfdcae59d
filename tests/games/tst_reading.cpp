// The noticeboard through its widgets: notices without answerable questions left out,
// the bar, chips and labels across notices, the button's label, scrolling back to the
// top on a new notice, scoring, and a double click on the quiz's button.

#include "app/screens/activity/quiz.h"
#include "app/screens/games/reading/reading.h"
#include "app/ui/kit/button.h"
#include "app/ui/kit/effect.h"
#include "app/ui/kit/label.h"
#include "tests/games/game_driver.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

using namespace kit;

using namespace gametest;

namespace {

Json noticeQuestion(int answer, int options = 3) {
    Json q = Json::object();
    q["q"] = "Où est la clé ?";
    Json o = Json::array();
    for (int i = 0; i < options; ++i) o.push_back("Option " + std::to_string(i));
    q["options"] = o;
    if (answer != -99) q["a"] = answer;
    return q;
}

Json notice(const std::string& title, Json questions) {
    Json n = Json::object();
    n["kind"] = "Sign";
    n["level"] = "A2";
    n["title"] = title;
    n["text"] = "Fermé le lundi.";
    n["questions"] = std::move(questions);
    return n;
}

// Two notices with 2 and 3 questions (right answers 0, 1 / 2, 0, 1), one with none
// between them, and questions that could never be answered (no options) left in.
std::vector<Json> fixture() {
    return {notice("first", Json::array({noticeQuestion(0), noticeQuestion(1), noticeQuestion(0, 0)})), notice("empty", Json::array()),
            notice("unanswerable", Json::array({noticeQuestion(0, 0)})), notice("second", Json::array({noticeQuestion(2), noticeQuestion(0), noticeQuestion(1)}))};
}

}  // namespace

class TestReading : public QObject {
    Q_OBJECT
    TestServer server_;
    Fakes fakes_;
    std::unique_ptr<Navigator> nav_;
    QPointer<ReadingPlay> play_;

    ReadingPlay* open(std::vector<Json> items, QSize size = {420, 600}) {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        play_ = new ReadingPlay(std::move(items), [] {});
        l->addWidget(play_);
        nav_ = show(page, size);
        return play_;
    }
    // Picks an option of the question on screen and moves on; the label its button showed
    // (a quiz shows its button once an option is picked).
    QString answer(int option) {
        Quiz* quiz = play_->quiz();
        if (!quiz || !tap(quiz, QStringLiteral("quiz.option.%1").arg(option))) return QStringLiteral("(no quiz)");
        // The quiz's own button, as the lessons' drivers press it.
        PmButton* next = nullptr;
        if (!QTest::qWaitFor([&] { return (next = quiz->findChild<PmButton*>(QStringLiteral("quiz.next"))) != nullptr; }, 2000)) return QStringLiteral("(none)");
        const QString label = next->label();
        next->tap();
        return label;
    }
    QString nextLabel() {
        Quiz* quiz = play_->quiz();
        auto* b = quiz ? quiz->findChild<PmButton*>(QStringLiteral("quiz.next")) : nullptr;
        return b ? b->label() : QStringLiteral("(none)");
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init() { fakes_ = startSession(server_); }
    void cleanup() { nav_.reset(); }

    void fixtureThroughToTheScore_data() {
        QTest::addColumn<QList<int>>("picks");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("emoji");
        QTest::newRow("all right") << QList<int>{0, 1, 2, 0, 1} << 100 << "📌";
        QTest::newRow("three of five") << QList<int>{0, 0, 2, 1, 1} << 60 << "👏";
    }
    void fixtureThroughToTheScore() {
        QFETCH(QList<int>, picks);
        QFETCH(int, score);
        QFETCH(QString, emoji);
        open(fixture());
        QCOMPARE(int(play_->items().size()), 2);
        QCOMPARE(play_->total(), 5);
        QCOMPARE(play_->dots()->count(), 5);
        const QStringList labels = {"Next question", "Next notice", "Next question", "Next question", "See my score"};
        const QStringList chips = {"Notice 1 of 2", "Notice 1 of 2", "Notice 2 of 2", "Notice 2 of 2", "Notice 2 of 2"};
        const QStringList questions = {"Question 1 of 2", "Question 2 of 2", "Question 1 of 3", "Question 2 of 3", "Question 3 of 3"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(chipText(play_, "noticeChip"), chips[i]);
            QCOMPARE(shown<PmLabel>(play_, "questionLabel")->text(), questions[i].toUpper());
            QCOMPARE(play_->done(), i);  // the first question of the second notice shows 2 done
            QCOMPARE(answer(picks[i]), labels[i]);
        }
        QVERIFY(play_->isOver());
        QVERIFY(QTest::qWaitFor([&] { return posted(server_, "reading").size() == 1; }, 5000));
        QCOMPARE(posted(server_, "reading").front(), qint64(score));
        QCOMPARE(rowValue(play_, QStringLiteral("✅  Right answers")), QStringLiteral("%1 of 5").arg(score / 20));
        QCOMPARE(resultEmoji(play_), emoji);
    }

    // A notice drops in and swings about the top centre of its card, where the pin holds
    // it: that point never moves sideways while the notice turns; the pin sits on it.
    void noticeSwingsAboutItsPin() {
        open(fixture());
        QWidget* notice = play_->findChild<QWidget*>(QStringLiteral("notice"));
        QVERIFY(notice);
        QWidget* pin = notice->findChild<QWidget*>(QStringLiteral("pin"));
        QVERIFY(pin);
        bool turned = false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 700) {
            auto* e = PmEffect::of(notice);
            const QRectF box(notice->rect());
            const int top = notice->layout()->contentsMargins().top();
            const QPointF pivot(box.width() / 2, top);
            const QPointF at = e->transformFor(box).map(pivot);
            QVERIFY2(std::abs(at.x() - pivot.x()) < 0.5, qPrintable(QString::number(at.x() - pivot.x())));
            if (std::abs(e->rotation()) > 0.005) turned = true;
            QVERIFY(std::abs(QRectF(pin->geometry()).center().x() - pivot.x()) <= 0.5);
            QVERIFY(std::abs(QRectF(pin->geometry()).center().y() - top) <= 1);
            QTest::qWait(10);
        }
        QVERIFY(turned);
        // It comes to rest upright (later on a busy machine, whose frames come late).
        QVERIFY(QTest::qWaitFor([&] { return std::abs(PmEffect::of(notice)->rotation()) < 1e-9; }, 5000));
    }

    // Only a new notice brings the list back to its top.
    void scrollsToTopOnANewNoticeOnly() {
        open(fixture(), {420, 320});
        QScrollBar* bar = play_->scrollArea()->verticalScrollBar();
        QVERIFY(QTest::qWaitFor([&] { return bar->maximum() > 0; }, 2000));
        bar->setValue(bar->maximum());
        answer(0);  // the next question of the same notice
        QVERIFY(bar->value() > 0);
        answer(1);  // a new notice
        QCOMPARE(bar->value(), 0);
    }

    // The quiz's button answers every tap; only the first counts.
    void doubleClickCountsOnce() {
        open(fixture());
        Quiz* quiz = play_->quiz();
        QVERIFY(tap(quiz, "quiz.option.0"));
        auto* next = quiz->findChild<PmButton*>(QStringLiteral("quiz.next"));
        next->tap();
        next->tap();
        QCOMPARE(play_->right(), 1);
        QCOMPARE(play_->question(), 1);
        QCOMPARE(play_->at(), 0);
    }

    void streakChip() {
        open(fixture());
        answer(0);
        QVERIFY(!shown(play_, "streakChip"));
        answer(1);
        QCOMPARE(chipText(play_, "streakChip"), QStringLiteral("🔥 2 in a row"));
        answer(0);  // wrong
        QVERIFY(!shown(play_, "streakChip"));
        QCOMPARE(chipText(play_, "rightChip"), QStringLiteral("✓ 2"));
    }

    // A missing "a" has no right option: every pick is wrong.
    void missingAnswerIsAlwaysWrong() {
        open({notice("one", Json::array({noticeQuestion(-99)}))});
        answer(0);
        QVERIFY(QTest::qWaitFor([&] { return posted(server_, "reading").size() == 1; }, 5000));
        QCOMPARE(posted(server_, "reading").front(), qint64(0));
    }

    void nothingToReadShowsNote_data() {
        QTest::addColumn<bool>("none");
        QTest::newRow("no notices") << true;
        QTest::newRow("no answerable questions") << false;
    }
    void nothingToReadShowsNote() {
        QFETCH(bool, none);
        open(none ? std::vector<Json>{} : std::vector<Json>{notice("x", Json::array({noticeQuestion(0, 0)})), notice("y", Json::array())});
        auto* note = shown<GmNote>(play_);
        QVERIFY(note);
        QCOMPARE(note->text(), ReadingPlay::kEmpty);
        QTest::qWait(200);
        QVERIFY(posted(server_, "reading").empty());
    }
};

PM_TEST_MAIN(TestReading)
#include "tst_reading.moc"
