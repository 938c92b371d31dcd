#include "app/modules/Modules.h"

#include "platform/core/Application.h"

// Nothing to install yet: this module's engine pieces have not landed.
void InstallInputAndUi(platform::Application& /*app*/, const AppOptions& /*options*/) {}
