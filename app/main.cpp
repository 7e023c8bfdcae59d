// The App library's entry and its root.

#include "app/core/api.h"
#include "app/core/async.h"
#include "app/core/navigator.h"
#include "app/core/origins.h"
#include "app/core/reminders.h"
#include "app/core/services.h"
#include "app/core/theme.h"
#include "app/entry.h"
#include "app/gate.h"

#include <QApplication>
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
    Pm::theme(*app);
    const Origins origins = Origins::fromSettings();
    Origins::setCurrent(origins);
    if (origins.error.isEmpty()) Api::I().setBase(origins.server);
    else Api::I().setConfigError(origins.error);

    // 2. Reminders get ready in the background; nothing waits for them.
    pmDetach(Reminders::init());

    // 3. The root.
    view->setWindowTitle(QStringLiteral("Parlemontier"));
    if (!view->layout()) new QVBoxLayout(view);
    view->layout()->setContentsMargins(0, 0, 0, 0);
    view->layout()->addWidget(new ParlemontierApp(view));
    return true;
}
