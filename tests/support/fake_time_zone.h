#pragma once
// A time-zone service that names the zone it is given, or fails.

#include "platform/time_zone.h"

class FakeTimeZone : public platform::TimeZoneService {
    Q_OBJECT
public:
    explicit FakeTimeZone(QString name = QStringLiteral("America/Toronto"), QObject* parent = nullptr) : TimeZoneService(parent), name(std::move(name)) {}
    QFuture<QString> localZoneName() override;

    QString name;
    bool fail = false;  // the call throws instead of answering
};
