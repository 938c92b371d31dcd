#pragma once

// Internal to the physics module, like PhysicsWorld.h: the joint that CharacterJoint builds. The physics
// benchmark's bare Bullet world includes it too, so that both of its worlds solve the same rows.

#include <algorithm>
#include <array>
#include <cmath>

#include <btBulletDynamicsCommon.h>

namespace platform {

// A ball joint whose swing cone and twist range hold while a ragdoll falls, and which lets a fallen one
// come to rest.
// - Bullet's cone-twist rows act only once a limb is past a limit, so a hand turning a radian per step
//   passes its limit by most of that before anything stops it, and a limb resting on a limit drops back
//   inside and is caught again a step later, a kick each time. Here a limit row is in the solver as soon
//   as the limb could reach the limit within the step, and lets it come no further than the limit (the
//   way a speculative contact lets a body approach).
// - A limb past a limit all the same (the ground and the body's weight push through limits at a landing)
//   is led back at a share of the joint's error correction, but only while it moves: a limb at rest is
//   held where it lies, since pulling it against whatever holds it there would kick it at every step.
// - The joint has friction: relative turning is resisted up to a torque of a share of the limb's own
//   weight about the anchor, so limbs still fall and flop under their weight but the small kicks of
//   contacts and solver noise no longer keep a hand or a foot turning on the ground for ever.
class LimbConstraint final : public btConeTwistConstraint {
 public:
  using btConeTwistConstraint::btConeTwistConstraint;

  void getInfo1(btConstraintInfo1* info) override {
    Measure();
    info->m_numConstraintRows = 6;  // three for the anchors, three for the friction
    for (const Limit* limit : {&_swing, &_twist})
      info->m_numConstraintRows += (limit->active ? 1 : 0) + (limit->pulls ? 1 : 0);
    info->nub = 0;
  }

  void getInfo2(btConstraintInfo2* info) override {
    if (info->fps > 0.f) _step = 1.f / info->fps;
    const int skip = info->rowskip;
    int row = 0;
    auto angularRow = [&](const btVector3& axis, float error, float low, float high) {
      const int at = row++ * skip;
      for (int i = 0; i < 3; ++i) {
        info->m_J1angularAxis[at + i] = axis[i];
        info->m_J2angularAxis[at + i] = -axis[i];
      }
      info->m_constraintError[at] = error;
      info->m_lowerLimit[at] = low;
      info->m_upperLimit[at] = high;
    };
    // The rows are solved in order at every iteration, the last most exactly: friction first, then the
    // limits, the anchors last, so that the friction and limits do not pull the joint apart.
    const float weight = m_rbA.getInvMass() > 0.f ? m_rbA.getGravity().length() / m_rbA.getInvMass() : 0.f;
    const float friction = kFriction * weight * getAFrame().getOrigin().length() * _step;
    for (int i = 0; i < 3; ++i) angularRow(btVector3(i == 0, i == 1, i == 2), 0.f, -friction, friction);
    for (const Limit* limit : {&_swing, &_twist}) {
      if (!limit->active) continue;
      // Come no further than the limit within this step (past it: no further at all).
      angularRow(limit->away, std::max(limit->room, 0.f) * -info->fps, 0.f, SIMD_INFINITY);
      // The error correction already scales with the step, so a slow-motion step pulls as far per
      // second of game time as a full one; a limb flung far past does not snap back.
      if (limit->pulls) {
        const float back = std::min(-limit->room * info->fps * info->erp * kLimitPull, kPullSpeed);
        angularRow(limit->away, back, 0.f, SIMD_INFINITY);
      }
    }
    // The anchors stay together: three rows, one per world axis.
    const btTransform& transA = m_rbA.getCenterOfMassTransform();
    const btTransform& transB = m_rbB.getCenterOfMassTransform();
    const btVector3 a1 = transA.getBasis() * getAFrame().getOrigin();
    const btVector3 a2 = transB.getBasis() * getBFrame().getOrigin();
    const btVector3 gap = a2 + transB.getOrigin() - a1 - transA.getOrigin();
    auto rows = [&](btScalar* axes) {
      return std::array{reinterpret_cast<btVector3*>(axes + row * skip),
                        reinterpret_cast<btVector3*>(axes + (row + 1) * skip),
                        reinterpret_cast<btVector3*>(axes + (row + 2) * skip)};
    };
    const auto angularA = rows(info->m_J1angularAxis);
    const auto angularB = rows(info->m_J2angularAxis);
    (-a1).getSkewSymmetricMatrix(angularA[0], angularA[1], angularA[2]);
    a2.getSkewSymmetricMatrix(angularB[0], angularB[1], angularB[2]);
    for (int i = 0; i < 3; ++i, ++row) {
      const int at = row * skip;
      info->m_J1linearAxis[at + i] = 1.f;
      info->m_J2linearAxis[at + i] = -1.f;
      info->m_constraintError[at] = info->fps * info->erp * gap[i];
      info->m_lowerLimit[at] = -SIMD_INFINITY;
      info->m_upperLimit[at] = SIMD_INFINITY;
    }
  }

 private:
  // One limit: `away` is the direction of A's spin relative to B that leaves the limit behind, `room` how
  // far the joint may still turn towards the limit (negative past it), in the units of a spin along `away`.
  struct Limit {
    bool active = false;
    bool pulls = false;
    btVector3 away{0.f, 0.f, 0.f};
    float room = 0.f;
  };

  // A limit row is in the solver from this far before the limit, and earlier for a limb that turns fast.
  static constexpr float kMargin = 0.1f;  // radians
  // A moving limb past a limit goes back by this share of the joint's error correction per step.
  static constexpr float kLimitPull = 0.3f;
  static constexpr float kPullSpeed = 4.f;  // rad/s at most
  // A body that has been this slow for this long, by Bullet's sleeping thresholds, is at rest.
  static constexpr float kSettled = 1.f;  // seconds
  // The joint's friction torque, as a share of the weight of the limb about the anchor.
  static constexpr float kFriction = 0.4f;

  // Splits the turn of A's frame from B's into a swing of the twist axis and a twist about it, and sets
  // up each limit that the joint is near.
  void Measure() {
    const btTransform frameA = m_rbA.getCenterOfMassTransform() * getAFrame();
    const btTransform frameB = m_rbB.getCenterOfMassTransform() * getBFrame();
    const btVector3 xA = frameA.getBasis().getColumn(0);
    const btVector3 xB = frameB.getBasis().getColumn(0);
    const btVector3 spin = m_rbA.getAngularVelocity() - m_rbB.getAngularVelocity();
    _swing = Limit{};
    _twist = Limit{};

    const btVector3 cross = xB.cross(xA);
    const float sine = cross.length();
    const float cosine = btClamped(xB.dot(xA), -1.f, 1.f);
    const float swing = std::atan2(sine, cosine);
    // Straight, the swing has no axis yet: it is the one the limb is starting to swing about.
    const btVector3 starting = spin - xB * spin.dot(xB);
    if (sine > 1e-5f || starting.length2() > 1e-8f) {
      // The swing's axis in B's frame picks the limit on the ellipse of the two spans.
      const btVector3 axis = sine > 1e-5f ? cross / sine : starting.normalized();
      const btVector3 local = frameB.getBasis().transpose() * axis;
      const float s1 = std::max(getSwingSpan1(), 1e-3f), s2 = std::max(getSwingSpan2(), 1e-3f);
      const float limit =
          1.f / std::sqrt((local.y() / s2) * (local.y() / s2) + (local.z() / s1) * (local.z() / s1));
      Arm(_swing, -axis, limit - swing, spin);
    }
    // The twist is what is left of the turn once the swing is taken out; its rate is the relative spin
    // about the mean of the two axes divided by cos(swing / 2). Undefined near a full swing.
    if (cosine > -0.98f) {
      btQuaternion turn = frameB.getRotation().inverse() * frameA.getRotation();
      if (turn.w() < 0.f) turn = -turn;
      const float twist = 2.f * std::atan2(turn.x(), turn.w());
      const btVector3 mean = (xA + xB).normalized();
      const float room = (getTwistSpan() - std::abs(twist)) * std::cos(swing * 0.5f);
      Arm(_twist, twist >= 0.f ? -mean : mean, room, spin);
    }
  }

  void Arm(Limit& limit, const btVector3& away, float room, const btVector3& spin) const {
    const float approach = std::max(0.f, -spin.dot(away));
    limit.active = room < kMargin + 2.f * approach * _step;
    limit.pulls = room < 0.f && m_rbA.getDeactivationTime() < kSettled;
    limit.away = away;
    limit.room = room;
  }

  Limit _swing, _twist;
  float _step = 1.f / 50.f;  // the last step's length, seconds
};

// Joint rows get more solver iterations than contacts (Bullet runs the larger count and stops the contacts
// at theirs): with the joints' friction a landing would otherwise part an ankle by 8 cm, and the limbs
// end nearer their limits.
constexpr int kJointIterations = 20;

}  // namespace platform
