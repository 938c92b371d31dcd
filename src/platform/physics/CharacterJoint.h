#pragma once

#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/resources/ContentReader.h"

class btConeTwistConstraint;

namespace platform {

class PhysicsWorld;
class Rigidbody;

struct SoftJointLimit {
  float limit = 0.f;  // degrees

  static void Describe(FieldSet<SoftJointLimit>& fields);
};

// A ball joint with a twist range about `axis` and an elliptic swing cone about `swingAxis` and
// axis x swingAxis, between the Rigidbody on this object and `connectedBody` (the world when none).
// Anchor and axes are in this object's local space; the connected side is fixed where it lies when the
// joint is first built. The limits stop a limb at them however fast it turns, and lead a moving limb
// that was driven past them back; the joint's friction (a share of the limb's weight about the anchor)
// lets a fallen ragdoll come to rest. With projection, a joint stretched past projectionDistance or
// turned past its limits by more than projectionAngle is pulled back after the step.
class CharacterJoint final : public Component {
 public:
  CharacterJoint();
  ~CharacterJoint() override;

  Rigidbody* connectedBody() const { return _connectedBody.get(); }
  void SetConnectedBody(Rigidbody* body);
  const glm::vec3& anchor() const { return _anchor; }
  void SetAnchor(const glm::vec3& anchor);
  const glm::vec3& axis() const { return _axis; }
  void SetAxis(const glm::vec3& axis);
  const glm::vec3& swingAxis() const { return _swingAxis; }
  void SetSwingAxis(const glm::vec3& swingAxis);
  const SoftJointLimit& lowTwistLimit() const { return _lowTwistLimit; }
  void SetLowTwistLimit(const SoftJointLimit& limit);
  const SoftJointLimit& highTwistLimit() const { return _highTwistLimit; }
  void SetHighTwistLimit(const SoftJointLimit& limit);
  const SoftJointLimit& swing1Limit() const { return _swing1Limit; }
  void SetSwing1Limit(const SoftJointLimit& limit);
  const SoftJointLimit& swing2Limit() const { return _swing2Limit; }
  void SetSwing2Limit(const SoftJointLimit& limit);
  bool enableCollision() const { return _enableCollision; }
  void SetEnableCollision(bool enable);

  bool enableProjection() const { return _enableProjection; }
  void SetEnableProjection(bool enable) { _enableProjection = enable; }
  float projectionDistance() const { return _projectionDistance; }
  void SetProjectionDistance(float distance);
  float projectionAngle() const { return _projectionAngle; }
  void SetProjectionAngle(float degrees);

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(FieldSet<CharacterJoint>& fields);

 private:
  friend class PhysicsWorld;
  void MarkDirty() { _dirty = true; }

  Ref<Rigidbody> _connectedBody;
  glm::vec3 _anchor{0.f};
  glm::vec3 _axis{1.f, 0.f, 0.f};
  glm::vec3 _swingAxis{0.f, 1.f, 0.f};
  SoftJointLimit _lowTwistLimit{-20.f};
  SoftJointLimit _highTwistLimit{70.f};
  SoftJointLimit _swing1Limit{40.f};
  SoftJointLimit _swing2Limit{40.f};
  bool _enableCollision = false;
  bool _enableProjection = false;
  float _projectionDistance = 0.1f;
  float _projectionAngle = 180.f;

  // World side.
  PhysicsWorld* _world = nullptr;
  std::size_t _worldIndex = 0;
  std::unique_ptr<btConeTwistConstraint> _constraint;
  Rigidbody* _builtBody = nullptr;  // the bodies and their revisions the constraint was built for
  Rigidbody* _builtConnected = nullptr;
  std::uint32_t _builtRevision = 0;
  std::uint32_t _builtConnectedRevision = 0;
  // The joint frame in the connected body's transform space (world space without one), fixed at the
  // first build so that rebuilding never moves the rest pose.
  bool _hasConnectedFrame = false;
  glm::vec3 _connectedPosition{0.f};
  glm::quat _connectedRotation{1.f, 0.f, 0.f, 0.f};
  bool _frameInBodySpace = false;
  // Where the connected side was in the world when its body went away, for a partner destroyed for good.
  bool _hasFallback = false;
  glm::vec3 _fallbackPosition{0.f};
  glm::quat _fallbackRotation{1.f, 0.f, 0.f, 0.f};
  bool _warned = false;
  bool _dirty = true;
  bool _solved = false;  // the constraint is in the Bullet world (not while both bodies are kinematic)
};

}  // namespace platform
