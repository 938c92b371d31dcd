/*
 * Registers the two input components with the component registry under their own class names.
 */
#include "input/InputTypes.h"

#include "input/DfButton.h"
#include "input/InputManager.h"
#include "platform/resources/ComponentRegistry.h"

void RegisterInputTypes() {
  platform::ComponentRegistry::Register<DfButton>("DfButton");
  platform::ComponentRegistry::Register<InputManager>("InputManager");
}
