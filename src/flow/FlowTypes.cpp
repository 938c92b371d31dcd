/*
 * Maps the type names used in templates to the flow managers, so it must run before the boot scene
 * is instantiated.
 */
#include "flow/FlowTypes.h"

#include "flow/GameManager.h"
#include "flow/LevelManager.h"
#include "flow/MainManager.h"
#include "platform/resources/ComponentRegistry.h"

void RegisterFlowTypes() {
  platform::ComponentRegistry::Register<MainManager>("MainManager");
  platform::ComponentRegistry::Register<GameManager>("GameManager");
  platform::ComponentRegistry::Register<LevelManager>("LevelManager");
}
