#pragma once
// The one door to the maker's server: JSON over HTTPS with a bearer token, a limit of
// 60 seconds on each whole exchange, and every failure turned into an ApiError whose
// message can be shown to the learner as it stands.

#include "app/base/errors.h"
#include "app/base/json.h"

#include <QCoroTask>
#include <QMap>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;

class Api : public QObject {
    Q_OBJECT
public:
    static Api& I();

    // Each returns the decoded reply: any JSON value, null when the body was empty or not JSON.
    QCoro::Task<Json> get(QString path);
    QCoro::Task<Json> post(QString path, std::optional<Json> body = std::nullopt);
    QCoro::Task<Json> put(QString path, Json body);
    QCoro::Task<Json> del(QString path);
    // Multipart form: the fields as text parts, and the bytes as the file part "audio".
    QCoro::Task<Json> upload(QString path, QByteArray bytes, QString mime, QMap<QString, QString> fields = {});

    // Absolute address of a server picture or audio path ("" for none).
    QString url(const QString& path) const;
    QString url(const Json& path) const;

    // Token: read from the store at start, written back by setToken (nullopt removes it).
    QCoro::Task<void> load();
    QCoro::Task<void> setToken(std::optional<QString> token);
    const std::optional<QString>& token() const { return token_; }

    // A request for a picture or an audio file; carries the token only to the server itself.
    QNetworkRequest mediaRequest(const QUrl& url) const;
    bool isServerAddress(const QUrl& url) const;

    // A token that may stand in a header: not empty, no control characters, no spaces.
    static bool isBearerToken(const QString& token);

    // An id as one path segment, percent-encoded.
    static QString segment(const QString& id);
    static QString segment(const Json& id);

    // The file name the upload gives its audio part.
    static QString uploadFileName(const QString& mime);

    // Configuration, set by the entry from the settings (tests set their own).
    void setBase(const QString& origin);
    QString base() const { return base_; }
    // When set, every call fails with this sentence (a refused address in the settings).
    void setConfigError(const QString& sentence) { configError_ = sentence; }
    void setTimeLimit(std::chrono::milliseconds limit) { limit_ = limit; }

    QNetworkAccessManager* network() const { return nam_; }

private:
    explicit Api(QObject* parent = nullptr);
    QNetworkRequest jsonRequest(const QString& path) const;
    void authorize(QNetworkRequest& req) const;
    QUrl address(const QString& path) const;
    QCoro::Task<Json> exchange(QNetworkReply* reply);

    QNetworkAccessManager* nam_;
    QString base_;
    QString configError_;
    std::optional<QString> token_;
    std::chrono::milliseconds limit_{std::chrono::seconds(60)};
};
