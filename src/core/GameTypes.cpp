#include "core/GameTypes.h"

#include "core/Enums.h"
#include "core/GameManager.h"
#include "core/LevelList.h"
#include "core/LevelManager.h"
#include "core/MainManager.h"
#include "platform/resources/ComponentRegistry.h"

void RegisterGameEnumNames() {
  platform::RegisterEnumNames<PlayerIkType>({{"None", PlayerIkType::None},
                                             {"Head", PlayerIkType::Head},
                                             {"Body", PlayerIkType::Body},
                                             {"LeftHand", PlayerIkType::LeftHand},
                                             {"RightHand", PlayerIkType::RightHand},
                                             {"LeftLeg", PlayerIkType::LeftLeg},
                                             {"RightLeg", PlayerIkType::RightLeg},
                                             {"All", PlayerIkType::All}});
  platform::RegisterEnumNames<EnemyWeakPointType>({{"None", EnemyWeakPointType::None},
                                                   {"Head", EnemyWeakPointType::Head},
                                                   {"Body", EnemyWeakPointType::Body},
                                                   {"LeftHand", EnemyWeakPointType::LeftHand},
                                                   {"RightHand", EnemyWeakPointType::RightHand},
                                                   {"LeftLeg", EnemyWeakPointType::LeftLeg},
                                                   {"RightLeg", EnemyWeakPointType::RightLeg},
                                                   {"All", EnemyWeakPointType::All}});
}

void RegisterCoreTypes() {
  RegisterGameEnumNames();
  RegisterLevelListAsset();
  platform::ComponentRegistry::Register<MainManager>("MainManager");
  platform::ComponentRegistry::Register<GameManager>("GameManager");
  platform::ComponentRegistry::Register<LevelManager>("LevelManager");
}
