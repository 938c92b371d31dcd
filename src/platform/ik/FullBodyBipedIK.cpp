/*
 * Bends an already animated humanoid pose towards weighted targets in two stages: the hips move
 * first and carry the whole body, then the limbs are solved one by one as two-bone chains on the
 * moved body. OnSolveIk picks the enabled solvers whose animator has posed in this frame and runs
 * Solve on them, which gathers the goals, measures the pose and writes the bones back.
 * Measurements are taken before the hips move, because both stages need the animated placement as
 * their reference. One table ties chains, effectors and bones together, and the limb arrays in
 * Solve follow its order.
 */
#include "platform/ik/FullBodyBipedIK.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/TwoBoneIk.h"
#include "platform/core/EnabledComponents.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/resources/ComponentRegistry.h"

namespace platform {

namespace {

using B = HumanBodyBones;
using E = FullBodyBipedEffector;
using C = FullBodyBipedChain;

// The end effector says where the hand or foot goes; the root effector's position only shifts the
// whole body, never the shoulder or thigh alone.
struct LimbInfo {
  C chain;
  E end;
  E root;
  B upper;
  B lower;
  B endBone;
  bool leg;
};
constexpr LimbInfo kLimbs[kFullBodyBipedChainCount] = {
    {C::LeftArm, E::LeftHand, E::LeftShoulder, B::LeftUpperArm, B::LeftLowerArm, B::LeftHand, false},
    {C::RightArm, E::RightHand, E::RightShoulder, B::RightUpperArm, B::RightLowerArm, B::RightHand, false},
    {C::LeftLeg, E::LeftFoot, E::LeftThigh, B::LeftUpperLeg, B::LeftLowerLeg, B::LeftFoot, true},
    {C::RightLeg, E::RightFoot, E::RightThigh, B::RightUpperLeg, B::RightLowerLeg, B::RightFoot, true},
};

// Indexed like _effectors, which Solve looks up by enum value, so the names must stay in the order
// of the enum.
constexpr const char* kEffectorFields[kFullBodyBipedEffectorCount] = {
    "bodyEffector",      "leftShoulderEffector", "rightShoulderEffector",
    "leftThighEffector", "rightThighEffector",   "leftHandEffector",
    "rightHandEffector", "leftFootEffector",     "rightFootEffector"};
constexpr const char* kChainFields[kFullBodyBipedChainCount] = {"leftArmChain", "rightArmChain",
                                                                "leftLegChain", "rightLegChain"};

enum WarnBit : std::uint32_t { kWarnNoAnimator = 1, kWarnNotHuman = 2, kWarnTarget = 4, kWarnRotation = 8 };

// A NaN or infinite weight counts as 0 and so switches its effector off; clamp alone would let a
// NaN through.
float Weight(float w) {
  return std::isfinite(w) ? std::clamp(w, 0.f, 1.f) : 0.f;
}

float MaxComponent(const glm::vec3& v) {
  return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

std::size_t Slot(E e) {
  return static_cast<std::size_t>(e);
}

// The planted feet's legs must still reach them after the body moves: shorten the move until they do.
constexpr int kPlantedFootPasses = 4;
// Slightly less than the full length, so that a planted leg is not pulled quite straight: a leg of
// 1 m is held within 0.999 m.
constexpr float kPlantedReach = 0.999f;
constexpr float kFarthestTarget = 1000.f;

}  // namespace

void IKEffector::Describe(FieldSet<IKEffector>& fields) {
  fields.Field("target", &IKEffector::target)
      .Field("positionWeight", &IKEffector::positionWeight)
      .Field("rotationWeight", &IKEffector::rotationWeight)
      .Field("maintainRelativePositionWeight", &IKEffector::maintainRelativePositionWeight)
      .Field("position", &IKEffector::position)
      .Field("rotation", &IKEffector::rotation);
}

void FBIKChain::Describe(FieldSet<FBIKChain>& fields) {
  fields.Field("pull", &FBIKChain::pull);
}

void FullBodyBipedIK::Describe(FieldSet<FullBodyBipedIK>& fields) {
  fields.Field("animator", &FullBodyBipedIK::_animator);
  for (int i = 0; i < kFullBodyBipedEffectorCount; ++i) {
    fields.Custom(kEffectorFields[i],
                  [i](FullBodyBipedIK& ik, const Json& j, ContentReader& r, const std::string& p) {
                    content::Read(j, ik._effectors[static_cast<std::size_t>(i)], r, p);
                  });
  }
  for (int i = 0; i < kFullBodyBipedChainCount; ++i) {
    fields.Custom(kChainFields[i],
                  [i](FullBodyBipedIK& ik, const Json& j, ContentReader& r, const std::string& p) {
                    content::Read(j, ik._chains[static_cast<std::size_t>(i)], r, p);
                  });
  }
}

// A hand and its shoulder give the same arm chain, a foot and its thigh the same leg chain; the
// body effector belongs to no limb and gives nullopt.
std::optional<FullBodyBipedChain> FullBodyBipedIK::ChainOf(FullBodyBipedEffector effector) {
  for (const LimbInfo& limb : kLimbs) {
    if (limb.end == effector || limb.root == effector) return limb.chain;
  }
  return std::nullopt;
}

FullBodyBipedIK::~FullBodyBipedIK() {
  EnabledComponents<FullBodyBipedIK>::Remove(this);
}

void FullBodyBipedIK::OnEnable() {
  EnabledComponents<FullBodyBipedIK>::Add(this);
}

void FullBodyBipedIK::OnDisable() {
  EnabledComponents<FullBodyBipedIK>::Remove(this);
}

// Looks on the own object, then up the parents, then down the children, and keeps what it finds. A
// miss is not kept, so an animator added later is still found.
Animator* FullBodyBipedIK::animator() {
  if (!_animator) {
    Animator* found = GetComponent<Animator>();
    if (!found) found = GetComponentInParent<Animator>();
    if (!found) found = GetComponentInChildren<Animator>(true);
    _animator = found;
  }
  return _animator.get();
}

// Solve can meet the same problem on every run, so each kind is logged once and then silenced by
// its bit.
void FullBodyBipedIK::Warn(std::uint32_t bit, const char* what) {
  if (_warned & bit) return;
  _warned |= bit;
  Log::Warning("FullBodyBipedIK on \"" + gameObject()->name() + "\" " + what);
}

void FullBodyBipedIK::Solve() {
  Animator* anim = animator();
  if (!anim) {
    Warn(kWarnNoAnimator, "has no animator to take its bones from");
    return;
  }
  const HumanoidAvatar& avatar = anim->avatar();
  if (!avatar.isHuman()) {
    Warn(kWarnNotHuman, "works on a character without a complete humanoid skeleton; nothing is solved");
    return;
  }

  struct Goal {
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    float pw = 0.f;
    float rw = 0.f;
    float mrpw = 0.f;
  };
  Transform* hips = avatar.GetBoneTransform(B::Hips);
  const glm::vec3 hips0 = hips->position();
  std::array<Goal, kFullBodyBipedEffectorCount> goals;
  bool any = false;
  for (std::size_t i = 0; i < goals.size(); ++i) {
    const IKEffector& e = _effectors[i];
    Goal& g = goals[i];
    Transform* target = e.target.get();
    // A target transform takes precedence over the effector's own position and rotation.
    g.position = target ? target->position() : e.position;
    g.rotation = target ? target->rotation() : e.rotation;
    g.pw = Weight(e.positionWeight);
    g.rw = Weight(e.rotationWeight);
    g.mrpw = Weight(e.maintainRelativePositionWeight);
    // Dropping the weight is enough to ignore the effector, as the later steps test pw before
    // using the position.
    if (g.pw > 0.f && !ik::IsFinite(g.position)) {
      Warn(kWarnTarget, "has an effector with a non-finite target position; it is ignored");
      g.pw = 0.f;
    }
    // Nothing is ever dragged a kilometre; far-off targets would only overflow the arithmetic.
    const glm::vec3 offset = g.position - hips0;
    // An offset of 1e30 along x squares to infinity, which still passes this test. Divided by its
    // largest component it becomes 1, so normalize cannot overflow and the target ends up 1000
    // from the hips.
    if (g.pw > 0.f && glm::dot(offset, offset) > kFarthestTarget * kFarthestTarget)
      g.position = hips0 + glm::normalize(offset / MaxComponent(offset)) * kFarthestTarget;
    if (g.rw > 0.f && !ik::NormalizeRotation(g.rotation)) {
      Warn(kWarnRotation, "has an effector with a zero or non-finite target rotation; it is ignored");
      g.rw = 0.f;
    }
    any = any || g.pw > 0.f || g.rw > 0.f;
  }
  if (!any) return;

  // The limb as animated, before anything moves. The reach is the sum of both bone lengths: 0.45
  // and 0.4 give 0.85.
  struct Limb {
    Transform* upper;
    Transform* lower;
    Transform* end;
    glm::vec3 root0;
    glm::vec3 end0;
    glm::quat endRotation0;
    float reach;
  };
  std::array<Limb, kFullBodyBipedChainCount> limbs;
  for (std::size_t i = 0; i < limbs.size(); ++i) {
    Limb& l = limbs[i];
    l.upper = avatar.GetBoneTransform(kLimbs[i].upper);
    l.lower = avatar.GetBoneTransform(kLimbs[i].lower);
    l.end = avatar.GetBoneTransform(kLimbs[i].endBone);
    l.root0 = l.upper->position();
    l.end0 = l.end->position();
    l.endRotation0 = l.end->rotation();
    l.reach = glm::length(l.lower->position() - l.root0) + glm::length(l.end0 - l.lower->position());
  }
  // Blends from where the end would be without its effector: at pw 0.25, a free x of 0 and a
  // target x of 1 give 0.25.
  auto endTarget = [&](std::size_t limb, const glm::vec3& free) {
    const Goal& g = goals[Slot(kLimbs[limb].end)];
    return g.pw > 0.f ? glm::mix(free, g.position, g.pw) : free;
  };

  // How far the body moves: its own effector, the shoulder and thigh effectors, and every hand or foot that
  // cannot reach its target, by its chain's pull.
  const Goal& body = goals[Slot(E::Body)];
  // The contributions are added, not averaged: two shoulder effectors at full weight, each 0.1
  // forward of its shoulder, move the body 0.2.
  glm::vec3 move = body.pw * (body.position - hips0);
  for (std::size_t i = 0; i < limbs.size(); ++i) {
    const Limb& l = limbs[i];
    const Goal& root = goals[Slot(kLimbs[i].root)];
    if (root.pw > 0.f) move += root.pw * (root.position - l.root0);
    if (goals[Slot(kLimbs[i].end)].pw <= 0.f) continue;
    const glm::vec3 toTarget = endTarget(i, l.end0) - l.root0;
    const float distance = glm::length(toTarget);
    // With reach 0.6, a target 0.8 away and pull 0.5, the body moves 0.1 towards the target. The
    // second test keeps a limb of no length from dividing by zero.
    if (distance > l.reach && distance > 1e-6f) {
      const float pull = Weight(_chains[static_cast<std::size_t>(kLimbs[i].chain)].pull);
      move += pull * (distance - l.reach) * (toTarget / distance);
    }
  }
  // Pulling the body back for one foot can take the other out of reach, so the legs are gone over
  // several times, each starting from the move the previous one left.
  for (int pass = 0; pass < kPlantedFootPasses; ++pass) {
    for (std::size_t i = 0; i < limbs.size(); ++i) {
      if (!kLimbs[i].leg) continue;
      // A foot holds the body only as far as its effector does not move it: pw 0.3 leaves a hold
      // of 0.7, and pw 1 none.
      const float hold = 1.f - goals[Slot(kLimbs[i].end)].pw;
      if (hold <= 0.f) continue;
      const glm::vec3 fromFoot = limbs[i].root0 + move - endTarget(i, limbs[i].end0);
      const float distance = glm::length(fromFoot);
      const float over = distance - limbs[i].reach * kPlantedReach;
      // With reach 0.8 the limit is 0.7992, so a thigh 0.9 from its foot is drawn back by 0.1008
      // at full hold. A positive excess implies a positive distance, so the division needs no
      // guard.
      if (over > 0.f) move -= hold * over * (fromFoot / distance);
    }
  }
  if (!ik::IsFinite(move)) move = glm::vec3(0.f);
  const bool bodyMoved = glm::dot(move, move) > 0.f || body.rw > 0.f;
  if (bodyMoved) {
    hips->SetPosition(hips0 + move);
    if (body.rw > 0.f)
      hips->SetRotation(glm::normalize(glm::slerp(hips->rotation(), body.rotation, body.rw)));
  }

  // Limbs, on the moved body.
  const Transform& root = *anim->transform();
  for (std::size_t i = 0; i < limbs.size(); ++i) {
    const Limb& l = limbs[i];
    const Goal& g = goals[Slot(kLimbs[i].end)];
    // Once the body has moved, even a limb without weights is solved, to bring its hand or foot
    // back to where the animation had it.
    if (!bodyMoved && g.pw <= 0.f && g.rw <= 0.f) continue;
    TwoBoneIkGoal goal;
    // The hips have already carried the end along, so its current position is the one relative to
    // the body. If they sank by 0.1, mrpw 0 keeps the free end at its animated height and mrpw 1
    // lets it sink by 0.1 too.
    goal.position = endTarget(i, glm::mix(l.end0, l.end->position(), g.mrpw));
    // The effector's weight is already blended into the position; passing it here again would
    // apply it twice.
    goal.positionWeight = 1.f;
    goal.fallbackBend = kLimbs[i].leg ? root.forward() : -root.forward() - 0.5f * root.up();
    SolveTwoBoneIk(*l.upper, *l.lower, *l.end, goal);
    // A planted hand or foot keeps its animated world rotation; one moved by its effector turns with the
    // limb.
    glm::quat r = glm::slerp(l.endRotation0, l.end->rotation(), std::max(g.pw, g.mrpw));
    // Applied after the limb has turned the end, so rw 1 gives the target rotation whatever the
    // solve did.
    if (g.rw > 0.f) r = glm::slerp(r, g.rotation, g.rw);
    if (ik::NormalizeRotation(r)) l.end->SetRotation(r);
  }
}

void FullBodyBipedIKSystem::OnSolveIk() {
  EnabledComponents<FullBodyBipedIK>::Snapshot(_solvers);
  const std::int32_t frame = Time::frameCount();
  for (const Ref<FullBodyBipedIK>& ref : _solvers) {
    FullBodyBipedIK* solver = ref.get();
    // Tested again for each entry, since an earlier solver in the snapshot may have disabled or
    // destroyed this one.
    if (!solver || !solver->enabled()) continue;
    Animator* anim = solver->animator();
    // Without a new pose the bones may still hold the last solve's result, and solving again would
    // take that for the animation. A solver with no animator passes on to Solve, which logs the
    // warning.
    if (anim && anim->lastPoseFrame() != frame) continue;
    Scene::Guard("FullBodyBipedIK", solver, [solver] { solver->Solve(); });
  }
}

void RegisterIkTypes() {
  RegisterEnumNames<FullBodyBipedEffector>({{"Body", E::Body},
                                            {"LeftShoulder", E::LeftShoulder},
                                            {"RightShoulder", E::RightShoulder},
                                            {"LeftThigh", E::LeftThigh},
                                            {"RightThigh", E::RightThigh},
                                            {"LeftHand", E::LeftHand},
                                            {"RightHand", E::RightHand},
                                            {"LeftFoot", E::LeftFoot},
                                            {"RightFoot", E::RightFoot}});
  ComponentRegistry::Register<FullBodyBipedIK>("FullBodyBipedIK");
}

}  // namespace platform
