#include "platform/physics/internal/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/internal/LimbConstraint.h"

namespace platform {

// ---- joints ----

void PhysicsWorld::RefreshJoint(CharacterJoint& j) {
  // The body a joint was built on is still the one: a body that leaves the world drops its joints first.
  Rigidbody* body = j._builtBody ? j._builtBody : j.gameObject()->GetComponent<Rigidbody>();
  if (!body || body->_world != this || !body->_inWorld) {
    if (!body && !j._warned) {
      j._warned = true;
      Log::Warning("CharacterJoint on " + NameOf(j) +
                   " needs a Rigidbody on the same object; it does nothing");
    }
    DropJoint(j);
    return;
  }
  Rigidbody* connected = j._connectedBody.get();
  if (connected == body) {
    if (!j._warned) {
      j._warned = true;
      Log::Warning("CharacterJoint on " + NameOf(j) + " is connected to its own body; it does nothing");
    }
    DropJoint(j);
    return;
  }
  if (connected && (connected->_world != this || !connected->_inWorld)) {
    DropJoint(j);  // the partner is inactive: no joint until it is back
    return;
  }
  if (j._constraint && !j._dirty && body == j._builtBody && connected == j._builtConnected &&
      body->_revision == j._builtRevision &&
      (!connected || connected->_revision == j._builtConnectedRevision)) {
    PlaceJoint(j);
    return;
  }
  BuildJoint(j, *body, connected);
}

void PhysicsWorld::DropJoint(CharacterJoint& j) {
  if (j._constraint) {
    btTypedConstraint* c = j._constraint.get();
    if (j._solved) {
      _dynamics->removeConstraint(c);  // and the bodies' references to it
    } else {
      c->getRigidBodyA().removeConstraintRef(c);
      c->getRigidBodyB().removeConstraintRef(c);
    }
    j._solved = false;
    j._constraint.reset();
  }
  j._builtBody = nullptr;
  j._builtConnected = nullptr;
}

namespace {

// Orthonormal joint frame: x along the twist axis, z along the swing axis made perpendicular to it.
glm::quat JointBasis(const glm::vec3& axis, const glm::vec3& swingAxis) {
  glm::vec3 x = glm::length(axis) > 1e-6f ? glm::normalize(axis) : glm::vec3(1.f, 0.f, 0.f);
  glm::vec3 z = swingAxis - x * glm::dot(swingAxis, x);
  if (glm::length(z) < 1e-4f) {
    z = std::abs(x.y) < 0.9f ? glm::cross(x, glm::vec3(0.f, 1.f, 0.f))
                             : glm::cross(x, glm::vec3(1.f, 0.f, 0.f));
  }
  z = glm::normalize(z);
  const glm::vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

struct JointSpans {
  float swing1, swing2, twist, twistMiddle;  // radians
};

JointSpans SpansOf(const CharacterJoint& j) {
  auto degrees = [](float v) { return std::isfinite(v) ? v : 0.f; };
  float low = std::clamp(degrees(j.lowTwistLimit().limit), -177.f, 177.f);
  float high = std::clamp(degrees(j.highTwistLimit().limit), -177.f, 177.f);
  if (low > high) std::swap(low, high);
  return {glm::radians(std::clamp(degrees(j.swing1Limit().limit), 0.f, 177.f)),
          glm::radians(std::clamp(degrees(j.swing2Limit().limit), 0.f, 177.f)),
          glm::radians((high - low) * 0.5f), glm::radians((high + low) * 0.5f)};
}

}  // namespace

void PhysicsWorld::BuildJoint(CharacterJoint& j, Rigidbody& body, Rigidbody* connected) {
  DropJoint(j);
  const btTransform poseA = BodyPose(body);
  const glm::vec3 anchor = j._anchor * body.transform()->lossyScale();
  const btTransform frameLocalA =
      ToBt(IsFinite(anchor) ? anchor : glm::vec3(0.f), JointBasis(j._axis, j._swingAxis));
  if (!connected && j._frameInBodySpace) {
    // The partner is gone: hold the joint where it last was.
    j._hasConnectedFrame = j._hasFallback;
    j._connectedPosition = j._fallbackPosition;
    j._connectedRotation = j._fallbackRotation;
    j._frameInBodySpace = false;
  }
  if (!j._hasConnectedFrame) {
    const btTransform world = poseA * frameLocalA;
    const btTransform local = connected ? BodyPose(*connected).inverse() * world : world;
    j._connectedPosition = ToGlm(local.getOrigin());
    j._connectedRotation = ToGlm(local.getRotation());
    j._hasConnectedFrame = true;
    j._frameInBodySpace = connected != nullptr;
    j._hasFallback = false;
  }
  // The twist range is centred on the frame, so the frame turns to the middle of the authored range.
  btTransform twistMiddle;
  twistMiddle.setIdentity();
  twistMiddle.setRotation(btQuaternion(btVector3(1.f, 0.f, 0.f), SpansOf(j).twistMiddle));
  const btTransform frameLocalB = ToBt(j._connectedPosition, j._connectedRotation) * twistMiddle;
  const btTransform frameA = Principal(body).inverse() * frameLocalA;
  const btTransform frameB = connected ? Principal(*connected).inverse() * frameLocalB : frameLocalB;
  btRigidBody& rbB = connected ? *connected->_body : btTypedConstraint::getFixedBody();
  j._constraint = std::make_unique<LimbConstraint>(*body._body, rbB, frameA, frameB);
  j._constraint->setOverrideNumSolverIterations(kJointIterations);
  ApplyLimits(j);
  // The bodies know the joint whether or not the solver has it, so that joined bodies never pair.
  if (!j._enableCollision) {
    body._body->addConstraintRef(j._constraint.get());
    rbB.addConstraintRef(j._constraint.get());
  }
  j._builtBody = &body;
  j._builtConnected = connected;
  j._solved = false;
  PlaceJoint(j);
  j._builtRevision = body._revision;
  j._builtConnectedRevision = connected ? connected->_revision : 0;
  j._dirty = false;
  // Pairs made before the bodies were joined would keep their stale contacts.
  auto clean = [this](Rigidbody& b) {
    if (b._inWorld)
      _dynamics->getPairCache()->cleanProxyFromPairs(b._body->getBroadphaseHandle(), _dispatcher.get());
    for (Collider* c : b._colliders) {
      if (c->_object)
        _dynamics->getPairCache()->cleanProxyFromPairs(c->_object->getBroadphaseHandle(), _dispatcher.get());
    }
  };
  if (!j._enableCollision) {
    clean(body);
    if (connected) clean(*connected);
  }
}

void PhysicsWorld::PlaceJoint(CharacterJoint& j) {
  // A joint between two bodies that the animation moves does nothing; Bullet would still sort it into its
  // constraint list every step, so it waits outside the world until one of the two falls.
  const bool moves = !j._builtBody->_isKinematic || (j._builtConnected && !j._builtConnected->_isKinematic);
  if (moves == j._solved) return;
  btTypedConstraint* c = j._constraint.get();
  if (moves) {
    _dynamics->addConstraint(c, false);
  } else {
    _dynamics->removeConstraint(c);
    if (!j._enableCollision) {
      c->getRigidBodyA().addConstraintRef(c);
      c->getRigidBodyB().addConstraintRef(c);
    }
  }
  j._solved = moves;
}

void PhysicsWorld::ApplyLimits(CharacterJoint& j) {
  const JointSpans spans = SpansOf(j);
  // Only the spans are read (by the joint's own rows); softness, bias and relaxation are Bullet's rows'.
  j._constraint->setLimit(spans.swing1, spans.swing2, spans.twist, 1.f, 0.f, 1.f);
}

namespace {

// The pose of body A's joint frame relative to the connected frame, split into a twist about the frame's x
// axis and a swing, with the swing's limit in its direction (on the ellipse of the two swing spans).
struct JointAngles {
  float twist;       // radians, signed
  glm::quat swing;   // the swing rotation itself
  float swingAngle;  // radians, >= 0
  glm::vec3 swingAxis;
  float swingLimit;  // radians, in the direction of swingAxis
};

JointAngles AnglesOf(const btConeTwistConstraint& constraint, const btTransform& poseA,
                     const JointSpans& spans) {
  const btTransform fb = constraint.getRigidBodyB().getWorldTransform() * constraint.getBFrame();
  glm::quat q =
      glm::normalize(ToGlm(fb.getRotation().inverse() * (poseA * constraint.getAFrame()).getRotation()));
  if (q.w < 0.f) q = -q;
  JointAngles a{};
  const float twistLength = std::sqrt(q.w * q.w + q.x * q.x);
  const glm::quat twist = twistLength > 1e-6f ? glm::quat(q.w / twistLength, q.x / twistLength, 0.f, 0.f)
                                              : glm::quat(1.f, 0.f, 0.f, 0.f);
  a.swing = q * glm::inverse(twist);
  a.twist = 2.f * std::atan2(twist.x, twist.w);
  a.swingAngle = 2.f * std::acos(std::clamp(std::abs(a.swing.w), 0.f, 1.f));
  a.swingAxis = glm::vec3(0.f, a.swing.y, a.swing.z);
  a.swingLimit = a.swingAngle;
  if (glm::length(a.swingAxis) > 1e-6f) {
    a.swingAxis = glm::normalize(a.swingAxis) * (a.swing.w < 0.f ? -1.f : 1.f);
    const float s1 = std::max(spans.swing1, 1e-3f), s2 = std::max(spans.swing2, 1e-3f);
    a.swingLimit = 1.f / std::sqrt((a.swingAxis.y / s2) * (a.swingAxis.y / s2) +
                                   (a.swingAxis.z / s1) * (a.swingAxis.z / s1));
  }
  return a;
}

}  // namespace

void PhysicsWorld::Project() {
  for (CharacterJoint* j : _joints) {
    if (!j->_enableProjection || !j->_constraint || !j->_builtBody || j->_builtBody->_isKinematic) continue;
    btRigidBody& a = *j->_builtBody->_body;
    const btTransform& frameA = j->_constraint->getAFrame();
    const btTransform fb = j->_constraint->getRigidBodyB().getWorldTransform() * j->_constraint->getBFrame();
    btTransform ta = a.getWorldTransform();
    bool changed = false;
    if (j->_projectionAngle < 180.f) {
      const JointSpans spans = SpansOf(*j);
      const float slack = glm::radians(j->_projectionAngle);
      const JointAngles angles = AnglesOf(*j->_constraint, ta, spans);
      const float twistLimit = spans.twist + slack;
      const float newTwist = std::clamp(angles.twist, -twistLimit, twistLimit);
      const bool swung = glm::length(angles.swingAxis) > 1e-6f;
      const float newSwing =
          swung ? std::min(angles.swingAngle, angles.swingLimit + slack) : angles.swingAngle;
      if (newTwist != angles.twist || newSwing != angles.swingAngle) {
        const glm::quat fixedTwist = glm::angleAxis(newTwist, glm::vec3(1.f, 0.f, 0.f));
        const glm::quat fixedSwing = swung ? glm::angleAxis(newSwing, angles.swingAxis) : angles.swing;
        const btQuaternion frameRotation = fb.getRotation() * ToBt(fixedSwing * fixedTwist);
        const btVector3 anchor = (ta * frameA).getOrigin();
        ta.setRotation(frameRotation * frameA.getRotation().inverse());
        ta.setOrigin(anchor - ta.getBasis() * frameA.getOrigin());
        changed = true;
      }
    }
    const btVector3 gap = fb.getOrigin() - (ta * frameA).getOrigin();
    const float length = gap.length();
    if (length > j->_projectionDistance && std::isfinite(length)) {
      ta.setOrigin(ta.getOrigin() + gap * (1.f - j->_projectionDistance / length));
      changed = true;
    }
    if (changed) {
      a.setWorldTransform(ta);
      a.setInterpolationWorldTransform(ta);
    }
  }
}

}  // namespace platform
