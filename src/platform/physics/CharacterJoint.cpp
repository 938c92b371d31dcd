/*
 * Holds the settings of a swing-and-twist joint and passes changes on to the physics world. The
 * setters store a value and, where the built constraint depends on it, raise _dirty; no Bullet
 * call is made here, as PhysicsWorld, a friend of the class, works from these fields. A joint
 * enters the world of its object's scene in OnEnable and leaves it in OnDisable or, at the latest,
 * in the destructor.
 */
#include "platform/physics/CharacterJoint.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace platform {

void SoftJointLimit::Describe(FieldSet<SoftJointLimit>& fields) {
  fields.Field("limit", &SoftJointLimit::limit);
}

CharacterJoint::CharacterJoint() = default;

// The body runs before the members are destroyed, so _constraint still exists while the world lets
// go of the joint.
CharacterJoint::~CharacterJoint() {
  if (_world) _world->Remove(*this);
}

void CharacterJoint::SetConnectedBody(Rigidbody* body) {
  _connectedBody = body;
  _hasConnectedFrame = false;  // a new partner: its side of the joint is where it lies now
  MarkDirty();
}

// A non-finite anchor is ignored and the old one stays. An accepted one also drops the connected
// frame, which was taken at the old anchor and would otherwise drag the bodies towards it.
void CharacterJoint::SetAnchor(const glm::vec3& anchor) {
  if (!IsFinite(anchor)) return;
  _anchor = anchor;
  _hasConnectedFrame = false;
  MarkDirty();
}

void CharacterJoint::SetAxis(const glm::vec3& axis) {
  if (!IsFinite(axis)) return;
  _axis = axis;
  _hasConnectedFrame = false;
  MarkDirty();
}

void CharacterJoint::SetSwingAxis(const glm::vec3& swingAxis) {
  if (!IsFinite(swingAxis)) return;
  _swingAxis = swingAxis;
  _hasConnectedFrame = false;
  MarkDirty();
}

// The limit setters keep the connected frame: they change how far the limb may turn from its rest
// pose, not the pose itself.
void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit) {
  _lowTwistLimit = limit;
  MarkDirty();
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit) {
  _highTwistLimit = limit;
  MarkDirty();
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit) {
  _swing1Limit = limit;
  MarkDirty();
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit) {
  _swing2Limit = limit;
  MarkDirty();
}

void CharacterJoint::SetEnableCollision(bool enable) {
  _enableCollision = enable;
  MarkDirty();
}

// NaN and infinity keep the previous value, and a negative distance becomes 0. The joint is not
// marked dirty, since projection is a correction made after the step.
void CharacterJoint::SetProjectionDistance(float distance) {
  _projectionDistance = std::isfinite(distance) ? std::max(distance, 0.f) : _projectionDistance;
}

void CharacterJoint::SetProjectionAngle(float degrees) {
  _projectionAngle = std::isfinite(degrees) ? std::max(degrees, 0.f) : _projectionAngle;
}

void CharacterJoint::OnEnable() {
  if (PhysicsWorld* world = PhysicsSystem::WorldFor(gameObject()->scene())) world->Add(*this);
}

void CharacterJoint::OnDisable() {
  if (_world) _world->Remove(*this);
}

void CharacterJoint::Describe(FieldSet<CharacterJoint>& fields) {
  fields.Field("connectedBody", &CharacterJoint::_connectedBody);
  fields.Field("anchor", &CharacterJoint::_anchor);
  fields.Field("axis", &CharacterJoint::_axis);
  fields.Field("swingAxis", &CharacterJoint::_swingAxis);
  fields.Field("lowTwistLimit", &CharacterJoint::_lowTwistLimit);
  fields.Field("highTwistLimit", &CharacterJoint::_highTwistLimit);
  fields.Field("swing1Limit", &CharacterJoint::_swing1Limit);
  fields.Field("swing2Limit", &CharacterJoint::_swing2Limit);
  fields.Field("enableCollision", &CharacterJoint::_enableCollision);
  fields.Field("enableProjection", &CharacterJoint::_enableProjection);
  fields.Field("projectionDistance", &CharacterJoint::_projectionDistance);
  fields.Field("projectionAngle", &CharacterJoint::_projectionAngle);
}

}  // namespace platform
