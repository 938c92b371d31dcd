#include <algorithm>

#include "app/modules/Modules.h"
#include "platform/core/Application.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/UiSystem.h"

void InstallInputAndUi(platform::Application& app, const AppOptions& options) {
  // After the window system (which pumps the platform's events), in this order: input state, then UI
  // delivery, both before any Update.
  app.AddSystem<platform::InputSystem>();
  auto& ui = app.AddSystem<platform::UiSystem>();
  // A finger wobbles more pixels on a denser screen: a tenth of an inch at the usual 160 dpi baseline,
  // scaled.
  ui.eventSystem().pixelDragThreshold = std::max(10.f, 10.f * options.screenDpi / 160.f);
  platform::RegisterUiTypes();
}
