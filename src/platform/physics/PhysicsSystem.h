#pragma once

#include <memory>
#include <vector>

#include "platform/core/Application.h"

namespace platform {

class PhysicsWorld;
class Scene;

// Owns one physics world per scene and steps it in every fixed step: transforms into bodies, the Bullet
// step of Time::fixedDeltaTime() game seconds, poses back into transforms, then trigger and collision
// callbacks. Colliders and bodies of a scene take part only while a system is installed.
class PhysicsSystem final : public EngineSystem {
 public:
  PhysicsSystem();
  ~PhysicsSystem() override;

  void OnFixedStep() override;

  // The world of `scene`, made on first use; null when no system is installed.
  static PhysicsWorld* WorldFor(Scene& scene);
  static PhysicsWorld* ActiveWorld();

 private:
  struct Entry;
  std::vector<std::unique_ptr<Entry>> _worlds;
  static PhysicsSystem* s_instance;
};

}  // namespace platform

namespace platform {
// Registers the physics component types and enumerations with the content reader; once at start-up.
void RegisterPhysicsTypes();
}  // namespace platform
