#include <algorithm>

#include "app/modules/Modules.h"
#include "input/DfButton.h"
#include "input/InputManager.h"
#include "platform/core/Application.h"
#include "platform/input/InputSystem.h"
#include "platform/resources/ComponentRegistry.h"
#include "platform/ui/UiSystem.h"
#include "presentation/LevelComplete.h"
#include "presentation/UiLevel.h"
#include "presentation/UiReplay.h"

void InstallInputAndUi(platform::Application& app, const AppOptions& options) {
  using platform::ComponentRegistry;
  // After the window system (which pumps the platform's events), in this order: input state, then UI
  // delivery, both before any Update.
  app.AddSystem<platform::InputSystem>();
  auto& ui = app.AddSystem<platform::UiSystem>();
  // A finger wobbles more pixels on a denser screen: a tenth of an inch at the usual 160 dpi baseline,
  // scaled.
  ui.eventSystem().pixelDragThreshold = std::max(10.f, 10.f * options.screenDpi / 160.f);

  platform::RegisterUiTypes();
  ComponentRegistry::Register<DfButton>("DfButton");
  ComponentRegistry::Register<InputManager>("InputManager");
  ComponentRegistry::Register<UiLevel>("UiLevel");
  ComponentRegistry::Register<UiReplay>("UiReplay");
  ComponentRegistry::Register<Vorlan::HyperCasual::LevelComplete>("LevelComplete");
}
