#pragma once

#include <glm/glm.hpp>

#include "core/Data.h"
#include "core/Enums.h"
#include "platform/animation/HumanBodyBones.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/core/Transform.h"
#include "platform/render/TrailRenderer.h"
#include "platform/resources/ContentReader.h"

namespace platform {
class Animator;
class FullBodyBipedIK;
class Rigidbody;
class SphereCollider;
}  // namespace platform

// The effector target of one body part: follows its animated bone until its handle is pressed, is then
// moved by the drag, and flies by an impulse in a strike. Owns its part's solver weights.
class PlayerIkTransform final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<PlayerIkTransform>& fields);

  PlayerIkType ikType() const { return _ikType; }
  platform::Transform* boneTransform() const { return _boneTransform.get(); }
  bool followBone() const { return _followBone; }
  platform::TrailRenderer* trailRenderer() const { return _trailRenderer.get(); }

  void StartLevel(platform::Animator* humanoid, platform::FullBodyBipedIK* ik);
  void ManualLateUpdate();
  void SetPosition(const glm::vec3& position);
  void SetFollowBone(bool followBone) { _followBone = followBone; }
  void SetIkWeight(float weight);
  void Attack(PlayerIkType ikType, const glm::vec3& force);
  void OnEndAttack(PlayerIkType ikType);
  // Trail-test mode only: a trail behind the target, detached and faded out when switched off.
  void SetTrail(Data& data, bool active);

 private:
  static platform::Routine CoUnsetTrail(platform::Ref<platform::TrailRenderer> trail);
  bool IsLimb() const;

  PlayerIkType _ikType = PlayerIkType::None;
  platform::HumanBodyBones _boneType = platform::HumanBodyBones::Hips;
  platform::Ref<platform::FullBodyBipedIK> _ik;
  platform::Ref<platform::Rigidbody> _rigidbody;
  bool _followBone = true;
  platform::Ref<platform::Transform> _boneTransform;
  platform::Ref<platform::TrailRenderer> _trailRenderer;
  platform::Ref<platform::SphereCollider> _collider;
};
