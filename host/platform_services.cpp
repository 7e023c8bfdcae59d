/*
 * Hands the engine view's service registry to this machine's service registration.
 */
#include "host/platform_services.h"

#include "host/engine_view.h"
#include "host/services/host_services.h"

void registerPlatformServices(EngineView* view) { hostservices::registerAll(*view->registry()); }
