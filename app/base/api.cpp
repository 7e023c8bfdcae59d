/*
 * Sends JSON and multipart requests to one configured server origin and turns each reply into a
 * decoded Json value or a thrown ApiError. Every public call first checks configError_. It then
 * builds its request from address(), which joins base_ and a path, and from authorize(), and hands
 * the reply to exchange(). exchange() owns the reply, enforces the limit on the whole exchange and
 * maps transport failures to status 0. The token lives both in token_ and in the key-value store
 * under one key: load() fills token_ from the store, and setToken() updates both.
 */
#include "app/base/api.h"

#include "app/base/services.h"
#include "app/base/teardown.h"
#include "platform/key_value_store.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

const QString kTokenKey = QStringLiteral("token");

// Lets a unique_ptr own a reply while handing its deletion to the event loop through deleteLater
// instead of deleting it at once; a null pointer is ignored.
struct ReplyDeleter {
    void operator()(QNetworkReply* r) const {
        if (r) r->deleteLater();
    }
};

// Errors that mean no complete reply was obtained (as opposed to an HTTP status).
bool isTransportError(QNetworkReply::NetworkError e) {
    // Qt numbers connection and proxy errors below ContentAccessDenied and HTTP content errors
    // above it. So HostNotFoundError or TimeoutError count as transport errors, while
    // ContentNotFoundError (a 404) does not and goes on to the status path.
    if (e == QNetworkReply::NoError) return false;
    return e < QNetworkReply::ContentAccessDenied || e == QNetworkReply::ProtocolUnknownError || e == QNetworkReply::ProtocolFailure;
}

Json decode(const QByteArray& body) {
    // An empty body reads as null without running the parser.
    if (body.isEmpty()) return nullptr;
    // Malformed UTF-8, malformed JSON and a body nested too deep all read as absent.
    std::optional<Json> parsed = parseJson(std::string_view(body.constData(), size_t(body.size())));
    // A failed parse also gives null, so callers cannot tell an empty body from a malformed one.
    return parsed ? std::move(*parsed) : Json();
}

// The server's "message" member in its text form, so a number 42 reads as "42"; a missing or null
// member gives the generic sentence.
QString messageOf(const Json& decoded) {
    const Json& m = field(decoded, "message");
    return m.is_null() ? kServerErrorText : qs(textForm(m));
}

}  // namespace

// nam_ is parented to this object, so it is deleted with the Api.
Api::Api(QObject* parent) : QObject(parent), nam_(new QNetworkAccessManager(this)) {
    // Redirects never carry the token to another origin.
    nam_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    // A default origin is in force until setBase is called again with the configured one.
    setBase(QStringLiteral("http://127.0.0.1:8700"));
}

// A function-local static, so the instance is built on the first call and every later call returns
// it; the constructor is private, so this is the only way to get one.
Api& Api::I() {
    static Api* instance = teardown::beforeApplication(new Api);
    return *instance;
}

void Api::setBase(const QString& origin) {
    base_ = origin;
    while (base_.endsWith(QLatin1Char('/'))) base_.chop(1);
}

QUrl Api::address(const QString& path) const {
    // A path always starts with "/", so that nothing in it can change the host.
    const QString p = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    // TolerantMode makes QUrl correct characters such as spaces in the path instead of rejecting
    // the address.
    return QUrl(base_ + p, QUrl::TolerantMode);
}

bool Api::isServerAddress(const QUrl& url) const {
    const QUrl base(base_);
    return url.scheme() == base.scheme() && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 &&
           url.port(url.scheme() == QLatin1String("https") ? 443 : 80) == base.port(base.scheme() == QLatin1String("https") ? 443 : 80);
}

// "ab cd" and "ab\ncd" are refused; any other non-empty text is accepted.
bool Api::isBearerToken(const QString& token) {
    if (token.isEmpty()) return false;
    for (const QChar c : token)
        if (c.isSpace() || c.category() == QChar::Other_Control) return false;
    return true;
}

// Without a valid token the request goes out with no authorization header and no error.
void Api::authorize(QNetworkRequest& req) const {
    // A line break in a header value would start a header of the server's choosing.
    if (token_ && isBearerToken(*token_)) req.setRawHeader("authorization", "Bearer " + token_->toUtf8());
}

// Used for get and delete too, so every JSON call carries the content type and the token.
QNetworkRequest Api::jsonRequest(const QString& path) const {
    QNetworkRequest req(address(path));
    req.setRawHeader("content-type", "application/json");
    authorize(req);
    return req;
}

// The url is used as given; a picture on another host gets no token.
QNetworkRequest Api::mediaRequest(const QUrl& url) const {
    QNetworkRequest req(url);
    if (isServerAddress(url)) authorize(req);
    return req;
}

// Encodes everything outside the unreserved set, "/" included, so "a/b" becomes "a%2Fb" and stays
// one segment.
QString Api::segment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }
// The Json overload goes through str, so 7 becomes "7" and null becomes "".
QString Api::segment(const Json& id) { return segment(str(id)); }

// The checks run in order, webm first: "audio/webm" gives speech.webm, "audio/x-wav" gives
// speech.wav, and anything else, the empty text included, gives speech.m4a.
QString Api::uploadFileName(const QString& mime) {
    if (mime.contains(QLatin1String("webm"))) return QStringLiteral("speech.webm");
    if (mime.contains(QLatin1String("wav"))) return QStringLiteral("speech.wav");
    return QStringLiteral("speech.m4a");
}

QString Api::url(const QString& path) const {
    if (path.isEmpty()) return {};
    // Both "http" and "https" addresses are returned unchanged.
    if (path.startsWith(QLatin1String("http"))) return path;
    // A server path such as "/img/a.png" is joined to the base and fully encoded.
    return address(path).toString(QUrl::FullyEncoded);
}

// A null path gives "", like an empty one.
QString Api::url(const Json& path) const { return path.is_null() ? QString() : url(str(path)); }

QCoro::Task<Json> Api::exchange(QNetworkReply* raw) {
    // Taking ownership first releases the reply on every way out, the throws below included.
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(raw);
    // setTransferTimeout counts only silence; the limit is on the whole exchange.
    bool timedOut = false;
    // The timer lives in the coroutine frame. It is connected with the reply as context, so the
    // connection goes away with the reply.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply.get(), [&timedOut, r = reply.get()] {
        timedOut = true;
        // Aborting finishes the reply with an error, which ends the wait below.
        r->abort();
    });
    limit.start(limit_);
    // The wait itself has no limit (-1 ms); the timer supplies the only one.
    if (!reply->isFinished()) co_await qCoro(reply.get()).waitForFinished(std::chrono::milliseconds(-1));
    // Stopped so that it cannot fire once the reply is done.
    limit.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status attribute means no HTTP reply arrived. A timeout, a missing reply and a transport
    // error all give ApiError(0, kUnreachableText).
    if (timedOut || !status.isValid() || isTransportError(reply->error())) throw ApiError(0, kUnreachableText);

    const int code = status.toInt();
    // The body is read for every status, so that an error reply's message can reach the ApiError.
    Json decoded = decode(reply->readAll());
    // Any 2xx returns the decoded body, which is null for an empty one.
    if (code >= 200 && code <= 299) co_return decoded;
    // A 404 with {"message":"No such lesson"} gives ApiError(404, "No such lesson"); a body that
    // is not a map gives the generic sentence.
    throw ApiError(code, messageOf(decoded.is_object() ? decoded : Json::object()));
}

namespace {
QByteArray bodyText(const std::optional<Json>& body) {
    // An absent or null body is sent as "{}".
    const Json& b = body && !body->is_null() ? *body : Json::object();
    return QByteArray::fromStdString(b.dump());
}
}  // namespace

QCoro::Task<Json> Api::get(QString path) {
    // A refused configuration fails every call with status 0 and its sentence before any request
    // is made; the same check opens each call below.
    if (!configError_.isEmpty()) throw ApiError(0, configError_);
    co_return co_await exchange(nam_->get(jsonRequest(path)));
}

QCoro::Task<Json> Api::post(QString path, std::optional<Json> body) {
    if (!configError_.isEmpty()) throw ApiError(0, configError_);
    // Sent as compact JSON text built by bodyText.
    co_return co_await exchange(nam_->post(jsonRequest(path), bodyText(body)));
}

QCoro::Task<Json> Api::put(QString path, Json body) {
    if (!configError_.isEmpty()) throw ApiError(0, configError_);
    co_return co_await exchange(nam_->put(jsonRequest(path), bodyText(body)));
}

QCoro::Task<Json> Api::del(QString path) {
    if (!configError_.isEmpty()) throw ApiError(0, configError_);
    // Uses the HTTP DELETE method through deleteResource.
    co_return co_await exchange(nam_->deleteResource(jsonRequest(path)));
}

QCoro::Task<Json> Api::upload(QString path, QByteArray bytes, QString mime, QMap<QString, QString> fields) {
    if (!configError_.isEmpty()) throw ApiError(0, configError_);
    // The form is built on the heap; the reply takes it over below.
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        QHttpPart part;
        // Each field name is inserted as given between the quotes of its header.
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
        part.setBody(it.value().toUtf8());
        form->append(part);
    }
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"audio\"; filename=\"%1\"").arg(uploadFileName(mime)));
    // The file part is sent as octet-stream whatever the mime; the mime only picks the file name.
    file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    file.setBody(bytes);
    form->append(file);

    // Only the token: the form sets its own content type with its boundary.
    QNetworkRequest req(address(path));
    authorize(req);
    QNetworkReply* reply = nam_->post(req, form);
    // Parented to the reply, so the form lives for the whole upload and is deleted with the reply
    // when exchange releases it.
    form->setParent(reply);
    co_return co_await exchange(reply);
}

QCoro::Task<void> Api::load() {
    auto* store = services::store();
    // With no store, or a failed read, token_ stays as it was.
    if (!store) throw StoreError("no key-value store");
    const platform::StoreResult r = co_await store->read(kTokenKey);
    if (!r.ok) throw StoreError(r.error.toStdString());
    // A missing or empty stored value leaves no token.
    token_ = r.value && !r.value->toString().isEmpty() ? std::optional<QString>(r.value->toString()) : std::nullopt;
}

QCoro::Task<void> Api::setToken(std::optional<QString> token) {
    // token_ changes before the store is touched, so it keeps the new value even when the write
    // below fails with StoreError.
    token_ = token;
    auto* store = services::store();
    if (!store) throw StoreError("no key-value store");
    platform::StoreResult r;
    // A nullopt token removes the key instead of writing it.
    if (token) r = co_await store->write(kTokenKey, QVariant(*token));
    else r = co_await store->remove(kTokenKey);
    if (!r.ok) throw StoreError(r.error.toStdString());
}
