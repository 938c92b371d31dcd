#include "app/modules/Modules.h"

#include "level/Debris.h"
#include "level/MeshBreaker.h"
#include "platform/core/Application.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/resources/ComponentRegistry.h"

// One physics world per scene, stepped in every fixed step after the FixedUpdate hooks; the mesh breaker
// that throws its pieces into it.
void InstallPhysics(platform::Application& app, const AppOptions& /*options*/) {
  platform::RegisterPhysicsTypes();
  platform::ComponentRegistry::Register<MeshBreaker>("MeshBreaker");
  platform::ComponentRegistry::Register<Debris>("Debris");
  app.AddSystem<platform::PhysicsSystem>();
}
