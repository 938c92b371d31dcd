#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/animation/Animator.h"
#include "platform/core/Application.h"
#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

namespace platform {

enum class FullBodyBipedEffector : std::int32_t {
  Body = 0,
  LeftShoulder,
  RightShoulder,
  LeftThigh,
  RightThigh,
  LeftHand,
  RightHand,
  LeftFoot,
  RightFoot,
};
inline constexpr int kFullBodyBipedEffectorCount = 9;

enum class FullBodyBipedChain : std::int32_t { LeftArm = 0, RightArm, LeftLeg, RightLeg };
inline constexpr int kFullBodyBipedChainCount = 4;

// Where one part of the body should go. The target transform, when set, gives the position and rotation;
// without one, `position` and `rotation` do.
struct IKEffector {
  Ref<Transform> target;
  float positionWeight = 0.f;
  float rotationWeight = 0.f;
  // Hands and feet: 1 carries the limb's animated end along when the body is moved by other effectors, 0
  // keeps it where the animation put it in the world.
  float maintainRelativePositionWeight = 0.f;
  glm::vec3 position{0.f};
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};

  static void Describe(FieldSet<IKEffector>& fields);
};

// A limb: how much a hand or foot that cannot reach its target drags the body after it (0 not at all, 1 the
// whole way, as far as the planted feet allow).
struct FBIKChain {
  float pull = 1.f;

  static void Describe(FieldSet<FBIKChain>& fields);
};

// Full-body IK of a biped, solved once per frame on the animated pose, before the game's late update.
//
// The solve: effectors on the body, shoulders and thighs, and hands and feet that are out of reach (by
// their chain's pull), move the body; feet whose effectors do not hold them stay planted, bending their legs
// and keeping the body within their reach; then every limb is solved with two-bone IK, bending in the plane
// the animation bends it in, and hands and feet turn to their targets by their rotation weights. With every
// weight at 0 the pose is left exactly as animated. Non-finite targets are ignored (logged once).
//
// Content: "animator" (object path; else the animator on this object, above or below it), one field per
// effector ("bodyEffector", "leftHandEffector", ...: {"target", "positionWeight", "rotationWeight",
// "maintainRelativePositionWeight"}) and per chain ("leftArmChain", ...: {"pull"}).
class FullBodyBipedIK : public Component {
 public:
  FullBodyBipedIK() = default;
  ~FullBodyBipedIK() override;

  static void Describe(FieldSet<FullBodyBipedIK>& fields);

  IKEffector& GetEffector(FullBodyBipedEffector effector) {
    return _effectors[static_cast<std::size_t>(effector)];
  }
  FBIKChain& GetChain(FullBodyBipedChain chain) { return _chains[static_cast<std::size_t>(chain)]; }
  // The chain whose end is this hand or foot effector, or whose root is this shoulder or thigh effector.
  static std::optional<FullBodyBipedChain> ChainOf(FullBodyBipedEffector effector);

  IKEffector& bodyEffector() { return GetEffector(FullBodyBipedEffector::Body); }
  IKEffector& leftShoulderEffector() { return GetEffector(FullBodyBipedEffector::LeftShoulder); }
  IKEffector& rightShoulderEffector() { return GetEffector(FullBodyBipedEffector::RightShoulder); }
  IKEffector& leftThighEffector() { return GetEffector(FullBodyBipedEffector::LeftThigh); }
  IKEffector& rightThighEffector() { return GetEffector(FullBodyBipedEffector::RightThigh); }
  IKEffector& leftHandEffector() { return GetEffector(FullBodyBipedEffector::LeftHand); }
  IKEffector& rightHandEffector() { return GetEffector(FullBodyBipedEffector::RightHand); }
  IKEffector& leftFootEffector() { return GetEffector(FullBodyBipedEffector::LeftFoot); }
  IKEffector& rightFootEffector() { return GetEffector(FullBodyBipedEffector::RightFoot); }
  FBIKChain& leftArmChain() { return GetChain(FullBodyBipedChain::LeftArm); }
  FBIKChain& rightArmChain() { return GetChain(FullBodyBipedChain::RightArm); }
  FBIKChain& leftLegChain() { return GetChain(FullBodyBipedChain::LeftLeg); }
  FBIKChain& rightLegChain() { return GetChain(FullBodyBipedChain::RightLeg); }

  Animator* animator();
  void SetAnimator(Animator* animator) { _animator = animator; }

  // Solves on the current pose. The engine calls it once per frame after the animators, and only when the
  // animator has posed the character in this frame (so it never solves its own output again).
  void Solve();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Warn(std::uint32_t bit, const char* what);

  std::array<IKEffector, kFullBodyBipedEffectorCount> _effectors;
  std::array<FBIKChain, kFullBodyBipedChainCount> _chains;
  Ref<Animator> _animator;
  std::uint32_t _warned = 0;
};

// Runs every enabled solver whose animator posed its character in this frame.
class FullBodyBipedIKSystem final : public EngineSystem {
 public:
  SystemOrder order() const override { return SystemOrder::FullBodyIk; }
  void OnSolveIk() override;

 private:
  std::vector<Ref<FullBodyBipedIK>> _solvers;
};

// Component type and enumeration names of this folder, for content.
void RegisterIkTypes();

}  // namespace platform
