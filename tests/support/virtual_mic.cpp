/*
 * Runs a private PulseAudio daemon in a temporary folder and points this process at it, so that
 * sound played into its null sink is what a recorder hears from the remapped monitor source.
 * start() checks that the tools exist, writes the module script and launches the daemon with its
 * folders redirected. It then sets PULSE_SERVER and polls pactl until the default source is
 * kSource. stop() undoes these steps: it ends the daemon, restores PULSE_SERVER and deletes the
 * folder. synthesize() and say() share the folder and the said_ counter, and every helper program
 * runs through runTool(), which keeps the event loop turning while it waits.
 */
#include "tests/support/virtual_mic.h"

#include "tests/support/harness.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace {
// Bounds both the wait for the daemon's process to launch and the polling until it answers; at 100
// ms a step that is at most 100 polls.
constexpr int kStartLimitMs = 10000;

// Empty when the program is not on PATH, which start() reads as not installed.
QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }
}  // namespace

VirtualMic::VirtualMic() = default;

// Restores PULSE_SERVER and removes the folder even when a test leaves early, for example by
// QSKIP.
VirtualMic::~VirtualMic() { stop(); }

bool VirtualMic::running() const { return daemon_.state() == QProcess::Running; }

bool VirtualMic::start() {
    // A second start() keeps the daemon, folder and environment that are already there.
    if (running()) return true;
    reason_.clear();
    const QString pulseaudio = tool("pulseaudio");
    if (pulseaudio.isEmpty() || tool("pactl").isEmpty() || tool("paplay").isEmpty()) {
        reason_ = QStringLiteral("PulseAudio (pulseaudio, pulseaudio-utils) is not installed; scripts/install-deps installs it");
        return false;
    }
    if (tool("espeak-ng").isEmpty()) {
        reason_ = QStringLiteral("espeak-ng is not installed; scripts/install-deps installs it");
        return false;
    }
    // A short path: the socket's path must fit in sun_path.
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/pm-mic-XXXXXX"));
    if (!dir_->isValid()) {
        reason_ = QStringLiteral("cannot make a temporary folder for PulseAudio");
        return false;
    }
    const QString root = dir_->path();
    // The daemon's HOME, runtime, state and config all live under this folder, which matches the
    // environment set below.
    for (const char* sub : {"runtime", "state", "config", "home"}) QDir(root).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString socket = root + QStringLiteral("/runtime/native");

    // Only what this script loads: no system-wide or user configuration. The sink never
    // rewinds: it renders ahead, and a rewind for a sentence that starts playing replaced
    // silence the monitor had already passed on, so the recorder heard none of it.
    QFile script(root + QStringLiteral("/mic.pa"));
    if (!script.open(QIODevice::WriteOnly)) {
        reason_ = QStringLiteral("cannot write the PulseAudio script");
        return false;
    }
    // Anonymous auth on the socket lets pactl, paplay and this process connect without a cookie;
    // both the sink and the remapped source become the defaults.
    script.write(QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                                "load-module module-null-sink norewinds=1 sink_name=%2 sink_properties=device.description=%2\n"
                                "load-module module-remap-source source_name=%3 master=%2.monitor source_properties=device.description=%3\n"
                                "set-default-sink %2\n"
                                "set-default-source %3\n")
                     .arg(socket, QLatin1String(kSink), QLatin1String(kSource))
                     .toUtf8());
    script.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), root + QStringLiteral("/state"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    daemon_.setProcessEnvironment(env);
    daemon_.setProgram(pulseaudio);
    // -n skips the default script and -F loads this one; --daemonize=no keeps the daemon a child
    // of daemon_, so terminate() and state() reach it.
    daemon_.setArguments({QStringLiteral("-n"), QStringLiteral("-F"), script.fileName(), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                          QStringLiteral("--use-pid-file=no"), QStringLiteral("--system=no"), QStringLiteral("--disallow-module-loading=no"),
                          QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=error")});
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    daemon_.setStandardOutputFile(root + QStringLiteral("/daemon.log"));
    harness::endWithSuite(daemon_);
    daemon_.start();
    // Launching only means the process exists, not that it answers; readiness is polled below.
    if (!daemon_.waitForStarted(kStartLimitMs)) {
        reason_ = QStringLiteral("PulseAudio did not start: ") + daemon_.errorString();
        return false;
    }

    server_ = QStringLiteral("unix:") + socket;
    // An unset variable and an empty one are told apart, so stop() can restore whichever it was;
    // envSet_ marks that there is something to restore.
    hadPulseServer_ = qEnvironmentVariableIsSet("PULSE_SERVER");
    savedPulseServer_ = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", server_.toUtf8());
    envSet_ = true;

    // Up once it answers and its source is the default.
    bool up = false;
    // waited counts only the 100 ms sleeps, so each pactl call of up to 3000 ms can stretch the
    // real wait beyond kStartLimitMs. The loop ends early if the daemon exits.
    for (int waited = 0; waited < kStartLimitMs && running(); waited += 100) {
        QByteArray out;
        if (QFile::exists(socket) && runTool(QStringLiteral("pactl"), {QStringLiteral("get-default-source")}, 3000, &out) && out.trimmed() == kSource) {
            up = true;
            break;
        }
        QTest::qWait(100);
    }
    if (!up) {
        QFile log(root + QStringLiteral("/daemon.log"));
        // The last 300 characters of the daemon's log are read before stop() deletes the folder.
        const QString tail = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).trimmed().right(300) : QString();
        reason_ = QStringLiteral("PulseAudio did not come up in this sandbox") + (tail.isEmpty() ? QString() : QStringLiteral(": ") + tail);
        stop();
        return false;
    }
    return true;
}

void VirtualMic::stop() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        // terminate() is tried first; kill() follows only when the daemon has not exited within 3
        // s.
        if (!daemon_.waitForFinished(3000)) {
            daemon_.kill();
            daemon_.waitForFinished(3000);
        }
    }
    if (envSet_) {
        if (hadPulseServer_) qputenv("PULSE_SERVER", savedPulseServer_);
        else qunsetenv("PULSE_SERVER");
        envSet_ = false;
    }
    server_.clear();
    // This deletes the script, the log and every WAV that was spoken, after which synthesize()
    // returns empty.
    dir_.reset();
}

bool VirtualMic::runTool(const QString& program, const QStringList& args, int timeoutMs, QByteArray* out) {
    QProcess p;
    p.setProgram(tool(program.toLatin1().constData()));
    p.setArguments(args);
    // Stdout is kept apart from stderr, so a warning cannot spoil the output that start() compares
    // with kSource.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start();
    if (!p.waitForStarted(3000)) return false;
    // The event loop keeps running: a recorder of this process reads meanwhile.
    if (!QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, timeoutMs)) {
        // On timeout the program is killed and the call fails, even if it had written output.
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (out) *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray VirtualMic::synthesize(const QString& text, const QString& voice) {
    if (!dir_ || !dir_->isValid()) return {};
    // Each utterance gets its own file (say-1.wav, say-2.wav, …); say() recomputes this path from
    // said_ after the call.
    const QString path = dir_->path() + QStringLiteral("/say-%1.wav").arg(++said_);
    // "--" ends espeak-ng's options, so a text that starts with '-' is spoken rather than parsed
    // as an option.
    if (!runTool(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), voice, QStringLiteral("-w"), path, QStringLiteral("--"), text}, 20000)) return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool VirtualMic::play(const QString& wavPath) {
    if (!running()) return false;
    return runTool(QStringLiteral("paplay"), {QStringLiteral("--device=") + QLatin1String(kSink), wavPath}, 30000);
}

bool VirtualMic::say(const QString& text, const QString& voice) {
    if (!running()) return false;
    const QByteArray wav = synthesize(text, voice);
    // 44 bytes is a bare WAV header (RIFF 12 + fmt 24 + data header 8), so a file of that size or
    // smaller holds no sound to play.
    if (wav.size() <= 44) return false;
    // This is the path synthesize() has just written, since said_ was incremented there and is not
    // changed in between.
    return play(dir_->path() + QStringLiteral("/say-%1.wav").arg(said_));
}
