/*
 * Makes LineGenerator known to the component registry under its name.
 */
#include "math/MathTypes.h"

#include "math/LineGenerator.h"
#include "platform/resources/ComponentRegistry.h"

void RegisterMathTypes() {
  platform::ComponentRegistry::Register<LineGenerator>("LineGenerator");
}
