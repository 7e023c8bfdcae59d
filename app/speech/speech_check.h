#pragma once
// The microphone cycle behind the speaking tasks: a first tap records, a second one
// gives a verdict, scored here from the live transcript or by the server without one.

#include "app/base/json.h"
#include "app/speech/mic_state.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace platform {
class AudioPlayer;
}

struct Check {
    struct Word {
        bool ok = false;
        QString text;
    };
    QString heard;
    int score = 0;  // 0..100
    QVector<Word> words;

    // From the server's verdict, read leniently.
    static Check from(const Json& reply);
};

class SpeechCheck : public QObject {
    Q_OBJECT
public:
    using OnError = std::function<void(const QString& message)>;
    explicit SpeechCheck(OnError onError, QObject* parent = nullptr);
    ~SpeechCheck() override;

    MicState state() const { return state_; }
    double level() const { return level_; }
    bool micBlocked() const { return micBlocked_; }
    bool hasRecording() const { return lastRecording_.has_value(); }
    QString lastMime() const { return lastMime_; }

    // Starts or ends a recording; a Check only for the tap that ends one successfully.
    QCoro::Task<std::optional<Check>> tap(QString target);
    // Plays the learner's last recording at speed 1 through the checker's own player.
    QCoro::Task<void> playMine();
    QCoro::Task<void> stopMine();
    // After this nothing changes and nobody is notified; also done by the destructor.
    void dispose();

    static constexpr int kReplayLimitMs = 40000;

signals:
    void changed();

private:
    struct Change {
        std::optional<MicState> state;
        std::optional<double> level;
        std::optional<bool> micBlocked;
    };
    void set(const Change& change);

    OnError onError_;
    MicState state_ = MicState::ready;
    double level_ = 0;
    bool micBlocked_ = false;
    bool starting_ = false;
    bool alive_ = true;
    QMetaObject::Connection levelConnection_;
    std::optional<QByteArray> lastRecording_;
    QString lastMime_ = QStringLiteral("audio/wav");
    QPointer<platform::AudioPlayer> replay_;
};
