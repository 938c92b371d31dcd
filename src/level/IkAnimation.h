#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "level/IkAnimationTarget.h"
#include "platform/animation/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/resources/ContentReader.h"

// Poses a humanoid through its animator's own IK from plain values: look-at, body placement, hand goals with
// elbow hints and foot goals with knee hints. Offsets are kept relative to this object's world position (not
// its rotation or scale), so moving this object carries the whole pose along; only the body rotation follows
// this object's rotation. Placed on an object other than the animator's; the animator's IkAnimationTarget
// hands it the IK pass.
class IkAnimation : public platform::Component {
 public:
  static void Describe(platform::FieldSet<IkAnimation>& fields);

  platform::Ref<IkAnimationTarget> target;
  float ikHeadWeight = 0.f;
  glm::vec3 ikHeadLocalPosition{0.f, 1.5f, 1.f};
  bool bodyIkEnabled = false;
  glm::vec3 ikBodyLocalPosition{0.f, 1.f, 0.f};
  glm::quat ikBodyLocalRotation{1.f, 0.f, 0.f, 0.f};
  float ikLeftHandWeight = 0.f;
  glm::vec3 ikLeftHandLocalPosition{-1.f, 1.f, 0.f};
  glm::quat ikLeftHandGoalRotation{0.f, 0.f, 0.f, 0.f};
  glm::vec3 ikLeftHandHintLocalPosition{-1.f, 0.f, 0.f};
  float ikRightHandWeight = 0.f;
  glm::vec3 ikRightHandGoalLocalPosition{1.f, 1.f, 0.f};
  glm::quat ikRightHandGoalRotation{0.f, 0.f, 0.f, 0.f};
  glm::vec3 ikRightHandHintLocalPosition{1.f, 0.f, 0.f};
  glm::vec3 ikLeftFootGoalLocalPosition{-0.1f, 0.f, 0.f};
  glm::quat ikLeftFootGoalRotation{0.f, 0.f, 0.f, 0.f};
  glm::vec3 ikLeftFootHintLocalPosition{-0.1f, 0.4f, 0.2f};
  glm::vec3 ikRightFootGoalLocalPosition{0.1f, 0.f, 0.f};
  glm::quat ikRightFootGoalRot{0.f, 0.f, 0.f, 0.f};
  glm::vec3 ikRightFootHintLocalPosition{0.1f, 0.4f, 0.2f};
  // The animator's bone transforms by humanoid bone, built when enabled (empty handles for missing bones).
  std::map<platform::HumanBodyBones, platform::Ref<platform::Transform>> bones;
  // Labels of the editing view; not stored with the content.
  std::array<std::string, 6> ikTypes{"Head", "Body", "Hand(L)", "Hand(R)", "Foot", "Setting"};
  std::int32_t ikIndex = 0;

  // World-space views of the offsets.
  glm::vec3 ikHeadPosition() const { return World(ikHeadLocalPosition); }
  void SetIkHeadPosition(const glm::vec3& p) { ikHeadLocalPosition = Local(p); }
  glm::vec3 ikBodyPosition() const { return World(ikBodyLocalPosition); }
  void SetIkBodyPosition(const glm::vec3& p) { ikBodyLocalPosition = Local(p); }
  glm::quat ikBodyRotation() const;
  void SetIkBodyRotation(const glm::quat& q);
  glm::vec3 ikLeftHandGoalPosition() const { return World(ikLeftHandLocalPosition); }
  void SetIkLeftHandGoalPosition(const glm::vec3& p) { ikLeftHandLocalPosition = Local(p); }
  glm::vec3 ikLeftHandHintPosition() const { return World(ikLeftHandHintLocalPosition); }
  void SetIkLeftHandHintPosition(const glm::vec3& p) { ikLeftHandHintLocalPosition = Local(p); }
  glm::vec3 ikRightHandGoalPosition() const { return World(ikRightHandGoalLocalPosition); }
  void SetIkRightHandGoalPosition(const glm::vec3& p) { ikRightHandGoalLocalPosition = Local(p); }
  glm::vec3 ikRightHandHintPosition() const { return World(ikRightHandHintLocalPosition); }
  void SetIkRightHandHintPosition(const glm::vec3& p) { ikRightHandHintLocalPosition = Local(p); }
  glm::vec3 ikLeftFootGoalPosition() const { return World(ikLeftFootGoalLocalPosition); }
  void SetIkLeftFootGoalPosition(const glm::vec3& p) { ikLeftFootGoalLocalPosition = Local(p); }
  glm::vec3 ikLeftFootHintPosition() const { return World(ikLeftFootHintLocalPosition); }
  void SetIkLeftFootHintPosition(const glm::vec3& p) { ikLeftFootHintLocalPosition = Local(p); }
  glm::vec3 ikRightFootGoalPosition() const { return World(ikRightFootGoalLocalPosition); }
  void SetIkRightFootGoalPosition(const glm::vec3& p) { ikRightFootGoalLocalPosition = Local(p); }
  glm::vec3 ikRightFootHintPosition() const { return World(ikRightFootHintLocalPosition); }
  void SetIkRightFootHintPosition(const glm::vec3& p) { ikRightFootHintLocalPosition = Local(p); }

  // The IK pass, handed over by the target: HeadIk, BodyIk, HandIk, FootIk on the target's animator. The
  // layer index is passed through and not used.
  void OnAnimatorIK(int layerIndex) override;
  void HeadIk(platform::Animator& animator);
  void BodyIk(platform::Animator& animator);
  void HandIk(platform::Animator& animator);
  void FootIk(platform::Animator& animator);

  // Centres of the radius-0.1 spheres an editing view draws for the selected entry of `ikTypes`.
  std::vector<glm::vec3> GizmoSpheres() const;
  static constexpr float kGizmoRadius = 0.1f;

  void Update() override;
  void OnEnable() override;

 private:
  glm::vec3 World(const glm::vec3& offset) const;
  glm::vec3 Local(const glm::vec3& world) const;
};
