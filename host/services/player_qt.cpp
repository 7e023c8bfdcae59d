#include "host/services/player_qt.h"

#include <QMetaObject>

namespace {
// Not available yet: every playback fails at once.
class UnavailablePlayer : public platform::AudioPlayer {
public:
    using AudioPlayer::AudioPlayer;
    QFuture<bool> load(const QUrl&) override { return QtFuture::makeReadyFuture(false); }
    bool isPlaying() const override { return false; }
    void setRate(double) override {}
    void play() override {
        QMetaObject::invokeMethod(this, [this] { emit failed(QStringLiteral("no audio output")); }, Qt::QueuedConnection);
    }
    void stop() override {}
    qint64 position() const override { return 0; }
    qint64 duration() const override { return 0; }
};
}  // namespace

platform::AudioPlayer* QtAudioPlayerFactory::createPlayer(QObject* owner) { return new UnavailablePlayer(owner); }
