#include "platform/physics/internal/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

// ---- joints ----

void PhysicsWorld::RefreshJoint(CharacterJoint& j) {
  Rigidbody* body = j.gameObject()->GetComponent<Rigidbody>();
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
    return;
  }
  BuildJoint(j, *body, connected);
}

void PhysicsWorld::DropJoint(CharacterJoint& j) {
  if (j._constraint) {
    _dynamics->removeConstraint(j._constraint.get());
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
  j._constraint = std::make_unique<btConeTwistConstraint>(*body._body, rbB, frameA, frameB);
  ApplyLimits(j);
  _dynamics->addConstraint(j._constraint.get(), !j._enableCollision);
  j._builtBody = &body;
  j._builtConnected = connected;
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

void PhysicsWorld::ApplyLimits(CharacterJoint& j) {
  const JointSpans spans = SpansOf(j);
  j._constraint->setLimit(spans.swing1, spans.swing2, spans.twist, 1.f, kLimitBias * _stepScale, 1.f);
}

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
      glm::quat q = glm::normalize(ToGlm(fb.getRotation().inverse() * (ta * frameA).getRotation()));
      if (q.w < 0.f) q = -q;
      // Swing-twist split about the frame's x axis.
      const float twistLength = std::sqrt(q.w * q.w + q.x * q.x);
      const glm::quat twist = twistLength > 1e-6f ? glm::quat(q.w / twistLength, q.x / twistLength, 0.f, 0.f)
                                                  : glm::quat(1.f, 0.f, 0.f, 0.f);
      const glm::quat swing = q * glm::inverse(twist);
      const float twistAngle = 2.f * std::atan2(twist.x, twist.w);
      const float twistLimit = spans.twist + slack;
      const float newTwist = std::clamp(twistAngle, -twistLimit, twistLimit);
      const float swingAngle = 2.f * std::acos(std::clamp(std::abs(swing.w), 0.f, 1.f));
      glm::vec3 swingAxis(0.f, swing.y, swing.z);
      float newSwing = swingAngle;
      if (glm::length(swingAxis) > 1e-6f) {
        swingAxis = glm::normalize(swingAxis) * (swing.w < 0.f ? -1.f : 1.f);
        const float s1 = std::max(spans.swing1, 1e-3f), s2 = std::max(spans.swing2, 1e-3f);
        const float ellipse = 1.f / std::sqrt((swingAxis.y / s2) * (swingAxis.y / s2) +
                                              (swingAxis.z / s1) * (swingAxis.z / s1));
        newSwing = std::min(swingAngle, ellipse + slack);
      }
      if (newTwist != twistAngle || newSwing != swingAngle) {
        const glm::quat fixedTwist = glm::angleAxis(newTwist, glm::vec3(1.f, 0.f, 0.f));
        const glm::quat fixedSwing =
            glm::length(swingAxis) > 1e-6f ? glm::angleAxis(newSwing, swingAxis) : swing;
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
