#include "app/base/teardown.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QPointer>

namespace teardown {

namespace {

QList<QPointer<QObject>>& owned() {
    static QList<QPointer<QObject>> list;
    return list;
}

void deleteOwned() {
    // Newest first: a later object may use an earlier one (the voice the server client) while
    // it goes.
    auto& list = owned();
    while (!list.isEmpty()) delete list.takeLast().data();
}

}  // namespace

void own(QObject* object) {
    if (!object) return;
    // Post routines run at the top of the application's destructor, before its children go.
    if (owned().isEmpty()) qAddPostRoutine(deleteOwned);
    owned().append(object);
}

}  // namespace teardown
