#include "host/services/player_qt.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QElapsedTimer>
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
// A retired pipeline is deleted once its statuses have been still this long.
constexpr int kQuietMs = 300;

bool hasOutput() { return !QMediaDevices::defaultAudioOutput().isNull(); }

// Tearing down a pipeline while its streaming threads still carry out a seek (the ones
// play(), a rate change and stop() make, or a demuxer's own look for the length) can
// deadlock inside GStreamer as its pads are deactivated: seen at exit, a sound just begun.
// A media player that has had a source is therefore never stopped and emptied or deleted
// on the spot: it is muted, paused (which seeks nothing) and deleted on a later turn, once
// its statuses have been still for a while and it no longer loads. Where no later turn
// comes (the application is closing) it is left to the end of the process, like a speech
// thread stuck in its library.
class Retirement : public QObject {
public:
    static void retire(QMediaPlayer* player) {
        if (!player) return;
        player->setParent(nullptr);
        // Its output is its child: the pipeline keeps its sink until it goes.
        if (auto* out = player->audioOutput()) out->setMuted(true);
        if (player->playbackState() == QMediaPlayer::PlayingState) player->pause();
        new Retirement(player);
    }

private:
    explicit Retirement(QMediaPlayer* player) : QObject(player), player_(player) {
        since_.start();
        quiet_.setSingleShot(true);
        quiet_.setInterval(kQuietMs);
        connect(&quiet_, &QTimer::timeout, this, &Retirement::check);
        connect(player, &QMediaPlayer::mediaStatusChanged, this, [this] { quiet_.start(); });
        connect(player, &QMediaPlayer::playbackStateChanged, this, [this] { quiet_.start(); });
        connect(player, &QMediaPlayer::bufferProgressChanged, this, [this] { quiet_.start(); });
        connect(player, &QMediaPlayer::errorOccurred, this, [this] { quiet_.start(); });
        quiet_.start();
    }

    void check() {
        const auto s = player_->mediaStatus();
        const bool loading = s == QMediaPlayer::LoadingMedia || s == QMediaPlayer::BufferingMedia || s == QMediaPlayer::StalledMedia;
        // A source that never answers is not waited on for ever.
        if (loading && since_.elapsed() < kLoadLimitMs) quiet_.start();
        else player_->deleteLater();
    }

    QMediaPlayer* player_;
    QTimer quiet_;
    QElapsedTimer since_;
};

// One sound at a time on a QMediaPlayer with its own output; each load takes a fresh media
// player and retires the one before. setSource is asynchronous and the player reports
// "stopped" before play() takes effect, so the end is watched only once playing began.
class QtPlayer : public platform::AudioPlayer {
public:
    explicit QtPlayer(QObject* owner) : AudioPlayer(owner) {
        startLimit_.setSingleShot(true);
        startLimit_.setInterval(kStartLimitMs);
        connect(&startLimit_, &QTimer::timeout, this, [this] {
            if (!playRequested_ || position() > 0) return;
            playing_ = playRequested_ = false;
            if (player_) player_->pause();
            emit failed(QStringLiteral("the sound did not start"));
        });
        // Made now, so that the media backend is loaded before the first sound.
        fresh();
    }
    ~QtPlayer() override {
        settle(false);
        dropPlayer();
    }

    QFuture<bool> load(const QUrl& source) override {
        settle(false);
        playing_ = playRequested_ = false;
        startLimit_.stop();
        // A player that had a source may still be busy with it: a fresh one takes the new
        // sound, with the output in use now (the one of the last player may be gone).
        if (!player_ || !player_->source().isEmpty()) {
            fresh();
        } else if (QAudioOutput* out = player_->audioOutput()) {
            const QAudioDevice device = QMediaDevices::defaultAudioOutput();
            if (!device.isNull() && out->device() != device) out->setDevice(device);
        }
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
    void setRate(double rate) override {
        if (player_) player_->setPlaybackRate(rate);
    }
    void play() override {
        playRequested_ = true;
        if (!hasOutput() || !player_) {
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
        // Paused, not stopped: a stop seeks back to the start, and the next load retires
        // this media player, which must not be left seeking.
        if (player_ && player_->playbackState() == QMediaPlayer::PlayingState) player_->pause();
        if (was) emit stopped();
    }
    bool isPlaying() const override { return playing_; }
    qint64 position() const override { return player_ ? player_->position() : 0; }
    qint64 duration() const override { return player_ ? player_->duration() : 0; }

private:
    void fresh() {
        dropPlayer();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        player_ = new QMediaPlayer(this);
        auto* output = device.isNull() ? new QAudioOutput(player_) : new QAudioOutput(device, player_);
        player_->setAudioOutput(output);
        QMediaPlayer* p = player_;
        connect(p, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
            if (ms > 0) startLimit_.stop();
            emit positionChanged(ms);
        });
        connect(p, &QMediaPlayer::durationChanged, this, &AudioPlayer::durationChanged);
        connect(p, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia) settle(true);
            else if (s == QMediaPlayer::InvalidMedia) settle(false);
            else if (s == QMediaPlayer::EndOfMedia && playing_) {
                playing_ = false;
                startLimit_.stop();
                emit completed();
            }
        });
        connect(p, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
            if (s == QMediaPlayer::PlayingState && !playing_) {
                playing_ = true;
                emit started();
            }
        });
        connect(p, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& why) {
            settle(false);
            startLimit_.stop();
            if (playing_ || playRequested_) {
                playing_ = playRequested_ = false;
                emit failed(why);
            }
        });
    }

    // The current media player goes: at once if it never had a source, else retired.
    void dropPlayer() {
        QMediaPlayer* p = std::exchange(player_, nullptr);
        if (!p) return;
        disconnect(p, nullptr, this, nullptr);
        if (p->source().isEmpty()) delete p;
        else Retirement::retire(p);
    }

    void settle(bool ok) {
        if (!loading_) return;
        auto p = std::move(loading_);
        loading_.reset();
        p->addResult(ok);
        p->finish();
    }

    QMediaPlayer* player_ = nullptr;
    QTimer startLimit_;
    std::shared_ptr<QPromise<bool>> loading_;
    bool playing_ = false;
    bool playRequested_ = false;
};

}  // namespace

platform::AudioPlayer* QtAudioPlayerFactory::createPlayer(QObject* owner) { return new QtPlayer(owner); }

bool QtAudioPlayerFactory::canPlay() const { return hasOutput(); }
