/*
 * Moves one effector target and sets how strongly the solver pulls its body part towards it.
 * StartLevel must come first to resolve the bone, solver, body and collider; each later method
 * tests the ones it needs. While following, ManualLateUpdate copies the bone's position to a limb
 * target every frame; once released, the target is free for SetPosition or for the impulse in
 * Attack. The optional trail lives apart from this and fades in its own routine.
 */
#include "level/PlayerIkTransform.h"

#include "level/Level.h"
#include "level/LevelUtil.h"
#include "math/EaseUtil.h"
#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/ik/FullBodyBipedIK.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/TrailRenderer.h"

using platform::FullBodyBipedIK;
using platform::IKEffector;

namespace {
void ZeroWeights(IKEffector& effector) {
  effector.positionWeight = 0.f;
  effector.rotationWeight = 0.f;
}
}  // namespace

void PlayerIkTransform::Describe(platform::FieldSet<PlayerIkTransform>& fields) {
  fields.Field("_ikType", &PlayerIkTransform::_ikType).Field("_boneType", &PlayerIkTransform::_boneType);
}

void PlayerIkTransform::StartLevel(platform::Animator* humanoid, FullBodyBipedIK* ik) {
  _boneTransform = humanoid ? humanoid->GetBoneTransform(_boneType) : nullptr;
  _rigidbody = GetComponent<platform::Rigidbody>();
  if (_rigidbody) _rigidbody->SetCollisionDetectionMode(platform::CollisionDetectionMode::ContinuousDynamic);
  _collider = GetComponent<platform::SphereCollider>();
  // Off except between Attack and OnEndAttack, so a resting or dragged target collides with
  // nothing.
  if (_collider) _collider->SetEnabled(false);
  _ik = ik;
  _followBone = true;
  // Without a solver the target still follows its bone; there are just no weights to clear.
  if (!ik) return;
  switch (_ikType) {
    case PlayerIkType::Body:
      ZeroWeights(ik->bodyEffector());
      break;
    case PlayerIkType::LeftHand:
      ZeroWeights(ik->leftHandEffector());
      break;
    case PlayerIkType::RightHand:
      ZeroWeights(ik->rightHandEffector());
      break;
    case PlayerIkType::LeftLeg:
      ZeroWeights(ik->leftFootEffector());
      // The thigh is cleared along with the foot, and SetIkWeight later raises the foot alone, so
      // the thigh's own pull stays at zero.
      ZeroWeights(ik->leftThighEffector());
      break;
    case PlayerIkType::RightLeg:
      ZeroWeights(ik->rightFootEffector());
      ZeroWeights(ik->rightThighEffector());
      break;
    default:
      break;
  }
}

bool PlayerIkTransform::IsLimb() const {
  return _ikType == PlayerIkType::LeftHand || _ikType == PlayerIkType::RightHand ||
         _ikType == PlayerIkType::LeftLeg || _ikType == PlayerIkType::RightLeg;
}

void PlayerIkTransform::ManualLateUpdate() {
  // Head and body targets never follow, whatever the flag says.
  if (!_followBone || !IsLimb()) return;
  if (platform::Transform* bone = _boneTransform.get()) transform()->SetPosition(bone->position());
}

void PlayerIkTransform::SetPosition(const glm::vec3& position) {
  transform()->SetPosition(position);
}

void PlayerIkTransform::SetIkWeight(float weight) {
  FullBodyBipedIK* ik = _ik.get();
  if (!ik) return;
  auto hand = [weight](IKEffector& effector, platform::FBIKChain& arm) {
    effector.positionWeight = weight;
    effector.maintainRelativePositionWeight = weight;
    // Set on each call whatever the weight, so the arm's pull is 0.5 even at weight 0.
    arm.pull = 0.5f;
  };
  switch (_ikType) {
    case PlayerIkType::LeftHand:
      hand(ik->leftHandEffector(), ik->leftArmChain());
      break;
    case PlayerIkType::RightHand:
      hand(ik->rightHandEffector(), ik->rightArmChain());
      break;
    case PlayerIkType::LeftLeg:
      ik->leftFootEffector().positionWeight = weight;
      break;
    case PlayerIkType::RightLeg:
      ik->rightFootEffector().positionWeight = weight;
      break;
    default:
      break;  // the head and the body keep their weights
  }
}

void PlayerIkTransform::Attack(PlayerIkType ikType, const glm::vec3& force) {
  // The fighter calls every target; all but the held part's return here.
  if (ikType != _ikType) return;
  if (_collider) _collider->SetEnabled(true);
  // An impulse changes velocity at once and is divided by mass: 10 on a body of mass 2 adds a
  // speed of 5.
  if (_rigidbody) _rigidbody->AddForce(force, platform::ForceMode::Impulse);
}

void PlayerIkTransform::OnEndAttack(PlayerIkType ikType) {
  if (ikType == _ikType && _collider) _collider->SetEnabled(false);
}

void PlayerIkTransform::SetTrail(Data& data, bool active) {
  if (!data.user->testIkTrail) return;
  if (active) {
    // At most one trail at a time; switching on again while one is alive does nothing.
    if (_trailRenderer) return;
    platform::GameObject* trail = LevelUtil::TryInstantiate("Players/PlayerIkTransformTrail", transform());
    if (!trail) return;
    _trailRenderer = trail->GetComponentInChildren<platform::TrailRenderer>(true);
    trail->SetActive(true);
    return;
  }
  if (!_trailRenderer) return;
  // The detached trail stays where it was drawn and fades out there.
  if (Level* root = data.level->root.get()) _trailRenderer->transform()->SetParent(root->transform(), true);
  // The routine receives its own Ref, so the fade does not depend on this target's member.
  LevelUtil::StartSequence(data, CoUnsetTrail(_trailRenderer));
}

platform::Routine PlayerIkTransform::CoUnsetTrail(platform::Ref<platform::TrailRenderer> trail) {
  if (!trail) co_return;
  const glm::vec4 s0 = trail->startColor();
  const glm::vec4 e0 = trail->endColor();
  // Only alpha differs between the ends, so the hue holds while the trail fades: alpha 0.8 is 0.4
  // when r is 0.5.
  const glm::vec4 s1(s0.r, s0.g, s0.b, 0.f);
  const glm::vec4 e1(e0.r, e0.g, e0.b, 0.f);
  platform::Routine fade = EaseUtil::CoInCubic(1.f, [trail, s0, s1, e0, e1](float r) {
    // The trail may be destroyed during the fade; the remaining steps then do nothing.
    if (platform::TrailRenderer* t = trail.get()) {
      t->SetStartColor(glm::mix(s0, s1, r));
      t->SetEndColor(glm::mix(e0, e1, r));
    }
  });
  co_yield fade;
}
