#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/animation/AnimationClip.h"
#include "platform/animation/HumanoidAvatar.h"
#include "platform/core/Application.h"
#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

namespace platform {

enum class AnimatorCullingMode : std::int32_t {
  AlwaysAnimate = 0,   // animates even when none of its renderers is seen
  CullCompletely = 1,  // neither time nor pose advances while it is off screen
};

enum class AvatarIKGoal : std::int32_t { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };
enum class AvatarIKHint : std::int32_t { LeftKnee = 0, RightKnee = 1, LeftElbow = 2, RightElbow = 3 };

// One clip that drives an animator from outside (a timeline's animation track): the clip, the time in it
// and the share of the pose it takes.
struct AnimatorClipInput {
  std::shared_ptr<const AnimationClip> clip;
  double time = 0.0;
  float weight = 1.f;
};

// Poses a humanoid every frame from its own clip (played, looped and cross-faded on game time) or from the
// clips handed in by a timeline, then runs its IK pass: `OnAnimatorIK(0)` on every component of its object,
// where they set goals, hints, look-at and body placement, which are then solved.
//
// The pose is written once per frame in the animation phase, before the full-body IK solvers and the game's
// late update. Content fields: "clip" (resource path), "speed", "cullingMode" ("AlwaysAnimate",
// "CullCompletely"), "ikPass", "applyRootMotion", "avatar" (bone name -> object name or path, for rigs whose
// objects are not named after the standard bones).
class Animator : public Component {
 public:
  Animator() = default;
  ~Animator() override;

  static void Describe(FieldSet<Animator>& fields);

  // Bones.
  Transform* GetBoneTransform(HumanBodyBones bone);
  const HumanoidAvatar& avatar();
  bool isHuman() { return avatar().isHuman(); }
  // Finds the bones again and takes their current placement as the rest pose.
  void Rebind();

  // Settings.
  AnimatorCullingMode cullingMode() const { return _cullingMode; }
  void SetCullingMode(AnimatorCullingMode mode) { _cullingMode = mode; }
  float speed() const { return _speed; }
  void SetSpeed(float speed) { _speed = std::isfinite(speed) ? speed : 1.f; }
  bool ikPass() const { return _ikPass; }
  void SetIkPass(bool on) { _ikPass = on; }
  bool applyRootMotion() const { return _applyRootMotion; }
  void SetApplyRootMotion(bool on) { _applyRootMotion = on; }

  // Its own clip.
  const std::shared_ptr<const AnimationClip>& clip() const { return _clip; }
  void Play(std::shared_ptr<const AnimationClip> clip, double time = 0.0);
  // Blends from what plays now into `clip` over `duration` seconds of animator time.
  void CrossFade(std::shared_ptr<const AnimationClip> clip, float duration, double time = 0.0);
  double time() const { return _time; }
  void SetTime(double time) { _time = std::isfinite(time) ? time : 0.0; }
  bool isCrossFading() const { return _fadeFrom != nullptr; }

  // Timeline input. The clips given here replace the animator's own clip for the share of their weights
  // (the rest, when the weights add up to less than 1, stays with its own clip or the rest pose) and keep
  // driving it, frame after frame, until they are replaced or cleared.
  void SetTrackInputs(const std::vector<AnimatorClipInput>& inputs);
  void ClearTrackInputs() { _trackInputs.clear(); }
  const std::vector<AnimatorClipInput>& trackInputs() const { return _trackInputs; }

  // IK pass: set from OnAnimatorIK (weights start at 0 and the body at its animated placement in every pass).
  void SetIKPosition(AvatarIKGoal goal, const glm::vec3& position);
  void SetIKPositionWeight(AvatarIKGoal goal, float weight);
  void SetIKRotation(AvatarIKGoal goal, const glm::quat& rotation);
  void SetIKRotationWeight(AvatarIKGoal goal, float weight);
  void SetIKHintPosition(AvatarIKHint hint, const glm::vec3& position);
  void SetIKHintPositionWeight(AvatarIKHint hint, float weight);
  void SetLookAtPosition(const glm::vec3& position);
  // weight: overall; bodyWeight: share taken by spine and chest; headWeight: by neck and head; clampWeight:
  // 0 turns freely, 0.5 at most 90 degrees away from the animated gaze, 1 not at all.
  void SetLookAtWeight(float weight, float bodyWeight = 0.f, float headWeight = 1.f,
                       float clampWeight = 0.5f);
  glm::vec3 bodyPosition() const { return _ik.bodyPosition; }
  void SetBodyPosition(const glm::vec3& position);
  glm::quat bodyRotation() const { return _ik.bodyRotation; }
  void SetBodyRotation(const glm::quat& rotation);

  glm::vec3 GetIKPosition(AvatarIKGoal goal) const { return _ik.goals[Slot(goal)].position; }
  float GetIKPositionWeight(AvatarIKGoal goal) const { return _ik.goals[Slot(goal)].positionWeight; }
  glm::quat GetIKRotation(AvatarIKGoal goal) const { return _ik.goals[Slot(goal)].rotation; }
  float GetIKRotationWeight(AvatarIKGoal goal) const { return _ik.goals[Slot(goal)].rotationWeight; }
  glm::vec3 GetIKHintPosition(AvatarIKHint hint) const { return _ik.hints[Slot(hint)].position; }
  float GetIKHintPositionWeight(AvatarIKHint hint) const { return _ik.hints[Slot(hint)].weight; }
  glm::vec3 lookAtPosition() const { return _ik.lookAtPosition; }
  float lookAtWeight() const { return _ik.lookAtWeight; }

  // One frame: advances time by `deltaTime` (times `speed`), writes the pose, runs the IK pass. The engine
  // calls it for every enabled animator; tests may call it directly.
  void Evaluate(float deltaTime);
  // The frame (Time::frameCount) in which it last wrote a pose; solvers that work on the animated pose skip a
  // frame without a fresh one rather than solve their own output again.
  std::int32_t lastPoseFrame() const { return _poseFrame; }

  // Whether an animator counts as on screen, for `CullCompletely`; set by the renderer. Without one every
  // animator is seen.
  static void SetVisibilityTest(std::function<bool(const Animator&)> test);
  // Enabled animators on active objects, in the order they were enabled.
  static const std::vector<Animator*>& enabledAnimators();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Goal {
    glm::vec3 position{0.f};
    float positionWeight = 0.f;
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    float rotationWeight = 0.f;
  };
  struct Hint {
    glm::vec3 position{0.f};
    float weight = 0.f;
  };
  struct IkState {
    std::array<Goal, 4> goals;
    std::array<Hint, 4> hints;
    glm::vec3 lookAtPosition{0.f};
    float lookAtWeight = 0.f;
    float lookAtBodyWeight = 0.f;
    float lookAtHeadWeight = 1.f;
    float lookAtClampWeight = 0.5f;
    glm::vec3 bodyPosition{0.f};
    glm::quat bodyRotation{1.f, 0.f, 0.f, 0.f};
    bool bodyPositionSet = false;
    bool bodyRotationSet = false;
  };

  template <class E>
  static std::size_t Slot(E e) {
    return static_cast<std::size_t>(e);
  }
  void EnsureBound();
  void Advance(float deltaTime);
  void BuildPose(Pose& pose);
  void ApplyPose(const Pose& pose);
  void RunIkPass();
  void SolveLookAt();
  void SolveLimbs();
  void WarnOnce(std::uint32_t bit, const char* what);

  // Content.
  std::shared_ptr<const AnimationClip> _clip;
  float _speed = 1.f;
  AnimatorCullingMode _cullingMode = AnimatorCullingMode::AlwaysAnimate;
  bool _ikPass = true;
  bool _applyRootMotion = true;
  std::map<std::string, std::string> _boneNames;

  // State.
  HumanoidAvatar _avatar;
  glm::vec3 _rootOrigin{0.f};
  glm::quat _rootOriginRotation{1.f, 0.f, 0.f, 0.f};
  glm::vec3 _headForward{0.f, 0.f, 1.f};  // the head's forward axis in its own space, at rest
  double _time = 0.0;
  std::shared_ptr<const AnimationClip> _fadeFrom;
  double _fadeFromTime = 0.0;
  float _fadeDuration = 0.f;
  float _fadeElapsed = 0.f;
  std::vector<AnimatorClipInput> _trackInputs;
  IkState _ik;
  Pose _pose;
  Pose _scratch;
  std::vector<Component*> _ikReceivers;
  std::uint32_t _warned = 0;
  std::int32_t _poseFrame = -1;
};

// Evaluates every enabled animator once per frame, after the timelines have set their tracks.
class AnimatorSystem final : public EngineSystem {
 public:
  // Animators run at the start of the IK phase: every OnAnimate hook (timelines included, whatever order
  // the systems were added in) has run by then, and this system is added before the full-body IK solvers.
  void OnSolveIk() override;

 private:
  std::vector<Ref<Animator>> _animators;
};

// Component types, asset types and enumeration names of this folder, for content.
void RegisterAnimationTypes();

}  // namespace platform
