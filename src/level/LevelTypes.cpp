#include "level/LevelTypes.h"

#include "level/Debris.h"
#include "level/EffectManager.h"
#include "level/IkAnimation.h"
#include "level/IkAnimationTarget.h"
#include "level/Level.h"
#include "level/MeshBreaker.h"
#include "platform/resources/ComponentRegistry.h"
#include "platform/timeline/TimelineTargets.h"

void RegisterLevelTypes() {
  using platform::ComponentRegistry;
  ComponentRegistry::Register<Level>("Level");
  platform::TimelineTargets::Register<Level>("Level");
  ComponentRegistry::Register<EffectManager>("EffectManager");
  ComponentRegistry::Register<IkAnimation>("IkAnimation");
  ComponentRegistry::Register<IkAnimationTarget>("IkAnimationTarget");
  ComponentRegistry::Register<MeshBreaker>("MeshBreaker");
  ComponentRegistry::Register<Debris>("Debris");
}
