// Pictures of the pages a new learner meets first, with the checks that keep their look:
// quiz options, the lesson's done page, the dark result page, a toast in the page column and
// a page not open yet, phone and wide. With PM_SHOTS_DIR set, each is written there as a PNG:
//     PM_SHOTS_DIR=/tmp/shots build/tests/tst_activity_pictures

#include "app/base/api.h"
#include "app/session/state.h"
#include "app/ui/kit/effects.h"
#include "app/ui/kit/game.h"
#include "app/ui/kit/text.h"
#include "app/ui/kit/toast.h"
#include "app/ui/navigator.h"
#include "app/ui/theme.h"
#include "app/screens/activity/quiz.h"
#include "app/screens/activity/result.h"
#include "app/screens/frame/placeholders.h"
#include "app/screens/frame/shell.h"
#include "app/screens/lessons/lesson_parts.h"
#include "app/screens/today/home.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"
#include "tests/support/pictures.h"

#include <QTest>
#include <QVBoxLayout>

using namespace kit;

class TestActivityPictures : public QObject {
    Q_OBJECT
    TestServer server_;

    // Brightness of a dark page's background at a height, sampled at its left edge.
    static int lightAt(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)); }

    static void widths() {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 420;
        QTest::newRow("wide") << 1280;
    }
    static QString suffix() { return qstrcmp(QTest::currentDataTag(), "wide") == 0 ? QStringLiteral("_wide") : QString(); }

private slots:
    void initTestCase() {
        QVERIFY(server_.start());
        server_.startGuestSession();
        const Json account = server_.account(Json{{"name", "Léa"}, {"streak", 4}, {"onboarded", true}, {"target_nclc", 7}});
        harness::run(Api::I().setToken(str(field(account, "token"))));
        harness::run(App::I().refresh());
        HomeScreen::setNowForTests(QDateTime(QDate(2026, 10, 6), QTime(9, 30)));
    }

    // Each option: 14 px at the sides, 13 above and below a 26 px disc, and 10 px to the text.
    void quizOptions_data() { widths(); }
    void quizOptions() {
        QFETCH(int, width);
        GmScreen page;
        auto* quiz = new Quiz({.question = QStringLiteral("Which word means “bread”?"),
                               .options = {QStringLiteral("le pain"), QStringLiteral("la pomme"), QStringLiteral("le lait")},
                               .answer = 0,
                               .nextLabel = QStringLiteral("Next")});
        auto* holder = new QWidget;
        auto* col = new QVBoxLayout(holder);
        col->setContentsMargins(20, 20, 20, 20);
        col->addWidget(quiz);
        col->addStretch(1);
        page.column()->addWidget(holder, 1);
        page.resize(width, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(pictures::settle(&page, 400));
        auto* option = quiz->findChild<QWidget*>(QStringLiteral("quiz.option.0"));
        QVERIFY(option);
        QVERIFY2(qAbs(option->height() - 52) <= 2, qPrintable(QString::number(option->height())));
        auto* text = option->findChild<PmText*>();
        QVERIFY(text);
        QCOMPARE(text->geometry().left(), 14 + 26 + 10);
        pictures::snap(&page, QStringLiteral("quiz") + suffix());
    }

    // Night gradient from dusk at the top; confetti only inside the phone card.
    void lessonDonePage() {
        std::unique_ptr<QWidget> done(
            lessonparts::donePage({.title = QStringLiteral("At the café"), .speakScore = 86, .questions = 3, .correct = 2, .xp = 40, .hasNext = true}));
        done->resize(1100, 820);
        done->show();
        QVERIFY(QTest::qWaitForWindowExposed(done.get()));
        QVERIFY(pictures::settle(done.get(), 900));  // confetti mid-fall
        auto* confetti = done->findChild<Confetti*>();
        QVERIFY(confetti);
        auto* screen = qobject_cast<GmScreen*>(done.get());
        QVERIFY(screen);
        QCOMPARE(confetti->parentWidget(), screen->page());
        const QImage img = done->grab().toImage();
        const QPoint top = screen->page()->mapTo(done.get(), QPoint(4, 30));
        const QPoint bottom = screen->page()->mapTo(done.get(), QPoint(4, screen->page()->height() - 30));
        QVERIFY2(lightAt(img, top.x(), top.y()) > lightAt(img, bottom.x(), bottom.y()) + 8, "the page is one flat colour");
        pictures::snap(done.get(), QStringLiteral("lesson_done_wide"));
        done->resize(420, 860);
        QVERIFY(pictures::settle(done.get(), 200));
        pictures::snap(done.get(), QStringLiteral("lesson_done_phone"));
    }

    void darkResultPage_data() { widths(); }
    void darkResultPage() {
        QFETCH(int, width);
        GmScreen page(nullptr, {.dark = true});
        const QList<QWidget*> rows{new ResultRow(QStringLiteral("✅  Right answers"), {.value = QStringLiteral("8 of 10"), .dark = true})};
        page.column()->addWidget(new GameResult({.game = QStringLiteral("gender"), .score = 85, .dark = true, .xp = 20, .onAgain = [] {}, .rows = rows}), 1);
        page.resize(width, 860);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(pictures::settle(&page, 1500));
        const QImage img = page.grab().toImage();
        // Sampled on the page itself: in the wide layout it is a card on the sand.
        const QPoint top = page.page()->mapTo(&page, QPoint(4, 30));
        const QPoint bottom = page.page()->mapTo(&page, QPoint(4, page.page()->height() - 30));
        QVERIFY2(lightAt(img, top.x(), top.y()) > lightAt(img, bottom.x(), bottom.y()) + 8, "the page is one flat colour");
        pictures::snap(&page, QStringLiteral("result_dark") + suffix());
    }

    // A toast belongs to the page column: in the wide frame, clear of the sidebar.
    void toastInThePageColumn_data() { widths(); }
    void toastInThePageColumn() {
        QFETCH(int, width);
        Shell shell;
        shell.resize(width, 820);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        auto* page = new PlaceholderPage(QStringLiteral("Review"));
        auto opened = shell.navigator()->push(page);
        QVERIFY(QTest::qWaitFor([&] { return !shell.navigator()->isAnimating(); }, 15000));
        pmToast(page, QStringLiteral("Something went wrong. Please try again."), true);
        QVERIFY(pictures::settle(&shell, 300));
        Toast* toast = Toast::current(&shell);
        QVERIFY(toast);
        const QRect box(toast->mapTo(&shell, QPoint(0, 0)), toast->size());
        const QRect column(shell.navigator()->mapTo(&shell, QPoint(0, 0)), shell.navigator()->size());
        QVERIFY2(column.contains(box), "the toast covers the sidebar");
        QCOMPARE(page->findChild<QWidget*>(QStringLiteral("pageNote"))->property("text").toString(), QStringLiteral("This part of Parlemontier is not open yet."));
        QVERIFY(page->findChild<GmTopBar*>());
        pictures::snap(&shell, QStringLiteral("toast") + suffix());
        shell.navigator()->pop();
    }
};

PM_TEST_MAIN(TestActivityPictures)
#include "tst_activity_pictures.moc"
