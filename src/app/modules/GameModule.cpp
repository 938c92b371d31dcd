#include "app/modules/Modules.h"

#include "core/GameTypes.h"
#include "flow/FlowTypes.h"
#include "input/InputTypes.h"
#include "level/LevelTypes.h"
#include "math/MathTypes.h"
#include "presentation/PresentationTypes.h"
#include "services/ServiceTypes.h"
#include "sound/SoundTypes.h"

// Every game folder names its own types, lowest layer first.
void InstallGame(platform::Application& /*app*/, const AppOptions& /*options*/) {
  RegisterCoreTypes();
  RegisterInputTypes();
  RegisterSoundTypes();
  RegisterMathTypes();
  RegisterServicesTypes();
  RegisterPresentationTypes();
  RegisterLevelTypes();
  RegisterFlowTypes();
}
