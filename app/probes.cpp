// The measuring probes, built into the library only for scripts/startup-time and
// scripts/bench-screens.

#include "app/probes.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/screens/frame/nav.h"
#include "app/ui/kit/pressable.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace kit;

namespace probes {
namespace {

// Milliseconds since the process started: from PM_STARTUP_T0 (epoch milliseconds taken by
// the launcher) when given, else from the start time the kernel keeps (10 ms steps).
qint64 msSinceLaunch() {
    bool ok = false;
    const qint64 t0 = qEnvironmentVariable("PM_STARTUP_T0").toLongLong(&ok);
    if (ok) return QDateTime::currentMSecsSinceEpoch() - t0;
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which may hold spaces, start after the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20) return -1;
    const qint64 startTicks = fields[19].toLongLong();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return nowMs - startTicks * 1000 / sysconf(_SC_CLK_TCK);
}

// Milliseconds of CPU the process (all its threads) has used so far: on a busy machine a
// steadier figure of what the start costs than the time on the clock.
qint64 cpuMsSoFar() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return qint64(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
}

// PM_STARTUP_PROBE=1: prints the milliseconds from launch to the first painted Today plan
// ("startup_ms=N", and the CPU milliseconds used until then, "startup_cpu_ms=N") and quits. For scripts/startup-time; nothing else sets it.
class StartupProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!done_ && e->type() == QEvent::Paint && watched->objectName() == QLatin1String("planCard")) {
            done_ = true;
            const qint64 ms = msSinceLaunch(), cpu = cpuMsSoFar();
            // After this paint has reached the screen.
            QTimer::singleShot(0, qApp, [ms, cpu] {
                std::printf("startup_cpu_ms=%lld\n", static_cast<long long>(cpu));
                std::printf("startup_ms=%lld\n", static_cast<long long>(ms));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool done_ = false;
};

// PM_BENCH_PROBE=today|lessons|first|area:<name>: for scripts/bench-screens; nothing else
// sets it. "first" prints the milliseconds from launch to the first reply (and the CPU
// milliseconds used until then) and quits.
// "today" and "lessons" print the milliseconds from the reply of /api/home (or
// /api/lessons, opened once Today is painted) to the first paint of its plan card (or
// lesson list) once the event loop is idle again, then keep running so that the script can
// read the idle cost. Every mode but "first" prints the milliseconds from launch to
// Today's first painted plan card. "area:<name>" opens an area from the wide frame's
// sidebar once Today is painted (a tab: today, town, games, progress; "tutor"; or a link's
// id), puts the pointer off the window and prints "area_open=1" (with PM_BENCH_SHOTS, a
// picture of it at rest).
class BenchProbe : public QObject {
public:
    BenchProbe(QString mode, QObject* parent) : QObject(parent), mode_(std::move(mode)) {
        if (mode_.startsWith(QLatin1String("area:"))) {
            area_ = mode_.mid(5);
            mode_ = QStringLiteral("today");
        }
        const bool lessons = mode_ == QLatin1String("lessons");
        path_ = lessons ? QStringLiteral("/api/lessons") : QStringLiteral("/api/home");
        target_ = lessons ? QStringLiteral("lessonList") : QStringLiteral("planCard");
        if (auto* nam = Api::I().findChild<QNetworkAccessManager*>()) connect(nam, &QNetworkAccessManager::finished, this, [this](QNetworkReply* r) { replied(r); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        if (!painted_ && watched->objectName() == QLatin1String("planCard")) {
            painted_ = true;
            const qint64 ms = msSinceLaunch();
            QTimer::singleShot(0, this, [ms] {
                std::printf("launch_to_paint_ms=%lld\n", static_cast<long long>(ms));
                std::fflush(stdout);
            });
            if (!area_.isEmpty()) {
                QPointer<QWidget> window = qobject_cast<QWidget*>(watched)->window();
                QTimer::singleShot(500, this, [this, window] {
                    if (window) openArea(window);
                });
            }
        }
        if (mode_ == QLatin1String("lessons") && !opened_ && watched->objectName() == QLatin1String("planCard")) {
            opened_ = true;
            QPointer<QWidget> from(qobject_cast<QWidget*>(watched));
            QTimer::singleShot(0, this, [from] {
                if (from) pmDetach(Nav::lessons(from));
            });
        }
        if (!reported_ && replyAt_.isValid() && watched->objectName() == target_) {
            reported_ = true;
            QTimer::singleShot(0, this, [this] {
                std::printf("reply_to_paint_ms=%lld\n", static_cast<long long>(replyAt_.elapsed()));
                std::fflush(stdout);
            });
            // PM_BENCH_SHOTS=<folder>: pictures of the window through the entrance and at rest.
            const QString shots = qEnvironmentVariable("PM_BENCH_SHOTS");
            QPointer<QWidget> window = qobject_cast<QWidget*>(watched) ? qobject_cast<QWidget*>(watched)->window() : nullptr;
            if (!shots.isEmpty() && window) {
                for (int ms : {80, 250, 1500, 6000}) {
                    QTimer::singleShot(ms, this, [window, shots, ms, this] {
                        if (window) window->grab().save(QStringLiteral("%1/%2-%3ms.png").arg(shots, mode_).arg(ms));
                    });
                }
            }
        }
        return false;
    }

private:
    void openArea(QWidget* window) {
        static const QHash<QString, QString> tabs = {{QStringLiteral("today"), QStringLiteral("sideTabToday")},
                                                     {QStringLiteral("town"), QStringLiteral("sideTabTown")},
                                                     {QStringLiteral("games"), QStringLiteral("sideTabGames")},
                                                     {QStringLiteral("progress"), QStringLiteral("sideTabProgress")},
                                                     {QStringLiteral("tutor"), QStringLiteral("sidebarTutor")}};
        const QString name = tabs.value(area_, QStringLiteral("sideLink_") + area_);
        auto* row = window->findChild<Pressable*>(name);
        if (!row) {
            std::printf("area_open=0\n");
            std::fflush(stdout);
            return;
        }
        row->tap();
        // The pointer rests outside the window, so that no hover plays.
        const QRect frame = window->frameGeometry();
        QCursor::setPos(frame.right() + 40, frame.bottom() + 40);
        std::printf("area_open=1\n");
        std::fflush(stdout);
        // PM_BENCH_SHOTS=<folder>: a picture of the area at rest.
        const QString shots = qEnvironmentVariable("PM_BENCH_SHOTS");
        QPointer<QWidget> w(window);
        if (!shots.isEmpty()) {
            QTimer::singleShot(3500, this, [w, shots, this] {
                if (w) w->grab().save(QStringLiteral("%1/area-%2.png").arg(shots, area_));
            });
        }
    }

    void replied(QNetworkReply* r) {
        if (!first_) {
            first_ = true;
            if (mode_ == QLatin1String("first")) {
                const qint64 ms = msSinceLaunch();
                std::printf("first_reply_cpu_ms=%lld\n", static_cast<long long>(cpuMsSoFar()));
                std::printf("first_reply_ms=%lld\n", static_cast<long long>(ms));
                std::fflush(stdout);
                QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
            }
        }
        if (r->url().path() == path_ && !replyAt_.isValid()) replyAt_.start();
    }

    QString mode_, path_, target_, area_;
    QElapsedTimer replyAt_;
    bool first_ = false, opened_ = false, reported_ = false, painted_ = false;
};

}  // namespace

void install(QApplication& app, QWidget* view) {
    if (qEnvironmentVariableIsSet("PM_STARTUP_PROBE")) app.installEventFilter(new StartupProbe(&app));
    if (qEnvironmentVariableIsSet("PM_BENCH_PROBE")) {
        const QString mode = qEnvironmentVariable("PM_BENCH_PROBE");
        app.installEventFilter(new BenchProbe(mode, &app));
        // The areas are measured in the wide frame, whatever the screen's size.
        if (mode.startsWith(QLatin1String("area:"))) view->window()->resize(1280, 820);
    }
}

}  // namespace probes
