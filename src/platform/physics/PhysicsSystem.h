#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/Application.h"

namespace platform {

class PhysicsWorld;
class Scene;

// What a world holds after its last step, for benchmarks and diagnostics.
struct PhysicsStats {
  std::size_t touchingPairs = 0;  // collider pairs in contact or overlapping
  int manifolds = 0;              // contact manifolds of the narrow phase
  int awakeBodies = 0;            // dynamic bodies that are not asleep
  int solvedJoints = 0;           // joints the solver has (those with a body that physics moves)
};

// Owns one physics world per scene and steps it in every fixed step: transforms into bodies, the Bullet
// step of Time::fixedDeltaTime() game seconds, poses back into transforms, then trigger and collision
// callbacks. Colliders and bodies of a scene take part only while a system is installed.
class PhysicsSystem final : public EngineSystem {
 public:
  PhysicsSystem();
  ~PhysicsSystem() override;

  SystemOrder order() const override { return SystemOrder::Physics; }
  void OnFixedStep() override;

  // The world of `scene`, made on first use; null when no system is installed.
  static PhysicsWorld* WorldFor(Scene& scene);
  static PhysicsWorld* ActiveWorld();
  // The active world's numbers; all zero without a system.
  static PhysicsStats ActiveStats();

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
