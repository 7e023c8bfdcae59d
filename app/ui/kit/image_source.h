#pragma once
// Where the kit's pictures come from. The kit makes no server call: the program hands it a
// source once (app/ui/server_pictures.h), before any picture loads; without one, every
// picture shows its fallback.

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

class QObject;

struct PmImageSource {
    // The absolute address a picture's path stands for ("" or a relative one: no picture).
    std::function<QString(const QString& path)> address;
    // The bytes at an address; empty when they cannot be had. A picture that no longer
    // wants them deletes stop: the fetch may give up then.
    std::function<QCoro::Task<QByteArray>(QUrl address, QObject* stop)> fetch;
};

void pmSetImageSource(PmImageSource source);
