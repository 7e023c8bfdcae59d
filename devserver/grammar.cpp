#include "devserver/grammar.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QProcess>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

namespace grammar {
namespace {

using Json = nlohmann::json;

// Debian's own Python and the package it reads the checker from: fixed paths, as the
// spelling dictionary's are.
const char* const kPython = "/usr/bin/python3";
const char* const kPackage = "/usr/lib/python3/dist-packages/grammalecte/__init__.py";
// Loading the checker's dictionaries takes a fraction of a second; a busy machine gets more.
constexpr int kReadyMs = 10000;
// An answer: a few milliseconds a sentence (an exam letter takes under a tenth of a second);
// the wait grows with the text, up to the longest the editor takes.
int answerMs(const QString& text) { return 4000 + int(text.size() / 4); }
// A checker that ended or fell silent this many times is not started again.
constexpr int kMostStarts = 3;

class Checker {
public:
    static Checker& instance() {
        static Checker c;
        return c;
    }

    void start() {
        if (process_ || starts_ >= kMostStarts || !present() || !QCoreApplication::instance()) return;
        QFile f(QStringLiteral(":/grammar_server.py"));
        if (!f.open(QIODevice::ReadOnly)) return;
        ++starts_;
        ready_ = false;
        process_ = new QProcess(QCoreApplication::instance());
        process_->setProgram(QString::fromLatin1(kPython));
        // The script from the stand-in's own resources: nothing to find on disk.
        process_->setArguments({QStringLiteral("-c"), QString::fromUtf8(f.readAll())});
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // It ends with the stand-in, even one killed outright: end of input ends the script,
        // and the kernel's signal covers a checker still loading.
        process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        if (!watching_) {
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(), [] { instance().stop(); });
            watching_ = true;
        }
        process_->start();
    }

    std::optional<std::vector<Finding>> check(const QString& text) {
        if (const auto it = cache_.constFind(text); it != cache_.constEnd()) return *it;
        start();
        if (!process_) return std::nullopt;
        if (!ready_ && !waitReady()) return std::nullopt;
        Json request = Json::object();
        request["text"] = text.toStdString();
        process_->write(QByteArray::fromStdString(request.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n"));
        const auto line = readLine(QDeadlineTimer(answerMs(text)));
        if (!line) {
            fail("did not answer in time");
            return std::nullopt;
        }
        const Json reply = Json::parse(line->constBegin(), line->constEnd(), nullptr, false);
        if (!reply.is_object() || !reply.contains("errors") || !reply["errors"].is_array()) {
            fail("gave an answer it should not");
            return std::nullopt;
        }
        std::vector<Finding> out;
        for (const Json& e : reply["errors"]) {
            if (!e.is_object()) continue;
            Finding f;
            f.start = e.value("start", qsizetype(0));
            f.end = e.value("end", qsizetype(0));
            f.rule = QString::fromStdString(e.value("rule", std::string()));
            f.type = QString::fromStdString(e.value("type", std::string()));
            f.message = QString::fromStdString(e.value("message", std::string()));
            for (const Json& s : e.value("suggestions", Json::array()))
                if (s.is_string()) f.suggestions << QString::fromStdString(s.get<std::string>());
            if (f.start < 0 || f.end < f.start || f.end > text.size()) continue;
            out.push_back(f);
        }
        // The texts met last, a few hundred thousand characters at most.
        if (cached_ + text.size() > 400000) {
            cache_.clear();
            cached_ = 0;
        }
        cache_.insert(text, out);
        cached_ += text.size();
        return out;
    }

    // The stand-in is closing: the checker's input ends, and so does the checker.
    void stop() {
        if (!process_ || process_->state() == QProcess::NotRunning) return;
        process_->closeWriteChannel();
        if (!process_->waitForFinished(1000)) {
            process_->kill();
            process_->waitForFinished(1000);
        }
    }

private:
    bool waitReady() {
        const auto line = readLine(QDeadlineTimer(kReadyMs));
        const Json hello = line ? Json::parse(line->constBegin(), line->constEnd(), nullptr, false) : Json();
        if (!hello.is_object() || !hello.value("ready", false)) {
            fail(line ? "could not load" : "did not start in time");
            return false;
        }
        ready_ = true;
        return true;
    }

    std::optional<QByteArray> readLine(QDeadlineTimer deadline) {
        while (!process_->canReadLine()) {
            if (deadline.hasExpired() || (process_->state() == QProcess::NotRunning && !process_->bytesAvailable())) return std::nullopt;
            process_->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
            if (process_->state() == QProcess::NotRunning && !process_->canReadLine()) return std::nullopt;
        }
        return process_->readLine();
    }

    // Said once a time, on the stand-in's error stream; the editor goes on with its own rules.
    void fail(const char* why) {
        std::fprintf(stderr, "parlemontier-devserver: the grammar checker %s; the editor keeps to its own rules%s\n", why,
                     starts_ < kMostStarts ? " until it starts again" : "");
        std::fflush(stderr);
        if (process_) {
            process_->kill();
            process_->waitForFinished(1000);
            delete process_.data();
        }
        ready_ = false;
    }

    QPointer<QProcess> process_;
    bool ready_ = false;
    bool watching_ = false;
    int starts_ = 0;
    QHash<QString, std::vector<Finding>> cache_;
    qsizetype cached_ = 0;  // characters of the texts in cache_
};

}  // namespace

bool present() {
    static const bool ok = QFile::exists(QString::fromLatin1(kPython)) && QFile::exists(QString::fromLatin1(kPackage));
    return ok;
}

QString missingNote() {
    if (present()) return {};
    return QStringLiteral("the French grammar checker (Debian's python3-grammalecte) is not installed: the editor keeps to its own rules");
}

void startEarly() { Checker::instance().start(); }

std::optional<std::vector<Finding>> check(const QString& text) { return Checker::instance().check(text); }

}  // namespace grammar
