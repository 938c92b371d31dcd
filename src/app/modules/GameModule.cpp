#include "app/modules/Modules.h"

#include "core/GameTypes.h"
#include "level/ColliderEvent.h"
#include "level/ColliderEvent.h"
#include "level/EffectManager.h"
#include "level/Enemy.h"
#include "level/EnemyAttackTrail.h"
#include "level/EnemyHit.h"
#include "level/EnemyShield.h"
#include "level/EnemyWeakPointUi.h"
#include "level/Enemy.h"
#include "level/EnemyAttackTrail.h"
#include "level/EnemyHit.h"
#include "level/EnemyShield.h"
#include "level/EnemyWeakPointUi.h"
#include "level/Level.h"
#include "level/Player.h"
#include "level/PlayerHit.h"
#include "level/PlayerIkCollider.h"
#include "level/PlayerIkTransform.h"
#include "level/PlayerIkUi.h"
#include "level/PlayerIkUiArrow.h"
#include "level/PlayerModel.h"
#include "math/LineGenerator.h"
#include "platform/core/Application.h"
#include "platform/resources/ComponentRegistry.h"
#include "platform/timeline/TimelineTargets.h"
#include "presentation/CameraManager.h"
#include "presentation/DebugManager.h"
#include "presentation/UiManager.h"
#include "services/SystemService.h"

void InstallGame(platform::Application& /*app*/, const AppOptions& /*options*/) {
  using platform::ComponentRegistry;
  RegisterCoreTypes();
  ComponentRegistry::Register<Level>("Level");
  ComponentRegistry::Register<LineGenerator>("LineGenerator");
  platform::TimelineTargets::Register<Level>("Level");
  ComponentRegistry::Register<EffectManager>("EffectManager");
  ComponentRegistry::Register<Enemy>("Enemy");
  ComponentRegistry::Register<EnemyWeakPointUi>("EnemyWeakPointUi");
  ComponentRegistry::Register<EnemyHit>("EnemyHit");
  ComponentRegistry::Register<EnemyShield>("EnemyShield");
  ComponentRegistry::Register<EnemyAttackTrail>("EnemyAttackTrail");
  platform::TimelineTargets::Register<EnemyAttackTrail>("EnemyAttackTrail");
  ComponentRegistry::Register<ColliderEvent>("ColliderEvent");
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
  platform::TimelineTargets::Register<EnemyAttackTrail>("EnemyAttackTrail");
  ComponentRegistry::Register<ColliderEvent>("ColliderEvent");
  ComponentRegistry::Register<CameraManager>("CameraManager");
  ComponentRegistry::Register<UiManager>("UiManager");
  ComponentRegistry::Register<DebugManager>("DebugManager");
  ComponentRegistry::Register<Vorlan::HyperCasual::SystemService>("SystemService");
}
