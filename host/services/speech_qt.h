#pragma once
// French text-to-speech through QtTextToSpeech (engine "speechd": speech-dispatcher with
// espeak-ng on Linux). The engine runs on a thread of its own (SpeechWorker); this side
// only queues calls, so a speech service that does not answer never holds the UI thread.
// A call left unanswered for callLimitMs counts as a failed speech: setLanguage yields
// false, failed() is emitted, the engine is given up and the next call opens a fresh one.

#include "platform/speech_synthesis.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <map>
#include <memory>

class QThread;
class SpeechWorker;

class QtSpeechSynthesis : public platform::SpeechSynthesis {
    Q_OBJECT
public:
    explicit QtSpeechSynthesis(QObject* parent = nullptr);
    ~QtSpeechSynthesis() override;

    QFuture<bool> setLanguage(const QString& bcp47) override;
    // Opens the engine as setLanguage does, within kPrepareLimitMs: a call queued behind it
    // still gives up at its own limit.
    void prepare(const QString& bcp47) override;
    void setRate(double rate) override;
    void speak(const QString& text) override;
    void stop() override;
    bool isSpeaking() const override { return speaking_; }

    // The QtTextToSpeech rate (−1..1) for a rate of this interface (0..1, 0.5 normal).
    static double engineRate(double rate);

    static constexpr int kCallLimitMs = 5000;
    // Opening an engine may first start speech-dispatcher itself: it is given longer.
    static constexpr int kOpenLimitMs = 10000;
    // Nobody waits on an opening ahead: on a busy machine it may take longer.
    static constexpr int kPrepareLimitMs = 30000;
    void setCallLimitMs(int ms) { callLimitMs_ = openLimitMs_ = ms; }
    // The current engine has answered a call (it is open, or could not be opened).
    bool answeredOnce() const { return opened_; }
    // Engines given up so far because they did not answer.
    int abandoned() const { return abandoned_; }

private:
    struct Pending {
        QElapsedTimer since;
        std::shared_ptr<QPromise<bool>> promise;  // setLanguage only
        bool utterance = false;                   // speak: a refusal is a failed speech
        int limitMs = 0;                          // its own limit, else the engine's
    };

    SpeechWorker* worker();
    int post(const char* method, std::shared_ptr<QPromise<bool>> promise, bool utterance, QGenericArgument a = QGenericArgument(), int limitMs = 0);
    // Milliseconds until the first pending call runs out of time (≤ 0: one has).
    qint64 timeLeft() const;
    void onAnswered(int generation, int id, bool ok);
    void onState(int generation, int state, const QString& error);
    void checkPending();
    int limit() const;
    void armWatchdog();
    void abandon();
    void release(bool wait);

    QThread* thread_ = nullptr;
    QPointer<SpeechWorker> worker_;
    int generation_ = 0;
    int nextId_ = 0;
    std::map<int, Pending> pending_;  // by id: oldest first
    QTimer watchdog_;
    int callLimitMs_ = kCallLimitMs;
    int openLimitMs_ = kOpenLimitMs;
    bool opened_ = false;  // the current engine has answered once
    int abandoned_ = 0;
    bool speaking_ = false;
};
