#pragma once
// Live speech-to-text: PCM from the recorder goes in base64 frames over a websocket to
// the realtime speech-to-text service; the growing transcript is text(). A generation
// counter makes every late event of an older recording harmless.

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QWebSocket;

class Live : public QObject {
    Q_OBJECT
public:
    static Live& I();

    // Begins a new recording's transcription; returns at once.
    void start();
    // Adds PCM bytes; sent in frames of at least 4000 bytes.
    void feed(const QByteArray& bytes);
    // Commits, waits for the final text, closes; the cleaned transcript ("" when none).
    QCoro::Task<QString> stop();
    // Drops everything of the current recording at once.
    void cancel();

    // Committed text plus the latest partial text.
    QString text() const { return text_; }

    // One outgoing frame, keys in the service's order, no spaces.
    static QByteArray frame(const QByteArray& pcm, bool commit);
    // The final text without "(…)" and "[…]" groups, blanks collapsed, trimmed.
    static QString clean(const QString& text);
    // The websocket address for a token under the speech-to-text origin.
    static QUrl address(const QString& origin, const QString& token);

    // Inspection for tests.
    int queued() const { return int(queue_.size()); }
    bool isOpen() const { return open_; }
    // The service reported an error or closed the connection: nothing more will come.
    bool hasEnded() const { return ended_; }
    // The service could not be reached at all for this recording (refused, no such host, a
    // failed TLS handshake): no transcript comes, and the recording is checked without one.
    bool isUnreachable() const { return unreachable_; }
    quint64 generation() const { return generation_; }

    static constexpr int kFlushBytes = 4000;
    static constexpr int kQueueLimit = 400;
    static constexpr int kCommitBytes = 6400;
    static constexpr int kOpenWaitMs = 2200;
    static constexpr int kClosedWaitMs = 3500;

signals:
    void textChanged(const QString& text);
    // Once per recording, when the service cannot be reached (see isUnreachable).
    void unreachable();

private:
    using QObject::QObject;
    struct Waiter;
    QCoro::Task<void> connect(quint64 g);
    void send(const QByteArray& bytes, bool commit = false);
    void flush();
    void onFrame(quint64 g, const QString& message);
    void setText(const QString& text);
    void closeChannel();
    void end(quint64 g);

    QString text_;
    QPointer<QWebSocket> channel_;
    bool open_ = false;
    bool ended_ = false;
    bool unreachable_ = false;
    quint64 generation_ = 0;
    QString committed_;
    QStringList queue_;
    QByteArray buffer_;
    std::shared_ptr<Waiter> waiter_;
};
