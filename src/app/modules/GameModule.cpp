#include "app/modules/Modules.h"

#include "core/GameTypes.h"
#include "level/LevelTypes.h"
#include "math/LineGenerator.h"
#include "platform/core/Application.h"
#include "platform/resources/ComponentRegistry.h"
#include "presentation/CameraManager.h"
#include "presentation/DebugManager.h"
#include "presentation/UiManager.h"
#include "services/SystemService.h"

void InstallGame(platform::Application& /*app*/, const AppOptions& /*options*/) {
  using platform::ComponentRegistry;
  RegisterCoreTypes();
  RegisterLevelTypes();
  ComponentRegistry::Register<LineGenerator>("LineGenerator");
  ComponentRegistry::Register<CameraManager>("CameraManager");
  ComponentRegistry::Register<UiManager>("UiManager");
  ComponentRegistry::Register<DebugManager>("DebugManager");
  ComponentRegistry::Register<Vorlan::HyperCasual::SystemService>("SystemService");
}
