#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/resources/ContentReader.h"

class btRigidBody;
class btCollisionShape;
class btCompoundShape;

namespace platform {

class PhysicsWorld;
struct PhysicsLink;
class Collider;
class CharacterJoint;

// A body moved by the physics world. Dynamic bodies are simulated and write their pose back to the
// transform after each step; kinematic bodies follow their transform (moving with the velocity that takes
// them there, so they push dynamic bodies and sweep triggers). A transform written by code teleports a
// dynamic body at the next step. Mass properties come from the attached colliders.
class Rigidbody final : public Component, private TransformWatcher {
 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass() const { return _mass; }
  void SetMass(float mass);
  float drag() const { return _drag; }
  void SetDrag(float drag);
  float angularDrag() const { return _angularDrag; }
  void SetAngularDrag(float angularDrag);
  bool useGravity() const { return _useGravity; }
  void SetUseGravity(bool useGravity);
  bool isKinematic() const { return _isKinematic; }
  void SetIsKinematic(bool kinematic);
  CollisionDetectionMode collisionDetectionMode() const { return _collisionDetectionMode; }
  void SetCollisionDetectionMode(CollisionDetectionMode mode);
  float maxAngularVelocity() const { return _maxAngularVelocity; }
  void SetMaxAngularVelocity(float radiansPerSecond);

  // Velocity of the centre of mass, world space.
  glm::vec3 velocity() const;
  void SetVelocity(const glm::vec3& velocity);
  // Radians per second, world space.
  glm::vec3 angularVelocity() const;
  void SetAngularVelocity(const glm::vec3& angularVelocity);

  glm::vec3 worldCenterOfMass() const;
  // Pose of the body as the physics world has it (the transform's after each step).
  glm::vec3 position() const;
  glm::quat rotation() const;

  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  // A push away from `explosionPosition` (lowered by upwardsModifier, which lifts the push) through the
  // centre of mass, falling off linearly to zero at explosionRadius; a radius of zero or less has no
  // falloff and no limit.
  void AddExplosionForce(float explosionForce, const glm::vec3& explosionPosition, float explosionRadius,
                         float upwardsModifier = 0.f, ForceMode mode = ForceMode::Force);

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(FieldSet<Rigidbody>& fields);

 private:
  friend class PhysicsWorld;
  friend class CharacterJoint;
  friend struct PhysicsLink;

  void OnTransformChanged() override;
  void OnLayerChanged() override;

  // The world's body, with shapes and mass up to date; null without a physics world.
  btRigidBody* LiveBody() const;
  void ApplyMaterialSettings();  // drag, gravity and continuous collision onto the Bullet body
  static bool Finite(const glm::vec3& v, const char* what);

  float _mass = 1.f;
  float _drag = 0.f;
  float _angularDrag = 0.05f;
  bool _useGravity = true;
  bool _isKinematic = false;
  CollisionDetectionMode _collisionDetectionMode = CollisionDetectionMode::Discrete;
  float _maxAngularVelocity = 50.f;
  // Held until the body exists.
  glm::vec3 _velocity{0.f};
  glm::vec3 _angularVelocity{0.f};

  // World side.
  PhysicsWorld* _world = nullptr;
  std::size_t _worldIndex = 0;
  std::unique_ptr<btRigidBody> _body;
  std::unique_ptr<btCompoundShape> _compound;
  std::unique_ptr<btCollisionShape> _placeholder;  // for a body with no solid shape
  std::unique_ptr<PhysicsLink> _link;
  std::vector<Collider*> _colliders;  // every attached collider
  std::vector<Collider*> _carried;    // those in the body's shape, in child order
  // Transform pose to centre-of-mass frame.
  glm::vec3 _principalPosition{0.f};
  glm::quat _principalRotation{1.f, 0.f, 0.f, 0.f};
  float _innerRadius = 0.f;  // for continuous collision
  std::uint64_t _seenStamp = 0;
  std::int32_t _seenLayer = -1;
  std::uint32_t _revision = 0;  // bumped whenever the body's frame or Bullet object changes
  bool _inWorld = false;
  bool _shapeDirty = true;
  bool _triggerOnly = false;  // every carried collider is a trigger
  bool _nonFiniteLogged = false;
};

}  // namespace platform
