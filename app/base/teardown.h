#pragma once
// Objects that own one of Qt's threads (network access, websockets, media players) must be
// gone before the application object starts to die. A child of the application is destroyed
// inside ~QCoreApplication, where its thread may still deliver one more event into the
// half-destroyed application (a crash at exit). Such an object takes no parent: it is handed
// here, and the application's first clean-up step (its post routines) deletes it.

#include <QObject>

namespace teardown {

// Deletes `object` when the application begins to close down, newest first; an object already
// deleted by then is skipped. Call it on the UI thread, after the application exists.
void own(QObject* object);

// The same, handing the object back: `static Api* instance = teardown::beforeApplication(new Api);`
template <class T>
T* beforeApplication(T* object) {
    own(object);
    return object;
}

}  // namespace teardown
