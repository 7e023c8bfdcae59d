#pragma once
// Audio session: how the machine routes sound while the app plays or records.
// Desktop Linux has no such notion; the host's service accepts every request.

#include <QFuture>
#include <QObject>

namespace platform {

class AudioSession : public QObject {
    Q_OBJECT
public:
    enum class Mode { Playback, PlayAndRecord };
    Q_ENUM(Mode)
    using QObject::QObject;
    virtual QFuture<bool> activate(Mode mode) = 0;
};

}  // namespace platform
