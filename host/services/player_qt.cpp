#include "host/services/player_qt.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPromise>
#include <QTimer>

#include <memory>

namespace {

constexpr int kLoadLimitMs = 15000;
// A loaded sound that has not moved this long after play() will not: the output is gone or
// stuck, and the listener is let go at once instead of after the sound's whole length.
constexpr int kStartLimitMs = 3000;

bool hasOutput() { return !QMediaDevices::defaultAudioOutput().isNull(); }

// One QMediaPlayer with its own output. setSource is asynchronous and the player reports
// "stopped" before play() takes effect, so the end is watched only once playing began.
class QtPlayer : public platform::AudioPlayer {
public:
    explicit QtPlayer(QObject* owner) : AudioPlayer(owner), player_(new QMediaPlayer(this)), output_(new QAudioOutput(this)) {
        player_->setAudioOutput(output_);
        startLimit_.setSingleShot(true);
        startLimit_.setInterval(kStartLimitMs);
        connect(&startLimit_, &QTimer::timeout, this, [this] {
            if (!playRequested_ || player_->position() > 0) return;
            playing_ = playRequested_ = false;
            player_->stop();
            emit failed(QStringLiteral("the sound did not start"));
        });
        connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
            if (ms > 0) startLimit_.stop();
        });
        connect(player_, &QMediaPlayer::positionChanged, this, &AudioPlayer::positionChanged);
        connect(player_, &QMediaPlayer::durationChanged, this, &AudioPlayer::durationChanged);
        connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia) settle(true);
            else if (s == QMediaPlayer::InvalidMedia) settle(false);
            else if (s == QMediaPlayer::EndOfMedia && playing_) {
                playing_ = false;
                startLimit_.stop();
                emit completed();
            }
        });
        connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
            if (s == QMediaPlayer::PlayingState && !playing_) {
                playing_ = true;
                emit started();
            }
        });
        connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& why) {
            settle(false);
            startLimit_.stop();
            if (playing_ || playRequested_) {
                playing_ = playRequested_ = false;
                emit failed(why);
            }
        });
    }
    ~QtPlayer() override {
        settle(false);
        // Stopped and emptied while the player is whole: tearing down a pipeline that still
        // streams could deadlock inside GStreamer (seen at exit, a sound just begun).
        player_->stop();
        player_->setSource(QUrl());
    }

    QFuture<bool> load(const QUrl& source) override {
        settle(false);
        playing_ = playRequested_ = false;
        startLimit_.stop();
        player_->stop();
        // The output made with the player may be gone, or there was none then: the one in use now.
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (!device.isNull() && output_->device() != device) output_->setDevice(device);
        loading_ = std::make_shared<QPromise<bool>>();
        loading_->start();
        auto future = loading_->future();
        player_->setSource(source);
        if (player_->mediaStatus() == QMediaPlayer::LoadedMedia) settle(true);
        else if (player_->mediaStatus() == QMediaPlayer::InvalidMedia || source.isEmpty()) settle(false);
        QTimer::singleShot(kLoadLimitMs, this, [this, p = loading_] {
            if (p == loading_) settle(false);
        });
        return future;
    }
    void setRate(double rate) override { player_->setPlaybackRate(rate); }
    void play() override {
        playRequested_ = true;
        if (!hasOutput()) {
            playRequested_ = false;
            emit failed(QStringLiteral("no audio output"));
            return;
        }
        player_->play();
        startLimit_.start();
    }
    void prepare() override {
        // Building the player loaded the media backend; the device list is read once too.
        (void)hasOutput();
    }
    void stop() override {
        settle(false);
        startLimit_.stop();
        const bool was = playing_ || playRequested_;
        playing_ = playRequested_ = false;
        player_->stop();
        if (was) emit stopped();
    }
    bool isPlaying() const override { return playing_; }
    qint64 position() const override { return player_->position(); }
    qint64 duration() const override { return player_->duration(); }

private:
    void settle(bool ok) {
        if (!loading_) return;
        auto p = std::move(loading_);
        loading_.reset();
        p->addResult(ok);
        p->finish();
    }

    QMediaPlayer* player_;
    QAudioOutput* output_;
    QTimer startLimit_;
    std::shared_ptr<QPromise<bool>> loading_;
    bool playing_ = false;
    bool playRequested_ = false;
};

}  // namespace

platform::AudioPlayer* QtAudioPlayerFactory::createPlayer(QObject* owner) { return new QtPlayer(owner); }

bool QtAudioPlayerFactory::canPlay() const { return hasOutput(); }
