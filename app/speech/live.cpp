#include "app/speech/live.h"

#include "app/base/api.h"
#include "app/base/async.h"
#include "app/base/json.h"
#include "app/base/oneshot.h"
#include "app/base/origins.h"
#include "app/base/teardown.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

#include <memory>
#include <set>

struct Live::Waiter {
    QPointer<OneShot> shot;
};

namespace {
// The service's error messages: after any of them no transcript comes for this recording.
bool isServiceError(const std::string& type) {
    static const std::set<std::string> errors = {"error",
                                                 "auth_error",
                                                 "quota_exceeded",
                                                 "rate_limited",
                                                 "commit_throttled",
                                                 "input_error",
                                                 "invalid_request",
                                                 "insufficient_audio_activity",
                                                 "transcriber_error",
                                                 "session_time_limit_exceeded",
                                                 "resource_exhausted",
                                                 "queue_overflow",
                                                 "chunk_size_exceeded",
                                                 "unaccepted_terms"};
    return errors.contains(type);
}

// How long a closing socket may wait for the service's close frame before it is dropped.
constexpr int kCloseGraceMs = 2000;
}  // namespace

Live& Live::I() {
    static Live* instance = teardown::beforeApplication(new Live);
    return *instance;
}

QByteArray Live::frame(const QByteArray& pcm, bool commit) {
    // Built by hand: base64 needs no escaping and the key order is the service's.
    QByteArray f;
    f.reserve(pcm.size() * 4 / 3 + 100);
    f += R"({"message_type":"input_audio_chunk","audio_base_64":")";
    f += pcm.toBase64();
    f += commit ? R"(","commit":true,"sample_rate":16000})" : R"(","commit":false,"sample_rate":16000})";
    return f;
}

QString Live::clean(const QString& text) {
    static const QRegularExpression groups(QStringLiteral("\\([^)]*\\)|\\[[^\\]]*\\]"));
    QString t = text;
    t.replace(groups, QStringLiteral(" "));
    return t.simplified();
}

QUrl Live::address(const QString& origin, const QString& token) {
    QUrl url(origin + QStringLiteral("/v1/speech-to-text/realtime"));
    // The token is form-encoded as one query component, so it cannot add keys of its own.
    url.setQuery(QStringLiteral("model_id=scribe_v2_realtime&audio_format=pcm_16000&language_code=fr&commit_strategy=manual&token=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(token)),
                 QUrl::StrictMode);
    return url;
}

void Live::setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    emit textChanged(text_);
}

void Live::start() {
    cancel();
    const quint64 g = ++generation_;
    committed_.clear();
    unreachable_ = false;
    pmDetach(connect(g));
}

QCoro::Task<void> Live::connect(quint64 g) {
    Json reply;
    try {
        reply = co_await Api::I().post(QStringLiteral("/api/live-token"));
    } catch (...) {
        co_return;  // silent: the recording goes on without a transcript
    }
    if (generation_ != g) co_return;
    const QString token = str(field(reply, "token"));
    if (token.isEmpty()) co_return;

    auto* ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    channel_ = ws;
    QObject::connect(ws, &QWebSocket::textMessageReceived, this, [this, g](const QString& m) { onFrame(g, m); });
    QObject::connect(ws, &QWebSocket::disconnected, this, [this, g] { end(g); });

    OneShot ready;
    bool connected = false;
    // An error before the handshake ends means the service was never reached; one after it
    // (a close, a dropped line) ends the session as the service's own errors do.
    auto reached = std::make_shared<bool>(false);
    QObject::connect(ws, &QWebSocket::connected, &ready, [&ready, &connected, reached] {
        connected = true;
        *reached = true;
        ready.fire();
    });
    QObject::connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, g, reached](QAbstractSocket::SocketError) {
        if (*reached || generation_ != g || unreachable_) return;
        unreachable_ = true;
        end(g);  // nothing will come: the stop need not wait for it
        emit unreachable();
    });
    QObject::connect(ws, &QWebSocket::disconnected, &ready, &OneShot::fire);
    QObject::connect(ws, &QObject::destroyed, &ready, &OneShot::fire);
    ws->open(address(Origins::current().stt, token));
    co_await waitFor(&ready, -1);
    QPointer<QWebSocket> socket(ws);
    if (!connected || !socket) co_return;  // the channel stays, open stays false
    if (generation_ != g) {
        socket->close();
        co_return;
    }
    open_ = true;
    const QStringList pending = std::exchange(queue_, {});
    for (const QString& f : pending) socket->sendTextMessage(f);
}

void Live::feed(const QByteArray& bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= kFlushBytes) flush();
}

void Live::flush() {
    if (buffer_.size() < 2) return;
    const qsizetype even = buffer_.size() & ~qsizetype(1);
    send(buffer_.left(even));
    buffer_.remove(0, even);
}

void Live::send(const QByteArray& bytes, bool commit) {
    const QString f = QString::fromLatin1(frame(bytes, commit));
    if (open_ && channel_) {
        channel_->sendTextMessage(f);
        return;
    }
    // The commit frame goes past the limit: without it the service never answers.
    if (queue_.size() < kQueueLimit || commit) queue_.push_back(f);
}

void Live::onFrame(quint64 g, const QString& message) {
    if (generation_ != g) return;
    const QByteArray raw = message.toUtf8();
    const Json j = parseJson(std::string_view(raw.constData(), size_t(raw.size()))).value_or(Json());
    if (!j.is_object()) return;
    const std::string type = j.value("message_type", Json()).is_string() ? j["message_type"].get<std::string>() : std::string();
    const QString text = str(field(j, "text"));
    if (isServiceError(type)) {
        end(g);
    } else if (type == "partial_transcript") {
        setText((committed_ + QLatin1Char(' ') + text).trimmed());
    } else if (type == "committed_transcript" || type == "committed_transcript_with_timestamps") {
        committed_ = (committed_ + QLatin1Char(' ') + text).trimmed();
        setText(committed_);
        if (waiter_ && waiter_->shot) waiter_->shot->fire();
    }
}

void Live::end(quint64 g) {
    if (generation_ != g) return;
    open_ = false;
    ended_ = true;
    if (waiter_ && waiter_->shot) waiter_->shot->fire();
}

QCoro::Task<QString> Live::stop() {
    const quint64 s = generation_;
    // A session the service ended gives no transcript: the recording goes to the upload check.
    if (!channel_ || ended_) {
        cancel();
        co_return QString();
    }
    flush();
    OneShot committed;
    waiter_ = std::make_shared<Waiter>(Waiter{&committed});
    send(QByteArray(kCommitBytes, '\0'), true);
    co_await waitFor(&committed, open_ ? kOpenWaitMs : kClosedWaitMs);
    // Ended while waiting (an error or a close) without a committed transcript: nothing heard.
    const bool failed = ended_ && committed_.isEmpty();
    const QString heard = generation_ == s && !failed ? text_ : QString();
    // A newer recording may have begun meanwhile: only this one's session is ended.
    if (generation_ == s) cancel();
    co_return clean(heard);
}

void Live::closeChannel() {
    if (QWebSocket* ws = channel_.data(); ws && ws->state() != QAbstractSocket::ConnectedState) {
        // Never reached, or still reaching: there is no session to end.
        ws->disconnect(this);
        ws->abort();
        ws->deleteLater();
    } else if (ws) {
        ws->disconnect(this);
        // A normal close frame, so the service ends the session cleanly; the socket goes
        // once the service answers it, or after a grace period.
        QObject::connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
        QTimer::singleShot(kCloseGraceMs, ws, &QObject::deleteLater);
        ws->close(QWebSocketProtocol::CloseCodeNormal);
    }
    channel_.clear();
    open_ = false;
    ended_ = false;
}

void Live::cancel() {
    ++generation_;
    waiter_.reset();
    closeChannel();
    queue_.clear();
    buffer_.clear();
    if (!text_.isEmpty()) setText(QString());
}
