#pragma once
// Time zone: the IANA name of the machine's local zone ("" when the platform gives none).

#include <QFuture>
#include <QObject>
#include <QString>

namespace platform {

class TimeZoneService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QFuture<QString> localZoneName() = 0;
};

}  // namespace platform
