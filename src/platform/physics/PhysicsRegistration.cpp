/*
 * Binds the names used in content to the physics component types and to the values of
 * CollisionDetectionMode. The names are string literals, so renaming a class here leaves its
 * content name as it was.
 */
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/resources/ComponentRegistry.h"

namespace platform {

void RegisterPhysicsTypes() {
  // Each mode is paired with its name by hand; a new enumerator needs its own entry.
  RegisterEnumNames<CollisionDetectionMode>(
      {{"Discrete", CollisionDetectionMode::Discrete},
       {"Continuous", CollisionDetectionMode::Continuous},
       {"ContinuousDynamic", CollisionDetectionMode::ContinuousDynamic},
       {"ContinuousSpeculative", CollisionDetectionMode::ContinuousSpeculative}});
  ComponentRegistry::Register<Rigidbody>("Rigidbody");
  ComponentRegistry::Register<BoxCollider>("BoxCollider");
  ComponentRegistry::Register<SphereCollider>("SphereCollider");
  ComponentRegistry::Register<CapsuleCollider>("CapsuleCollider");
  ComponentRegistry::Register<MeshCollider>("MeshCollider");
  ComponentRegistry::Register<CharacterJoint>("CharacterJoint");
}

}  // namespace platform
