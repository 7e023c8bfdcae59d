// pm-shots <outdir>: pictures of whole screens, drawn offscreen against the stand-in server:
// the Today tab in the phone and the wide layout, and the result page at each score band.

#include "app/base/api.h"
#include "app/ui/kit/game.h"
#include "app/session/state.h"
#include "app/ui/theme.h"
#include "app/screens/activity/result.h"
#include "app/screens/today/home.h"
#include "app/screens/frame/shell.h"
#include "tests/support/devserver.h"
#include "tests/support/harness.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

using namespace kit;

namespace {

// Counts failed saves across every call to save; main returns 1 when it is non-zero.
int failures = 0;

// Prints each written path on success, and reports and counts a failed one instead.
void save(QWidget* w, const QString& dir, const QString& name) {
    const QString file = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        ++failures;
    } else {
        std::printf("%s\n", qPrintable(file));
    }
}

// Lets pictures arrive and entrances and count-ups reach their end.
void settle(int ms) { QTest::qWait(ms); }

void today(const QString& dir, const QString& name, QSize size) {
    // A new shell lives only for this call, so each size starts from a fresh frame.
    Shell shell;
    shell.resize(size);
    shell.show();
    settle(1800);
    save(&shell, dir, name);
}

void result(const QString& dir, const QString& name, double score, bool dark) {
    GmScreen page(nullptr, {.dark = dark});
    // Right answers is qRound(score / 10): 92 shows "9 of 10", 64 "6", 31 "3".
    const QList<QWidget*> rows{new ResultRow(QStringLiteral("✅  Right answers"), {.value = QStringLiteral("%1 of 10").arg(qRound(score / 10)), .dark = dark}),
                               new ResultRow(QStringLiteral("⏱  Time"), {.value = QStringLiteral("1:42"), .dark = dark})};
    // xp is score / 4 truncated: 92 gives 23, 31 gives 7, 85 gives 21.
    page.column()->addWidget(new GameResult({.game = QStringLiteral("gender"), .score = score, .dark = dark, .xp = qint64(score / 4), .onAgain = [] {}, .rows = rows}), 1);
    page.resize(420, 860);
    page.show();
    settle(2200);
    save(&page, dir, name);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: pm-shots <outdir>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    TestServer server;
    if (!server.start()) {
        std::fprintf(stderr, "the stand-in server did not start\n");
        return 1;
    }
    server.startGuestSession();
    // A signed-in account is made, its token set and the app refreshed, in that order and before
    // any screen is drawn.
    const Json account = server.account(Json{{"name", "Léa"}, {"streak", 4}, {"onboarded", true}, {"target_nclc", 7}});
    harness::run(Api::I().setToken(str(field(account, "token"))));
    harness::run(App::I().refresh());
    // A fixed morning, so the pictures do not change with the hour they are taken at.
    HomeScreen::setNowForTests(QDateTime(QDate(2026, 10, 6), QTime(9, 30)));

    // The phone size, then two wide sizes, the second of them narrower.
    today(out, QStringLiteral("today_phone"), {420, 860});
    today(out, QStringLiteral("today_wide"), {1280, 820});
    today(out, QStringLiteral("today_wide_narrow"), {1100, 820});
    result(out, QStringLiteral("result_high"), 92, false);
    result(out, QStringLiteral("result_middle"), 64, false);
    result(out, QStringLiteral("result_low"), 31, false);
    result(out, QStringLiteral("result_high_dark"), 85, true);
    return failures ? 1 : 0;
}
