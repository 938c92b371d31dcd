/*
 * Drives a humanoid animator's inverse kinematics from goals that are kept relative to this
 * object. OnEnable collects the target's bones, Update hands this driver to the target, and
 * OnAnimatorIK applies head, body, hands and feet during the animator's IK pass. World and Local
 * convert between the stored offsets and world positions. Both the bones and the IK pass depend on
 * a target with an animator.
 */
#include "level/IkAnimation.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

using platform::Animator;
using platform::AvatarIKGoal;
using platform::AvatarIKHint;

void IkAnimation::Describe(platform::FieldSet<IkAnimation>& fields) {
  fields.Field("target", &IkAnimation::target)
      .Field("ikHeadWeight", &IkAnimation::ikHeadWeight)
      .Field("ikHeadLocalPosition", &IkAnimation::ikHeadLocalPosition)
      .Field("bodyIkEnabled", &IkAnimation::bodyIkEnabled)
      .Field("ikBodyLocalPosition", &IkAnimation::ikBodyLocalPosition)
      .Field("ikBodyLocalRotation", &IkAnimation::ikBodyLocalRotation)
      .Field("ikLeftHandWeight", &IkAnimation::ikLeftHandWeight)
      .Field("ikLeftHandLocalPosition", &IkAnimation::ikLeftHandLocalPosition)
      .Field("ikLeftHandGoalRotation", &IkAnimation::ikLeftHandGoalRotation)
      .Field("ikLeftHandHintLocalPosition", &IkAnimation::ikLeftHandHintLocalPosition)
      .Field("ikRightHandWeight", &IkAnimation::ikRightHandWeight)
      .Field("ikRightHandGoalLocalPosition", &IkAnimation::ikRightHandGoalLocalPosition)
      .Field("ikRightHandGoalRotation", &IkAnimation::ikRightHandGoalRotation)
      .Field("ikRightHandHintLocalPosition", &IkAnimation::ikRightHandHintLocalPosition)
      .Field("ikLeftFootGoalLocalPosition", &IkAnimation::ikLeftFootGoalLocalPosition)
      .Field("ikLeftFootGoalRotation", &IkAnimation::ikLeftFootGoalRotation)
      .Field("ikLeftFootHintLocalPosition", &IkAnimation::ikLeftFootHintLocalPosition)
      .Field("ikRightFootGoalLocalPosition", &IkAnimation::ikRightFootGoalLocalPosition)
      .Field("ikRightFootGoalRot", &IkAnimation::ikRightFootGoalRot)
      .Field("ikRightFootHintLocalPosition", &IkAnimation::ikRightFootHintLocalPosition)
      .Field("ikIndex", &IkAnimation::ikIndex);
}

// Adds the position alone, so offsets run along the world axes and ignore this object's rotation
// and scale. At (1, 0, 2) the offset (0, 1.5, 0) gives (1, 1.5, 2), whichever way the object
// faces.
glm::vec3 IkAnimation::World(const glm::vec3& offset) const {
  return offset + transform()->position();
}

// Undoes World: (1, 1.5, 2) goes back to (0, 1.5, 0). Change the two together.
glm::vec3 IkAnimation::Local(const glm::vec3& world) const {
  return world - transform()->position();
}

// The stored rotation stands on the left, so it turns about the world axes after this object's own
// rotation.
glm::quat IkAnimation::ikBodyRotation() const {
  return ikBodyLocalRotation * transform()->rotation();
}

// Solves the getter's product for the stored part: q times the inverse, times the rotation again,
// gives q. Quaternion products depend on order, so the inverse has to stay on the right.
void IkAnimation::SetIkBodyRotation(const glm::quat& q) {
  ikBodyLocalRotation = q * glm::inverse(transform()->rotation());
}

void IkAnimation::Update() {
  if (IkAnimationTarget* t = target.get()) t->ManualUpdate(this);
}

void IkAnimation::OnEnable() {
  // Cleared before the target is checked, so a driver without an animator does not keep bones from
  // an earlier one.
  bones.clear();
  IkAnimationTarget* t = target.get();
  Animator* animator = t ? t->animator() : nullptr;
  if (!animator) {
    // Content pairs every driver with a target on an animator; say so rather than fail later.
    platform::Log::Error("[IkAnimation.OnEnable] \"" + gameObject()->name() +
                         "\" has no target with an animator");
    return;
  }
  for (int i = 0; i < platform::kHumanBoneCount; ++i) {
    const auto bone = platform::BoneAt(i);
    bones[bone] = animator->GetBoneTransform(bone);
  }
}

void IkAnimation::OnAnimatorIK(int /*layerIndex*/) {
  IkAnimationTarget* t = target.get();
  Animator* animator = t ? t->animator() : nullptr;
  // Silent, because this runs on each IK pass; OnEnable reports a missing animator once.
  if (!animator) return;
  HeadIk(*animator);
  BodyIk(*animator);
  HandIk(*animator);
  FootIk(*animator);
}

void IkAnimation::HeadIk(Animator& animator) {
  // The weight is sent even at zero, which turns the look-at off; the position matters just above
  // zero.
  animator.SetLookAtWeight(ikHeadWeight);
  if (ikHeadWeight > 0.f) animator.SetLookAtPosition(ikHeadPosition());
}

void IkAnimation::BodyIk(Animator& animator) {
  // The body has a switch instead of a weight: when off, its pose is left to the animation.
  if (!bodyIkEnabled) return;
  animator.SetBodyPosition(ikBodyPosition());
  animator.SetBodyRotation(ikBodyRotation());
}

void IkAnimation::HandIk(Animator& animator) {
  struct Hand {
    AvatarIKGoal goal;
    AvatarIKHint hint;
    float weight;
    glm::vec3 position;
    glm::vec3 hintPosition;
    glm::quat rotation;
  };
  const Hand hands[] = {
      {AvatarIKGoal::LeftHand, AvatarIKHint::LeftElbow, ikLeftHandWeight, ikLeftHandGoalPosition(),
       ikLeftHandHintPosition(), ikLeftHandGoalRotation},
      {AvatarIKGoal::RightHand, AvatarIKHint::RightElbow, ikRightHandWeight, ikRightHandGoalPosition(),
       ikRightHandHintPosition(), ikRightHandGoalRotation},
  };
  // One weight serves a hand's elbow hint, position and rotation, so at 0.5 all three are blended
  // halfway towards their goals. Weights are also written at zero, to release the hand, while the
  // goals are skipped.
  for (const Hand& h : hands) {
    animator.SetIKHintPositionWeight(h.hint, h.weight);
    animator.SetIKPositionWeight(h.goal, h.weight);
    animator.SetIKRotationWeight(h.goal, h.weight);
    if (h.weight > 0.f) {
      animator.SetIKHintPosition(h.hint, h.hintPosition);
      animator.SetIKPosition(h.goal, h.position);
      animator.SetIKRotation(h.goal, h.rotation);
    }
  }
}

void IkAnimation::FootIk(Animator& animator) {
  struct Foot {
    AvatarIKGoal goal;
    AvatarIKHint hint;
    glm::vec3 position;
    glm::vec3 hintPosition;
    glm::quat rotation;
  };
  const Foot feet[] = {
      {AvatarIKGoal::LeftFoot, AvatarIKHint::LeftKnee, ikLeftFootGoalPosition(), ikLeftFootHintPosition(),
       ikLeftFootGoalRotation},
      {AvatarIKGoal::RightFoot, AvatarIKHint::RightKnee, ikRightFootGoalPosition(), ikRightFootHintPosition(),
       ikRightFootGoalRot},
  };
  // Feet have no weight of their own: they are held at their goals with full weight on every pass,
  // even where the animation would lift them.
  for (const Foot& f : feet) {
    animator.SetIKHintPositionWeight(f.hint, 1.f);
    animator.SetIKHintPosition(f.hint, f.hintPosition);
    animator.SetIKPositionWeight(f.goal, 1.f);
    animator.SetIKRotationWeight(f.goal, 1.f);
    animator.SetIKPosition(f.goal, f.position);
    animator.SetIKRotation(f.goal, f.rotation);
  }
}

std::vector<glm::vec3> IkAnimation::GizmoSpheres() const {
  // The index is a content field and may be out of range; with n types, 0 to n - 1 are valid and
  // others give an empty list.
  if (ikIndex < 0 || ikIndex >= static_cast<std::int32_t>(ikTypes.size())) return {};
  const std::string& type = ikTypes[static_cast<std::size_t>(ikIndex)];
  if (type == "Head") return {ikHeadPosition()};
  if (type == "Body") return {ikBodyPosition()};
  // A hand shows two spheres, the goal and then the elbow hint. A type that matches none of these
  // names shows none.
  if (type == "Hand(L)") return {ikLeftHandGoalPosition(), ikLeftHandHintPosition()};
  if (type == "Hand(R)") return {ikRightHandGoalPosition(), ikRightHandHintPosition()};
  return {};
}
