#include "app/core/voice.h"

#include <QCoreApplication>

Voice& Voice::I() {
    static Voice* instance = new Voice(qApp);
    return *instance;
}
