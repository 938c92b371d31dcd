#include "core/GameTypes.h"

#include "core/Enums.h"
#include "core/GameManager.h"
#include "core/LevelList.h"
#include "core/LevelManager.h"
#include "core/MainManager.h"
#include "platform/resources/ComponentRegistry.h"

namespace {
// Both enumerations name the same body parts with the same values.
template <class E>
void RegisterBodyPartNames() {
  platform::RegisterEnumNames<E>({{"None", E::None},
                                  {"Head", E::Head},
                                  {"Body", E::Body},
                                  {"LeftHand", E::LeftHand},
                                  {"RightHand", E::RightHand},
                                  {"LeftLeg", E::LeftLeg},
                                  {"RightLeg", E::RightLeg},
                                  {"All", E::All}});
}
}  // namespace

void RegisterGameEnumNames() {
  RegisterBodyPartNames<PlayerIkType>();
  RegisterBodyPartNames<EnemyWeakPointType>();
}

void RegisterCoreTypes() {
  RegisterGameEnumNames();
  RegisterLevelListAsset();
  platform::ComponentRegistry::Register<MainManager>("MainManager");
  platform::ComponentRegistry::Register<GameManager>("GameManager");
  platform::ComponentRegistry::Register<LevelManager>("LevelManager");
}
