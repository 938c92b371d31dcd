/*
 * Binds the component classes of level play to the string names the content loader looks them up
 * by. One call fills two registries: ComponentRegistry for the components, and TimelineTargets for
 * the two classes a timeline also addresses. It has to run before level content that uses these
 * names is loaded.
 */
#include "level/LevelTypes.h"

#include "level/ColliderEvent.h"
#include "level/Debris.h"
#include "level/EffectManager.h"
#include "level/Enemy.h"
#include "level/EnemyAttackTrail.h"
#include "level/EnemyHit.h"
#include "level/EnemyShield.h"
#include "level/EnemyWeakPointUi.h"
#include "level/IkAnimation.h"
#include "level/IkAnimationTarget.h"
#include "level/Level.h"
#include "level/MeshBreaker.h"
#include "level/Player.h"
#include "level/PlayerHit.h"
#include "level/PlayerIkCollider.h"
#include "level/PlayerIkTransform.h"
#include "level/PlayerIkUi.h"
#include "level/PlayerIkUiArrow.h"
#include "level/PlayerModel.h"
#include "level/RagdollImpact.h"
#include "platform/resources/ComponentRegistry.h"
#include "platform/timeline/TimelineTargets.h"

// The strings are the contract with the content, so renaming a class here leaves content working
// as long as its string stays the same. A new component type needs its own line.
void RegisterLevelTypes() {
  using platform::ComponentRegistry;
  ComponentRegistry::Register<Level>("Level");
  // Level is entered a second time, under the same name, so that timeline tracks can reach it as
  // well as the component loader.
  platform::TimelineTargets::Register<Level>("Level");
  ComponentRegistry::Register<EffectManager>("EffectManager");
  ComponentRegistry::Register<Player>("Player");
  ComponentRegistry::Register<PlayerHit>("PlayerHit");
  ComponentRegistry::Register<PlayerModel>("PlayerModel");
  ComponentRegistry::Register<PlayerCanvas>("PlayerCanvas");
  ComponentRegistry::Register<PlayerIkTransform>("PlayerIkTransform");
  ComponentRegistry::Register<PlayerIkUi>("PlayerIkUi");
  ComponentRegistry::Register<PlayerIkUiArrow>("PlayerIkUiArrow");
  ComponentRegistry::Register<PlayerIkCollider>("PlayerIkCollider");
  ComponentRegistry::Register<Enemy>("Enemy");
  ComponentRegistry::Register<EnemyWeakPointUi>("EnemyWeakPointUi");
  ComponentRegistry::Register<EnemyHit>("EnemyHit");
  ComponentRegistry::Register<EnemyShield>("EnemyShield");
  ComponentRegistry::Register<EnemyAttackTrail>("EnemyAttackTrail");
  // The trail needs both entries too: the first for loading it as a component, this one for
  // timelines.
  platform::TimelineTargets::Register<EnemyAttackTrail>("EnemyAttackTrail");
  ComponentRegistry::Register<ColliderEvent>("ColliderEvent");
  ComponentRegistry::Register<IkAnimation>("IkAnimation");
  ComponentRegistry::Register<IkAnimationTarget>("IkAnimationTarget");
  ComponentRegistry::Register<MeshBreaker>("MeshBreaker");
  ComponentRegistry::Register<Debris>("Debris");
  ComponentRegistry::Register<RagdollImpact>("RagdollImpact");
}
