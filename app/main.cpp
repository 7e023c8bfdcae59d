// The App library's entry and its root.

#include "app/entry.h"
#include "app/gate.h"
#include "app/probes.h"
#include "app/base/api.h"
#include "app/base/async.h"
#include "app/base/origins.h"
#include "app/base/services.h"
#include "app/session/reminders.h"
#include "app/ui/kit/accessible.h"
#include "app/ui/navigator.h"
#include "app/ui/server_pictures.h"
#include "app/ui/session_ties.h"
#include "app/ui/speech/live_notice.h"
#include "app/ui/start.h"
#include "app/ui/theme.h"

#include <QApplication>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

// The root: the window-wide page stack with the start gate as its first page, so that
// sheets and pages opened before the main frame (sign-in, onboarding) have a stack.
class ParlemontierApp : public QWidget {
public:
    explicit ParlemontierApp(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("parlemontierApp"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* root = new Navigator(new Gate, this);
        root->setObjectName(QStringLiteral("rootNavigator"));
        layout->addWidget(root);
    }
};

}  // namespace

extern "C" bool parlemontier_app_main(platform::Registry* registry, QWidget* view) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || !view) return false;

    // 1. UI bindings: services, typefaces and palette, and where the server is.
    services::install(registry);
    // The splash's faces only: the others load once the start has sent its first request.
    Pm::startTheme(*app);
    pmInstallAccessibility();
    pmTieSessionToSpeech();
    pmTakePicturesFromServer();
    // A failure that no task caught shows as the error toast of its page.
    pmShowEscapes(view);
    // Every speaking screen says so when live transcription cannot be reached.
    pmTellWhenLiveIsUnavailable(view);
    // The raster engine cuts each large fill into pieces for the global pool's threads and
    // waits for them all: at rest (a backdrop's slow zoom) handing the pieces over cost more
    // than painting them. With one worker a fill is handed over once. Nothing else may run
    // on this pool (pictures decode on a pool of their own, the host's key store asks the
    // session bus on its own), so a fill never waits behind other work.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    const Origins origins = Origins::fromSettings();
    Origins::setCurrent(origins);
    if (origins.error.isEmpty()) Api::I().setBase(origins.server);
    else Api::I().setConfigError(origins.error);

    // 2. Reminders get ready in the background; nothing waits for them.
    pmDetach(Reminders::init());

    probes::install(*app, view);

    // 3. The root.
    view->setWindowTitle(QStringLiteral("Parlemontier"));
    if (!view->layout()) new QVBoxLayout(view);
    view->layout()->setContentsMargins(0, 0, 0, 0);
    view->layout()->addWidget(new ParlemontierApp(view));
    return true;
}
