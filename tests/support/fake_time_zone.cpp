/*
 * Answers the configured zone name at once, or, when fail is set, a future already finished with a
 * QException.
 */
#include "tests/support/fake_time_zone.h"

#include <QException>
#include <QPromise>

QFuture<QString> FakeTimeZone::localZoneName() {
    if (!fail) return QtFuture::makeReadyFuture(name);
    QPromise<QString> promise;
    promise.start();
    promise.setException(QException());
    promise.finish();
    return promise.future();
}
