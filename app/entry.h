#pragma once
// The App library's entry, called by the host's engine view once it has registered
// the platform services.

#include <QtGlobal>

class QWidget;
namespace platform {
class Registry;
}

extern "C" Q_DECL_EXPORT bool parlemontier_app_main(platform::Registry* registry, QWidget* view);

// The name the host resolves.
inline constexpr char kAppEntrySymbol[] = "parlemontier_app_main";
