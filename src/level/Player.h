#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "core/Data.h"
#include "core/Enums.h"
#include "input/DfButton.h"
#include "level/PlayerIkUiArrow.h"
#include "platform/animation/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/ik/FullBodyBipedIK.h"
#include "platform/resources/ContentReader.h"

namespace platform {
class Collider;
}  // namespace platform
class PlayerIkCollider;
class PlayerIkTransform;
class PlayerIkUi;
class TransformRecorder;

// The fighter: wires the full-body IK to its effector targets, turns its colliders into sensors whose
// contacts queue the level's events, shows and hides the limb handles, makes the held limb strike and, on a
// fatal hit, becomes a ragdoll.
class Player final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<Player>& fields);

  platform::Animator* humanoid() const { return _humanoid.get(); }
  platform::FullBodyBipedIK* ik() const { return _ik.get(); }
  const std::vector<platform::Ref<PlayerIkTransform>>& ikTransforms() const { return _ikTransforms; }
  const std::vector<platform::Ref<PlayerIkUi>>& iKUis() const { return _iKUis; }
  const std::vector<platform::Ref<PlayerIkCollider>>& ikColliders() const { return _ikColliders; }
  PlayerIkUiArrow* ikUiArrow() const { return _ikUiArrow.get(); }
  DfButton* ikUiButton() const { return _ikUiButton.get(); }
  const std::vector<platform::Ref<TransformRecorder>>& recorders() const { return _recorders; }

  void StartLevel(Data& data);
  void JustPointerDown(Data& data);
  void PointerDown(Data& /*data*/) {}
  void JustPointerUp(Data& data);
  void SetIkUi(PlayerIkType ikType, bool active);
  void SetIkUi(bool active);
  void SetTrail(Data& data, PlayerIkType ikType, bool active);
  void SetIkUiArrow(Data& data, PlayerIkType ikType, bool active);
  void SetFollowBone(bool followBone);
  void SetIkWeight(float weight);
  void ManualUpdate(Data& /*data*/) {}
  void ManualLateUpdate(Data& data);
  void StartReplay(Data& data);
  void Attack(Data& data, const AttackData& attack);
  void OnEndAttack(Data& data);
  // The fatal-hit reaction; run on the engine's scheduler (it waits for the end of a frame).
  platform::Routine CoDamage(Data& data, glm::vec3 hitPosition, glm::vec3 direction);

  // The contact rule of the fighter's collider `self` with `other`.
  void OnContact(Data& data, platform::Collider& self, platform::Collider& other);

 private:
  platform::Ref<platform::Animator> _humanoid;
  platform::Ref<platform::FullBodyBipedIK> _ik;
  std::vector<platform::Ref<PlayerIkTransform>> _ikTransforms;
  std::vector<platform::Ref<PlayerIkUi>> _iKUis;
  std::vector<platform::Ref<PlayerIkCollider>> _ikColliders;
  platform::Ref<PlayerIkUiArrow> _ikUiArrow;
  platform::Ref<DfButton> _ikUiButton;
  std::vector<platform::Ref<TransformRecorder>> _recorders;
};
