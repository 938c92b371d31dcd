/*
 * Binds the name "SoundManager" to its component class in the registry.
 */
#include "sound/SoundTypes.h"

#include "platform/resources/ComponentRegistry.h"
#include "sound/SoundManager.h"

void RegisterSoundTypes() {
  platform::ComponentRegistry::Register<Vorlan::SoundManager>("SoundManager");
}
