/*
 * Registers the core enumeration names and the level list asset with the content loader, with
 * RegisterCoreTypes as the entry point.
 */
#include "core/GameTypes.h"

#include "core/Enums.h"
#include "core/LevelList.h"
#include "platform/resources/ComponentRegistry.h"

namespace {
// Both enumerations name the same body parts with the same values.
template <class E>
void RegisterBodyPartNames() {
  // These strings are the spellings content can use. A new body part needs a line here and an
  // enumerator in both enumerations, or the template no longer compiles.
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
}
