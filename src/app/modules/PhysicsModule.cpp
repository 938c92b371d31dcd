#include "app/modules/Modules.h"

#include "platform/core/Application.h"
#include "platform/physics/PhysicsSystem.h"

// One physics world per scene, stepped in every fixed step after the FixedUpdate hooks.
void InstallPhysics(platform::Application& app, const AppOptions& /*options*/) {
  platform::RegisterPhysicsTypes();
  app.AddSystem<platform::PhysicsSystem>();
}
