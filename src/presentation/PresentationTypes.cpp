/*
 * Binds each component type to a string name in the component registry, so a name must stay unique
 * and in step with the content that uses it. MyDollyCart is entered in a second table as well, the
 * timeline targets.
 */
#include "presentation/PresentationTypes.h"

#include "platform/resources/ComponentRegistry.h"
#include "platform/timeline/TimelineTargets.h"
#include "presentation/CameraManager.h"
#include "presentation/DebugButton.h"
#include "presentation/DebugManager.h"
#include "presentation/LevelCamera.h"
#include "presentation/LevelComplete.h"
#include "presentation/LevelReplayCamera.h"
#include "presentation/MyDollyCart.h"
#include "presentation/UiLevel.h"
#include "presentation/UiManager.h"
#include "presentation/UiReplay.h"

void RegisterPresentationTypes() {
  using platform::ComponentRegistry;
  ComponentRegistry::Register<UiLevel>("UiLevel");
  ComponentRegistry::Register<UiReplay>("UiReplay");
  // The registered name leaves out the namespace that the C++ type carries.
  ComponentRegistry::Register<Vorlan::HyperCasual::LevelComplete>("LevelComplete");
  ComponentRegistry::Register<UiManager>("UiManager");
  ComponentRegistry::Register<CameraManager>("CameraManager");
  ComponentRegistry::Register<DebugManager>("DebugManager");
  ComponentRegistry::Register<DebugButton>("DebugButton");
  ComponentRegistry::Register<MyDollyCart>("MyDollyCart");
  // This entry is what exposes the cart's m_Position to timelines.
  platform::TimelineTargets::Register<MyDollyCart>("MyDollyCart");
  ComponentRegistry::Register<LevelCamera>("LevelCamera");
  ComponentRegistry::Register<LevelReplayCamera>("LevelReplayCamera");
}
