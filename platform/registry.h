#pragma once
// The service registry: the one meeting point of the host and the App library.
// The host registers each platform service under its key; App looks them up by key.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace platform {

// Keys of the seven platform services, in the order the host registers them.
inline constexpr char kAudioSession[] = "parlemontier.audio_session";
inline constexpr char kNotifications[] = "parlemontier.local_notifications";
inline constexpr char kTimeZone[] = "parlemontier.time_zone";
inline constexpr char kSpeech[] = "parlemontier.speech_synthesis";
inline constexpr char kPlayer[] = "parlemontier.audio_player";
inline constexpr char kRecorder[] = "parlemontier.audio_recorder";
inline constexpr char kStore[] = "parlemontier.key_value_store";

class Registry : public QObject {
    Q_OBJECT
public:
    explicit Registry(QObject* parent = nullptr);

    // Registers a service under a key; the registry takes ownership. A second service
    // under the same key replaces the first (tests swap fakes this way).
    void add(const QString& key, QObject* service);
    QObject* find(const QString& key) const;
    template <class T>
    T* get(const QString& key) const {
        return qobject_cast<T*>(find(key));
    }

    // Keys in order of registration.
    QStringList keys() const;

private:
    struct Entry {
        QString key;
        QObject* service;
    };
    QVector<Entry> entries_;
};

}  // namespace platform
