/*
 * Plays clips on a humanoid skeleton and then bends the result towards IK targets.
 * AnimatorSystem::OnSolveIk calls Evaluate on the enabled animators, which binds the skeleton if
 * needed, advances the clock, blends clip, fade and track inputs into one pose, writes it to the
 * bones and, if asked, runs the IK pass. In that pass the other components on the object fill the
 * shared _ik state through the setters, and the solvers read it straight afterwards. The order
 * matters: IK corrects bones that ApplyPose has just written.
 */
#include "platform/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/TwoBoneIk.h"
#include "platform/core/EnabledComponents.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/resources/ComponentRegistry.h"

namespace platform {

namespace {

// One test shared by all animators, created on first use. While it is empty, nothing is culled.
std::function<bool(const Animator&)>& Visibility() {
  static std::function<bool(const Animator&)> test;
  return test;
}

// NaN and infinity become 0; clamp alone would let NaN through into the blends.
float Weight(float w) {
  return std::isfinite(w) ? std::clamp(w, 0.f, 1.f) : 0.f;
}

using B = HumanBodyBones;

// Ties an IK goal and its hint to the three joints they drive. arm selects the fallback bend
// direction in SolveLimbs.
struct Limb {
  AvatarIKGoal goal;
  AvatarIKHint hint;
  B upper;
  B lower;
  B end;
  bool arm;
};
constexpr Limb kLimbs[] = {
    {AvatarIKGoal::LeftFoot, AvatarIKHint::LeftKnee, B::LeftUpperLeg, B::LeftLowerLeg, B::LeftFoot, false},
    {AvatarIKGoal::RightFoot, AvatarIKHint::RightKnee, B::RightUpperLeg, B::RightLowerLeg, B::RightFoot,
     false},
    {AvatarIKGoal::LeftHand, AvatarIKHint::LeftElbow, B::LeftUpperArm, B::LeftLowerArm, B::LeftHand, true},
    {AvatarIKGoal::RightHand, AvatarIKHint::RightElbow, B::RightUpperArm, B::RightLowerArm, B::RightHand,
     true},
};

// Bits of _warned, so the values must be distinct powers of two. Messages sharing a bit count as
// one: after the first, the others stay silent.
enum WarnBit : std::uint32_t {
  kWarnNotHuman = 1,
  kWarnGoal = 2,
  kWarnLookAt = 4,
  kWarnBody = 8,
};

}  // namespace

Animator::~Animator() {
  EnabledComponents<Animator>::Remove(this);
}

void Animator::Describe(FieldSet<Animator>& fields) {
  fields.Field("clip", &Animator::_clip)
      .Field("cullingMode", &Animator::_cullingMode)
      .Field("ikPass", &Animator::_ikPass)
      .Field("applyRootMotion", &Animator::_applyRootMotion)
      .Custom("speed", [](Animator& a, const Json& j, ContentReader& r,
                          const std::string& path) { content::Read(j, a._speed, r, path); })
      .Custom("avatar", [](Animator& a, const Json& j, ContentReader& r, const std::string& path) {
        if (!j.is_object()) r.Fail(path, "expected an object: bone name -> object name or path");
        // The JSON map replaces earlier names instead of adding to them. Bone names are checked
        // here, while the object names are only passed on when Rebind binds the avatar.
        a._boneNames.clear();
        for (auto it = j.begin(); it != j.end(); ++it) {
          if (!HumanBoneFromName(it.key())) r.Fail(path + "/" + it.key(), "unknown humanoid bone");
          std::string name;
          content::Read(it.value(), name, r, path + "/" + it.key());
          a._boneNames[it.key()] = name;
        }
      });
}

void Animator::OnEnable() {
  EnabledComponents<Animator>::Add(this);
}

void Animator::OnDisable() {
  EnabledComponents<Animator>::Remove(this);
}

const std::vector<Animator*>& Animator::enabledAnimators() {
  return EnabledComponents<Animator>::items();
}

void Animator::SetVisibilityTest(std::function<bool(const Animator&)> test) {
  Visibility() = std::move(test);
}

void Animator::EnsureBound() {
  if (!_avatar.bound()) Rebind();
}

void Animator::Rebind() {
  Transform& root = *transform();
  _avatar.Bind(root, _boneNames);
  // Root motion is measured from the place the root has now, so binding again after the object has
  // moved shifts the origin of the clip's root offsets.
  _rootOrigin = root.localPosition();
  _rootOriginRotation = root.localRotation();
  if (Transform* head = _avatar.GetBoneTransform(B::Head)) {
    // The root's forward direction in the head's own space. Multiplying it by the head's later
    // rotation gives the current gaze, on the assumption that the head faces forward at the moment
    // of binding.
    _headForward = glm::normalize(glm::inverse(head->rotation()) * root.forward());
  }
  if (!_avatar.isHuman()) WarnOnce(kWarnNotHuman, "has no complete humanoid skeleton below it; IK is off");
}

const HumanoidAvatar& Animator::avatar() {
  EnsureBound();
  return _avatar;
}

Transform* Animator::GetBoneTransform(HumanBodyBones bone) {
  EnsureBound();
  return _avatar.GetBoneTransform(bone);
}

// Cuts straight to the clip and drops a fade in progress.
void Animator::Play(std::shared_ptr<const AnimationClip> clip, double time) {
  _clip = std::move(clip);
  _fadeFrom = nullptr;
  SetTime(time);
}

void Animator::CrossFade(std::shared_ptr<const AnimationClip> clip, float duration, double time) {
  // With nothing to fade from, or a duration that is zero, negative or NaN, this becomes a plain
  // Play.
  if (!_clip || !(duration > 0.f)) {
    Play(std::move(clip), time);
    return;
  }
  _fadeFrom = _clip;
  // The outgoing clip keeps its own clock, saved before SetTime is called for the new clip, so it
  // goes on moving during the fade.
  _fadeFromTime = _time;
  _fadeDuration = duration;
  _fadeElapsed = 0.f;
  _clip = std::move(clip);
  SetTime(time);
}

void Animator::SetTrackInputs(const std::vector<AnimatorClipInput>& inputs) {
  _trackInputs.assign(inputs.begin(), inputs.end());  // keeps the buffer: the timeline sets it every frame
}

// The IK setters only store values for the solvers. RunIkPass zeroes the goal, hint and look-at
// weights before calling the receivers, so a weight has to be set again in each OnAnimatorIK to
// have an effect; goal positions and rotations persist.
void Animator::SetIKPosition(AvatarIKGoal goal, const glm::vec3& position) {
  _ik.goals[Slot(goal)].position = position;
}
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
  _ik.goals[Slot(goal)].positionWeight = Weight(weight);
}
void Animator::SetIKRotation(AvatarIKGoal goal, const glm::quat& rotation) {
  _ik.goals[Slot(goal)].rotation = rotation;
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
  _ik.goals[Slot(goal)].rotationWeight = Weight(weight);
}
void Animator::SetIKHintPosition(AvatarIKHint hint, const glm::vec3& position) {
  _ik.hints[Slot(hint)].position = position;
}
void Animator::SetIKHintPositionWeight(AvatarIKHint hint, float weight) {
  _ik.hints[Slot(hint)].weight = Weight(weight);
}
void Animator::SetLookAtPosition(const glm::vec3& position) {
  _ik.lookAtPosition = position;
}
// Only the overall weight is reset for each pass; the body, head and clamp weights stay until the
// next call.
void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float clampWeight) {
  _ik.lookAtWeight = Weight(weight);
  _ik.lookAtBodyWeight = Weight(bodyWeight);
  _ik.lookAtHeadWeight = Weight(headWeight);
  _ik.lookAtClampWeight = Weight(clampWeight);
}
// The flag tells a position chosen by a receiver from the current one that RunIkPass fills in
// beforehand.
void Animator::SetBodyPosition(const glm::vec3& position) {
  _ik.bodyPosition = position;
  _ik.bodyPositionSet = true;
}
void Animator::SetBodyRotation(const glm::quat& rotation) {
  _ik.bodyRotation = rotation;
  _ik.bodyRotationSet = true;
}

void Animator::WarnOnce(std::uint32_t bit, const char* what) {
  if (_warned & bit) return;
  _warned |= bit;
  Log::Warning("Animator on \"" + gameObject()->name() + "\" " + what);
}

void Animator::Evaluate(float deltaTime) {
  EnsureBound();
  // ApplyPose and RunIkPass use the hips without a null check, so this test must stay ahead of
  // them.
  if (!_avatar.GetBoneTransform(B::Hips)) return;
  // A culled animator returns before Advance, so its clip stands still and later resumes from the
  // same time.
  if (_cullingMode == AnimatorCullingMode::CullCompletely && Visibility() && !Visibility()(*this)) return;
  // One NaN step would otherwise stay in _time for good.
  Advance(std::isfinite(deltaTime) ? deltaTime : 0.f);
  BuildPose(_pose);
  ApplyPose(_pose);
  _poseFrame = Time::frameCount();
  if (_ikPass) RunIkPass();
}

void Animator::Advance(float deltaTime) {
  const double step = static_cast<double>(deltaTime) * _speed;
  _time += step;
  if (_fadeFrom) {
    _fadeFromTime += step;
    // The fade progresses by the size of the step, so it also finishes when speed is negative. At
    // speed 2 a fade of 0.5 takes 0.25 seconds; at speed 0 it waits.
    _fadeElapsed += std::abs(static_cast<float>(step));
    if (_fadeElapsed >= _fadeDuration) _fadeFrom = nullptr;
  }
}

void Animator::BuildPose(Pose& pose) {
  pose = Pose();
  if (_clip) {
    _clip->Sample(_time, pose);
    if (_fadeFrom) {
      Pose& from = _scratch;
      _fadeFrom->Sample(_fadeFromTime, from);
      // The old pose moves towards the new one: 0.1 into a fade of 0.4 gives a quarter of the new
      // clip. The result is copied out of _scratch before the track loop reuses that buffer.
      from.BlendTowards(pose, _fadeElapsed / _fadeDuration);
      pose = from;
    }
  }
  float total = 0.f;
  for (const auto& in : _trackInputs) {
    if (in.clip) total += Weight(in.weight);
  }
  if (total <= 0.f) return;
  // Running weighted average: the animator's own pose keeps what the track weights leave over.
  float accumulated = std::max(0.f, 1.f - total);
  Pose& sample = _scratch;
  for (const auto& in : _trackInputs) {
    const float w = in.clip ? Weight(in.weight) : 0.f;
    if (w <= 0.f) continue;
    in.clip->Sample(in.time, sample);
    accumulated += w;
    // With track weights 0.25 and 0.5, accumulated starts at 0.25. The first blend is 0.25 / 0.5
    // and the second 0.5 / 1, leaving shares of 0.25, 0.25 and 0.5 for offsets. If the weights sum
    // to 1 or more, the first blend is complete and the own pose vanishes.
    pose.BlendTowards(sample, w / accumulated);
  }
}

void Animator::ApplyPose(const Pose& pose) {
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const B bone = BoneAt(i);
    if (Transform* t = _avatar.GetBoneTransform(bone)) {
      // The clip's rotation is multiplied on the right, so it acts in the bone's rest frame.
      t->SetLocalRotation(_avatar.restLocalRotation(bone) * pose.rotations[static_cast<std::size_t>(i)]);
    }
  }
  Transform& root = *transform();
  if (pose.hasRoot && _applyRootMotion) {
    // Computed from the stored origin rather than added to the current position, so errors do not
    // build up. It must precede the hips, which are placed through the root's transform.
    root.SetLocalPosition(_rootOrigin + _rootOriginRotation * (pose.rootOffset * _avatar.humanScale()));
  }
  Transform* hips = _avatar.GetBoneTransform(B::Hips);
  hips->SetPosition(root.TransformPoint(_avatar.restHipsInRoot() + pose.hipsOffset * _avatar.humanScale()));
}

void Animator::RunIkPass() {
  Transform* hips = _avatar.GetBoneTransform(B::Hips);
  for (auto& g : _ik.goals) g.positionWeight = g.rotationWeight = 0.f;
  for (auto& h : _ik.hints) h.weight = 0.f;
  _ik.lookAtWeight = 0.f;
  // Lets receivers start from the animated body position and rotation; the flags stay false until
  // they set their own.
  _ik.bodyPosition = hips->position();
  _ik.bodyRotation = hips->rotation();
  _ik.bodyPositionSet = _ik.bodyRotationSet = false;

  // Receivers may add or remove components; walk a snapshot.
  _ikReceivers.clear();
  for (const auto& c : gameObject()->components()) {
    if (c.get() != this) _ikReceivers.push_back(c.get());
  }
  for (Component* c : _ikReceivers) {
    if (!c->enabled()) continue;
    Scene::Guard("OnAnimatorIK", c, [c] { c->OnAnimatorIK(0); });
  }

  // Receivers are called even without a complete skeleton; only the solving is skipped. The body
  // moves first, then the look-at turns the spine, and the limbs come last because both earlier
  // steps move the shoulders or hips they hang from.
  if (!_avatar.isHuman()) return;
  if (_ik.bodyPositionSet) {
    if (ik::IsFinite(_ik.bodyPosition)) {
      hips->SetPosition(_ik.bodyPosition);
    } else {
      WarnOnce(kWarnBody, "got a non-finite body position; ignored");
    }
  }
  if (_ik.bodyRotationSet) {
    glm::quat q = _ik.bodyRotation;
    if (ik::NormalizeRotation(q)) {
      hips->SetRotation(q);
    } else {
      WarnOnce(kWarnBody, "got a zero or non-finite body rotation; ignored");
    }
  }
  SolveLookAt();
  SolveLimbs();
}

void Animator::SolveLookAt() {
  const float weight = _ik.lookAtWeight;
  if (weight <= 0.f) return;
  if (!ik::IsFinite(_ik.lookAtPosition)) {
    WarnOnce(kWarnLookAt, "got a non-finite look-at position; ignored");
    return;
  }
  Transform* head = _avatar.GetBoneTransform(B::Head);
  // The gaze as animated, taken before any bone turns, so the clamp cone stays fixed throughout
  // the loop.
  const glm::vec3 gaze0 = head->rotation() * _headForward;
  // Clamp weight 0 allows 180 degrees, 0.5 allows 90 and 1 allows no turn at all.
  const float maxAngle = glm::radians(180.f * (1.f - _ik.lookAtClampWeight));
  struct Share {
    B bone;
    float share;
  };
  // Ordered from parent to child. Each bone closes its share of the error that remains after the
  // ones before it, so with full weights the head takes up the rest.
  const Share shares[] = {{B::Spine, 0.3f * _ik.lookAtBodyWeight},
                          {B::Chest, 0.5f * _ik.lookAtBodyWeight},
                          {B::Neck, 0.5f * _ik.lookAtHeadWeight},
                          {B::Head, _ik.lookAtHeadWeight}};
  for (const Share& s : shares) {
    Transform* bone = _avatar.GetBoneTransform(s.bone);
    const float f = s.share * weight;
    if (!bone || f <= 0.f) continue;
    // Measured again for each bone, since turning the spine or chest also moves the head.
    glm::vec3 want = math::SafeNormalize(_ik.lookAtPosition - head->position());
    if (want == glm::vec3(0.f)) return;
    // Keep the gaze within the clamp cone around where the animation looks.
    const float angle = std::acos(std::clamp(glm::dot(gaze0, want), -1.f, 1.f));
    if (angle > maxAngle) {
      if (maxAngle <= 0.f) return;
      // Cuts the turn down to the edge of the cone: 120 degrees wanted with 90 allowed uses 0.75
      // of the rotation.
      want = glm::slerp(glm::quat(1.f, 0.f, 0.f, 0.f), math::FromToRotation(gaze0, want), maxAngle / angle) *
             gaze0;
    }
    const glm::vec3 gaze = head->rotation() * _headForward;
    const glm::quat turn = glm::slerp(glm::quat(1.f, 0.f, 0.f, 0.f), math::FromToRotation(gaze, want), f);
    // The turn is in world space, hence the multiplication on the left; normalizing stops rounding
    // errors from growing.
    bone->SetRotation(glm::normalize(turn * bone->rotation()));
  }
}

// Dereferences the limb bones unchecked, so it may run only after the isHuman test in RunIkPass.
void Animator::SolveLimbs() {
  const Transform& root = *transform();
  for (const Limb& limb : kLimbs) {
    const Goal& g = _ik.goals[Slot(limb.goal)];
    if (g.positionWeight <= 0.f && g.rotationWeight <= 0.f) continue;
    if (!ik::IsFinite(g.position)) {
      WarnOnce(kWarnGoal, "got a non-finite IK goal; ignored");
      continue;
    }
    TwoBoneIkGoal goal;
    goal.position = g.position;
    goal.positionWeight = g.positionWeight;
    goal.rotation = g.rotation;
    goal.rotationWeight = g.rotationWeight;
    glm::quat check = g.rotation;
    // A bad rotation drops only the rotation part, so the hand or foot still reaches for its
    // position.
    if (g.rotationWeight > 0.f && !ik::NormalizeRotation(check)) {
      WarnOnce(kWarnGoal, "got a zero or non-finite IK goal rotation; the rotation is ignored");
      goal.rotationWeight = 0.f;
    }
    const Hint& h = _ik.hints[Slot(limb.hint)];
    goal.hint = h.position;
    goal.hintWeight = ik::IsFinite(h.position) ? h.weight : 0.f;
    // Arms get a direction backwards and half as much downwards, legs one straight forwards,
    // following the way elbows and knees bend.
    goal.fallbackBend = limb.arm ? -root.forward() - 0.5f * root.up() : root.forward();
    SolveTwoBoneIk(*_avatar.GetBoneTransform(limb.upper), *_avatar.GetBoneTransform(limb.lower),
                   *_avatar.GetBoneTransform(limb.end), goal);
  }
}

void AnimatorSystem::OnSolveIk() {
  const float dt = Time::deltaTime();
  // Checked copies: an IK receiver may enable, disable or destroy animators.
  EnabledComponents<Animator>::Snapshot(_animators);
  for (const Ref<Animator>& ref : _animators) {
    Animator* a = ref.get();
    // An animator evaluated earlier in this loop may have destroyed or disabled this one since the
    // snapshot.
    if (!a || !a->enabled()) continue;
    Scene::Guard("Animator", a, [a, dt] { a->Evaluate(dt); });
  }
}

void RegisterAnimationTypes() {
  RegisterEnumNames<AnimatorCullingMode>({{"AlwaysAnimate", AnimatorCullingMode::AlwaysAnimate},
                                          {"CullCompletely", AnimatorCullingMode::CullCompletely}});
  for (int i = 0; i < kHumanBoneCount; ++i) {
    // Names are taken from the bone table itself, so a bone added there needs no entry here.
    EnumNames<HumanBodyBones>::map()[std::string(HumanBoneName(BoneAt(i)))] = BoneAt(i);
  }
  ComponentRegistry::Register<Animator>("Animator");
  Resources::RegisterJsonType("AnimationClip",
                              [](const nlohmann::ordered_json& json, const ContentLocation& where) {
                                return std::static_pointer_cast<Asset>(AnimationClip::FromJson(json, where));
                              });
}

}  // namespace platform
