/*
 * Keeps a body's settings in plain fields and carries them over to a Bullet body once the physics
 * world has made one. Enabling registers the component with its scene's world; mass and kinematic
 * changes are handed to that world, while drag, gravity and collision mode go straight onto the
 * Bullet body through ApplyMaterialSettings. Forces and pose queries first go through LiveBody,
 * which brings pending shape changes up to date, and without a live body forces are dropped and
 * poses come from the transform.
 */
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace platform {

namespace {

// The lower bound stays above zero because Bullet treats a body of zero mass as static.
constexpr float kMinMass = 1e-7f;
constexpr float kMaxMass = 1e9f;

float NonNegative(float v, const char* what) {
  if (std::isfinite(v) && v >= 0.f) return v;
  Log::Warning(std::string("Rigidbody: ") + what + " must be a finite value of at least 0; using 0");
  return 0.f;
}

}  // namespace

Rigidbody::Rigidbody() = default;

// The world lists its bodies by raw pointer, so it has to let go of this one before the fields are
// destroyed.
Rigidbody::~Rigidbody() {
  if (_world) _world->Remove(*this);
}

bool Rigidbody::Finite(const glm::vec3& v, const char* what) {
  if (IsFinite(v)) return true;
  Log::Warning(std::string("Rigidbody.") + what + ": ignored a non-finite vector");
  return false;
}

void Rigidbody::SetMass(float mass) {
  if (!std::isfinite(mass) || mass < kMinMass || mass > kMaxMass) {
    Log::Warning("Rigidbody.SetMass: " + std::to_string(mass) + " is out of range; clamped");
    mass = std::isfinite(mass) ? std::clamp(mass, kMinMass, kMaxMass) : 1.f;
  }
  if (mass == _mass) return;
  _mass = mass;
  if (_world) _world->BodyChanged(*this);
}

void Rigidbody::SetDrag(float drag) {
  _drag = NonNegative(drag, "drag");
  ApplyMaterialSettings();
}

void Rigidbody::SetAngularDrag(float angularDrag) {
  _angularDrag = NonNegative(angularDrag, "angularDrag");
  ApplyMaterialSettings();
}

void Rigidbody::SetUseGravity(bool useGravity) {
  _useGravity = useGravity;
  ApplyMaterialSettings();
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (_isKinematic == kinematic) return;
  _isKinematic = kinematic;
  if (_world) _world->BodyChanged(*this);
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
  _collisionDetectionMode = mode;
  ApplyMaterialSettings();
}

void Rigidbody::SetMaxAngularVelocity(float radiansPerSecond) {
  _maxAngularVelocity = NonNegative(radiansPerSecond, "maxAngularVelocity");
}

void Rigidbody::ApplyMaterialSettings() {
  if (!_body) return;
  // Bullet multiplies velocity by (1 - damping)^dt, so this form gives a decay of exp(-drag * dt)
  // whatever the step length. A drag of 1 becomes a damping of about 0.632, and a 0.02 s step
  // keeps about 98% of the speed.
  _body->setDamping(1.f - std::exp(-_drag), 1.f - std::exp(-_angularDrag));
  const bool gravity = _useGravity && !_isKinematic;
  if (gravity) {
    _body->setFlags(_body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    _body->setGravity(_world ? _world->dynamics().getGravity() : ToBt(glm::vec3(0.f, -9.81f, 0.f)));
  } else {
    // Without this flag Bullet would put the world's gravity back when the body is added to the
    // world or the world's gravity is set.
    _body->setFlags(_body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    _body->setGravity(btVector3(0.f, 0.f, 0.f));
  }
  const bool continuous = _collisionDetectionMode != CollisionDetectionMode::Discrete && !_isKinematic;
  // A motion threshold of 0 switches Bullet's continuous collision off, so the radius has a floor:
  // an inner radius of 0 still gives a threshold of 0.0005.
  const float radius = std::max(_innerRadius, 1e-3f);
  _body->setCcdMotionThreshold(continuous ? radius * 0.5f : 0.f);
  _body->setCcdSweptSphereRadius(continuous ? radius * 0.9f : 0.f);
}

void Rigidbody::OnTransformChanged() {
  if (_world) _world->Touch(*this);
}

void Rigidbody::OnLayerChanged() {
  if (_world) _world->Touch(*this);
}

// Although const, this can make the world refresh all that is pending. The refresh may still leave
// the body out of the world, so _inWorld is read again afterwards and callers must handle null.
btRigidBody* Rigidbody::LiveBody() const {
  if (!_world) return nullptr;
  if (_shapeDirty || !_inWorld) _world->Refresh();
  return _inWorld ? _body.get() : nullptr;
}

glm::vec3 Rigidbody::velocity() const {
  return _body ? ToGlm(_body->getLinearVelocity()) : _velocity;
}

void Rigidbody::SetVelocity(const glm::vec3& velocity) {
  if (!Finite(velocity, "SetVelocity")) return;
  _velocity = velocity;
  if (_body) {
    _body->setLinearVelocity(ToBt(velocity));
    // Setting a velocity does not wake a sleeping Bullet body, so it is activated here.
    if (!_isKinematic) _body->activate(true);
  }
}

glm::vec3 Rigidbody::angularVelocity() const {
  return _body ? ToGlm(_body->getAngularVelocity()) : _angularVelocity;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& angularVelocity) {
  if (!Finite(angularVelocity, "SetAngularVelocity")) return;
  _angularVelocity = angularVelocity;
  if (_body) {
    _body->setAngularVelocity(ToBt(angularVelocity));
    if (!_isKinematic) _body->activate(true);
  }
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
  if (btRigidBody* body = LiveBody()) return ToGlm(body->getCenterOfMassPosition());
  return transform()->TransformPoint(glm::vec3(0.f));
}

glm::vec3 Rigidbody::position() const {
  if (btRigidBody* body = LiveBody()) {
    // Bullet's frame is the transform's pose times the principal frame, so the inverse takes it
    // back. Unrotated, with the centre of mass 1 above the transform, a Bullet body at y = 3 gives
    // a position of y = 2.
    const btTransform pose =
        body->getWorldTransform() * ToBt(_principalPosition, _principalRotation).inverse();
    return ToGlm(pose.getOrigin());
  }
  return transform()->position();
}

glm::quat Rigidbody::rotation() const {
  if (btRigidBody* body = LiveBody()) {
    return glm::normalize(ToGlm(body->getWorldTransform().getRotation()) * glm::inverse(_principalRotation));
  }
  return transform()->rotation();
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (!Finite(force, "AddForce")) return;
  btRigidBody* body = LiveBody();
  if (!body || _isKinematic) return;
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force:
      body->applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      // Multiplying by the mass cancels Bullet's division by it: an acceleration of 3 on a mass of
      // 2 is applied as a force of 6.
      body->applyCentralForce(f * _mass);
      break;
    case ForceMode::Impulse:
      body->applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      body->setLinearVelocity(body->getLinearVelocity() + f);
      break;
  }
  body->activate(true);
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  if (!Finite(torque, "AddTorque")) return;
  btRigidBody* body = LiveBody();
  if (!body || _isKinematic) return;
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force:
      body->applyTorque(t);
      break;
    case ForceMode::Acceleration:
      // Inverting the inverse inertia tensor gives the inertia itself, which turns an angular
      // acceleration into the torque that produces it.
      body->applyTorque(body->getInvInertiaTensorWorld().inverse() * t);
      break;
    case ForceMode::Impulse:
      body->applyTorqueImpulse(t);
      break;
    case ForceMode::VelocityChange:
      body->setAngularVelocity(body->getAngularVelocity() + t);
      break;
  }
  body->activate(true);
}

void Rigidbody::AddExplosionForce(float explosionForce, const glm::vec3& explosionPosition,
                                  float explosionRadius, float upwardsModifier, ForceMode mode) {
  if (!std::isfinite(explosionForce) || !std::isfinite(explosionRadius) || !std::isfinite(upwardsModifier) ||
      !Finite(explosionPosition, "AddExplosionForce")) {
    Log::Warning("Rigidbody.AddExplosionForce: ignored non-finite arguments");
    return;
  }
  btRigidBody* body = LiveBody();
  if (!body || _isKinematic) return;
  const glm::vec3 com = ToGlm(body->getCenterOfMassPosition());
  const float distance = glm::length(com - explosionPosition);
  if (explosionRadius > 0.f && distance >= explosionRadius) return;
  // Falloff uses the true explosion position, not the lowered centre: 4 away with a radius of 10
  // leaves 0.6 of the force.
  const float falloff = explosionRadius > 0.f ? 1.f - distance / explosionRadius : 1.f;
  // Lowering the centre tilts the push upwards, as a blast from the ground would.
  const glm::vec3 centre = explosionPosition - glm::vec3(0.f, upwardsModifier, 0.f);
  glm::vec3 direction = com - centre;
  const float length = glm::length(direction);
  // With the centre of mass on the lowered centre there is no direction to normalise, so the push
  // goes straight up.
  direction = length > 1e-6f ? direction / length : glm::vec3(0.f, 1.f, 0.f);
  AddForce(direction * (explosionForce * falloff), mode);
}

bool Rigidbody::IsSleeping() const {
  // Reads the body directly instead of through LiveBody, so asking never sets off a refresh.
  return _body && _inWorld && !_isKinematic && !_body->isActive();
}

void Rigidbody::Sleep() {
  if (btRigidBody* body = LiveBody(); body && !_isKinematic) {
    // Bullet keeps a sleeping body's velocities, so without clearing them it would move off again
    // on waking.
    body->setLinearVelocity(btVector3(0.f, 0.f, 0.f));
    body->setAngularVelocity(btVector3(0.f, 0.f, 0.f));
    body->setActivationState(ISLAND_SLEEPING);
  }
}

void Rigidbody::WakeUp() {
  if (btRigidBody* body = LiveBody(); body && !_isKinematic) body->activate(true);
}

void Rigidbody::OnEnable() {
  if (PhysicsWorld* world = PhysicsSystem::WorldFor(gameObject()->scene())) world->Add(*this);
}

void Rigidbody::OnDisable() {
  if (_world) _world->Remove(*this);
}

// The names are bound to the stored fields, not to the setters with their range checks, and the
// two velocities are the held values rather than the Bullet body's.
void Rigidbody::Describe(FieldSet<Rigidbody>& fields) {
  fields.Field("mass", &Rigidbody::_mass);
  fields.Field("drag", &Rigidbody::_drag);
  fields.Field("angularDrag", &Rigidbody::_angularDrag);
  fields.Field("useGravity", &Rigidbody::_useGravity);
  fields.Field("isKinematic", &Rigidbody::_isKinematic);
  fields.Field("collisionDetectionMode", &Rigidbody::_collisionDetectionMode);
  fields.Field("maxAngularVelocity", &Rigidbody::_maxAngularVelocity);
  fields.Field("velocity", &Rigidbody::_velocity);
  fields.Field("angularVelocity", &Rigidbody::_angularVelocity);
}

}  // namespace platform
