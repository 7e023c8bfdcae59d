#include "host/services/speech_qt.h"

#include "host/services/speech_worker.h"

#include <QTextToSpeech>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {
void finishPromise(const std::shared_ptr<QPromise<bool>>& p, bool value) {
    if (!p) return;
    p->addResult(value);
    p->finish();
}
// Deletes a thread once it has wholly ended, looking again a moment later while it has not.
void deleteWhenEnded(QThread* t) {
    if (t->isFinished()) delete t;
    else QTimer::singleShot(200, t, [t] { deleteWhenEnded(t); });
}
}  // namespace

double QtSpeechSynthesis::engineRate(double rate) { return std::clamp((rate - 0.5) * 2.0, -1.0, 1.0); }

QtSpeechSynthesis::QtSpeechSynthesis(QObject* parent) : SpeechSynthesis(parent) {
    watchdog_.setSingleShot(true);
    connect(&watchdog_, &QTimer::timeout, this, &QtSpeechSynthesis::checkPending);
}

QtSpeechSynthesis::~QtSpeechSynthesis() {
    for (auto& [id, p] : pending_) finishPromise(p.promise, false);
    pending_.clear();
    release(true);
}

SpeechWorker* QtSpeechSynthesis::worker() {
    if (worker_) return worker_;
    ++generation_;
    opened_ = false;
    thread_ = new QThread;  // owned by itself: deleted once its loop has ended
    thread_->setObjectName(QStringLiteral("pm-speech"));
    auto* w = new SpeechWorker(generation_);
    w->moveToThread(thread_);
    connect(thread_, &QThread::finished, w, &QObject::deleteLater);
    // Not deleteLater: the thread's last step (the worker closing the engine) may block in the
    // speech library after finished(), and ~QThread would wait for it on the UI thread.
    connect(thread_, &QThread::finished, thread_, [t = thread_] { deleteWhenEnded(t); });
    connect(w, &SpeechWorker::answered, this, &QtSpeechSynthesis::onAnswered, Qt::QueuedConnection);
    connect(w, &SpeechWorker::stateChanged, this, &QtSpeechSynthesis::onState, Qt::QueuedConnection);
    worker_ = w;
    thread_->start();
    return w;
}

int QtSpeechSynthesis::post(const char* method, std::shared_ptr<QPromise<bool>> promise, bool utterance, QGenericArgument a, int limitMs) {
    SpeechWorker* w = worker();
    const int id = ++nextId_;
    Pending& p = pending_[id];
    p.since.start();
    p.promise = std::move(promise);
    p.utterance = utterance;
    p.limitMs = limitMs;
    QMetaObject::invokeMethod(w, method, Qt::QueuedConnection, Q_ARG(int, id), a);
    armWatchdog();
    return id;
}

void QtSpeechSynthesis::armWatchdog() {
    if (pending_.empty()) {
        watchdog_.stop();
        return;
    }
    watchdog_.start(int(std::max<qint64>(0, timeLeft())));
}

qint64 QtSpeechSynthesis::timeLeft() const {
    qint64 left = std::numeric_limits<qint64>::max();
    for (const auto& [id, p] : pending_) left = std::min(left, (p.limitMs > 0 ? p.limitMs : limit()) - p.since.elapsed());
    return left;
}

void QtSpeechSynthesis::onAnswered(int generation, int id, bool ok) {
    if (generation != generation_) return;  // an engine given up earlier
    // An engine that could not be opened is opened afresh by the next call, which then gets
    // an opening's time.
    opened_ = ok;
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    auto promise = std::move(it->second.promise);
    const bool utterance = it->second.utterance;
    pending_.erase(it);
    armWatchdog();
    finishPromise(promise, ok);
    if (utterance && !ok) emit failed(QStringLiteral("no speech voice"));
}

void QtSpeechSynthesis::onState(int generation, int state, const QString& error) {
    if (generation != generation_) return;
    const auto s = QTextToSpeech::State(state);
    if (s == QTextToSpeech::Speaking) {
        speaking_ = true;
        emit started();
    } else if (s == QTextToSpeech::Ready && speaking_) {
        speaking_ = false;
        emit finished();
    } else if (s == QTextToSpeech::Error) {
        speaking_ = false;
        emit failed(error);
    }
}

int QtSpeechSynthesis::limit() const { return opened_ ? callLimitMs_ : openLimitMs_; }

void QtSpeechSynthesis::checkPending() {
    if (pending_.empty()) return;
    if (timeLeft() > 0) {
        armWatchdog();
        return;
    }
    abandon();
}

void QtSpeechSynthesis::abandon() {
    ++abandoned_;
    auto waiting = std::move(pending_);
    pending_.clear();
    watchdog_.stop();
    // Its thread ends by itself if the call it is stuck in ever returns.
    release(false);
    ++generation_;  // late answers of the old engine are ignored
    speaking_ = false;
    for (auto& [id, p] : waiting) finishPromise(p.promise, false);
    emit failed(QStringLiteral("the speech service does not answer"));
}

void QtSpeechSynthesis::release(bool wait) {
    if (!thread_) return;
    QThread* t = std::exchange(thread_, nullptr);
    worker_ = nullptr;
    t->quit();
    // At exit the thread is given a moment to close the engine; a thread still stuck in
    // the speech library is left to the end of the process rather than waited on.
    if (wait && t->wait(1000)) delete t;
}

QFuture<bool> QtSpeechSynthesis::setLanguage(const QString& bcp47) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    post("setLanguage", promise, false, Q_ARG(QString, bcp47));
    return future;
}

void QtSpeechSynthesis::prepare(const QString& bcp47) { post("open", nullptr, false, Q_ARG(QString, bcp47), std::max(kPrepareLimitMs, limit())); }

void QtSpeechSynthesis::setRate(double rate) { post("setRate", nullptr, false, Q_ARG(double, engineRate(rate))); }

void QtSpeechSynthesis::speak(const QString& text) { post("speak", nullptr, true, Q_ARG(QString, text)); }

void QtSpeechSynthesis::stop() {
    // Nothing to silence before the first speech; opening an engine only to stop it would wait on the service.
    if (!worker_) return;
    post("stop", nullptr, false);
}
