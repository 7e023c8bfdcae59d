#pragma once
// The machine's zone as an IANA name.

#include "platform/time_zone.h"

#include <QTimeZone>

class QtTimeZoneService : public platform::TimeZoneService {
    Q_OBJECT
public:
    using TimeZoneService::TimeZoneService;
    QFuture<QString> localZoneName() override { return QtFuture::makeReadyFuture(QString::fromUtf8(QTimeZone::systemTimeZoneId())); }
};
