#include "app/modules/Modules.h"

#include "platform/core/Application.h"

void InstallGame(platform::Application& /*app*/, const AppOptions& /*options*/) {}
