/*
 * Takes an enemy from level start through its death to the replay of that death. StartLevel makes
 * the bodies kinematic and remembers the materials, CoDamage turns the enemy into a ragdoll, and
 * Replay with ReplayDamage shows it again. With `testReplay` set, StartLevel also adds recorders,
 * which ManualLateUpdate steps and Replay plays. StartLevel has to come first, because the later
 * steps use the marker, recorders and renderer lists it fills.
 */
#include "level/Enemy.h"

#include <string_view>

#include "core/ResourcesUtil.h"
#include "level/EnemyAttackTrail.h"
#include "level/EnemyWeakPointUi.h"
#include "level/KilledLook.h"
#include "level/LevelUtil.h"
#include "level/RagdollImpact.h"
#include "platform/animation/Animator.h"
#include "platform/animation/HumanBodyBones.h"
#include "platform/camerarig/DollyCart.h"
#include "platform/camerarig/Impulse.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/resources/Resources.h"
#include "presentation/MyDollyCart.h"
#include "presentation/TransformRecorder.h"
#include "services/SystemService.h"
#include "sound/SoundManager.h"

namespace {

constexpr std::string_view kCanvasPath = "Enemies/EnemyCanvas";
constexpr std::string_view kBloodPath = "Effects/Bloods_Red";
constexpr float kWeakPointRadius = 0.5f;
constexpr float kWeakPointSpeed = 10.f;
constexpr float kStrikeSpeed = 8.f;
const glm::vec3 kShakeVelocity(2.f, 3.f, 0.f);

// Parts with these tags keep them at level start, since attack and shield parts are told apart
// from the rest of the body by tag.
bool IsTaggedPart(const platform::GameObject& go) {
  return go.CompareTag("EnemyAttack") || go.CompareTag("EnemyShield");
}

// Each object before its children, children in order, inactive ones included: every bone records from the
// first frame so that all recordings stay aligned.
void AddRecorders(platform::Transform& node, std::vector<platform::Ref<TransformRecorder>>& recorders) {
  auto* recorder = node.gameObject()->AddComponent<TransformRecorder>();
  recorder->Record();
  recorders.emplace_back(recorder);
  for (platform::Transform* child : node.children()) AddRecorders(*child, recorders);
}

}  // namespace

void Enemy::Describe(platform::FieldSet<Enemy>& fields) {
  fields.Field("_slow", &Enemy::_slow)
      .Field("_slowFrame", &Enemy::_slowFrame)
      .Field("_animation", &Enemy::_animation)
      .Field("_weakPointType", &Enemy::_weakPointType);
}

platform::Animator* Enemy::animator() const {
  return _animation.get();
}

platform::GameObject* Enemy::recordedBody() const {
  platform::Animator* animation = _animation.get();
  return animation ? animation->gameObject() : gameObject();
}

EnemyWeakPointUi* Enemy::weakPointUi() const {
  return _weakPointUi.get();
}

// Null without an animator; PlayBlood then passes null as the parent.
platform::Transform* Enemy::hips() const {
  platform::Animator* animation = _animation.get();
  return animation ? animation->GetBoneTransform(platform::HumanBodyBones::Hips) : nullptr;
}

void Enemy::StartLevel(Data& data) {
  platform::GameObject* canvas = ResourcesUtil::Instantiate(kCanvasPath, transform());
  _weakPointUi = canvas->GetComponentInChildren<EnemyWeakPointUi>();
  if (!_weakPointUi)
    platform::Log::Error("[Enemy.StartLevel] no EnemyWeakPointUi in \"Enemies/EnemyCanvas\"");

  platform::Animator* animation = _animation.get();
  if (!animation)
    platform::Log::Error("[Enemy.StartLevel] " + gameObject()->name() +
                         " has no _animation; using its own bodies");
  platform::GameObject* body = recordedBody();
  for (platform::Rigidbody* rigidbody : body->GetComponentsInChildren<platform::Rigidbody>()) {
    platform::GameObject* part = rigidbody->gameObject();
    if (!IsTaggedPart(*part)) part->SetTag("Enemy");
    rigidbody->SetDrag(0.1f);
    // While kinematic, the bodies follow the animation instead of forces; CoDamage releases them.
    rigidbody->SetIsKinematic(true);
    rigidbody->SetCollisionDetectionMode(platform::CollisionDetectionMode::ContinuousSpeculative);
  }
  // Keeps the pose moving while the enemy is out of view, so its bodies and any recording stay up
  // to date.
  if (animation) animation->SetCullingMode(platform::AnimatorCullingMode::AlwaysAnimate);

  // Without `testReplay` the list stays empty and the loops over it do nothing.
  if (data.user->testReplay) AddRecorders(*body->transform(), _recorders);

  // The two lists run in parallel: material i belongs to renderer i. They are filled while the
  // enemy still has its living look, which Replay puts back.
  _originalRenderers.clear();
  _originalMaterials.clear();
  for (platform::Renderer* renderer : GetComponentsInChildren<platform::Renderer>()) {
    _originalRenderers.emplace_back(renderer);
    _originalMaterials.push_back(renderer->sharedMaterial());
  }

  if (EnemyWeakPointUi* marker = _weakPointUi.get()) marker->StartLevel(data, *this, _weakPointType);
}

void Enemy::SetIk(Data& /*data*/) {
  if (EnemyWeakPointUi* marker = _weakPointUi.get()) marker->SetActive(true);
}

void Enemy::Attack(Data& data) {
  auto* system = data.game->system.get();
  if (Vorlan::SoundManager* sound = system ? system->soundManager.get() : nullptr)
    sound->PlaySe("se_kick", 0.f, false, true, 1.f, 0.f);
  if (EnemyWeakPointUi* marker = _weakPointUi.get()) marker->gameObject()->SetActive(false);
}

// Runs in two steps: up to the yield the enemy becomes a loose ragdoll, and after it the bodies
// get the strike's velocity. The shared pointer is taken by value, so the attack data lives across
// the yield.
platform::Routine Enemy::CoDamage(Data& data, std::shared_ptr<AttackData> attackData) {
  // A further hit on a dead enemy ends here, so blood, shake and fling happen once.
  if (_killed) co_return;
  platform::Log::Info("[Enemy.SetKilled]");
  _killed = true;

  // Animators and carts stop before the bodies are released, otherwise they would go on moving the
  // parts against the physics.
  for (auto* animation : GetComponentsInChildren<platform::Animator>()) animation->SetEnabled(false);
  for (auto* cart : GetComponentsInChildren<platform::DollyCart>()) cart->SetEnabled(false);
  for (auto* cart : GetComponentsInChildren<MyDollyCart>()) cart->SetEnabled(false);
  for (auto* rigidbody : GetComponentsInChildren<platform::Rigidbody>()) {
    rigidbody->SetVelocity(glm::vec3(0.f));
    rigidbody->SetIsKinematic(false);
  }
  RagdollImpact::AttachTo(*this, LevelUtil::SoundManagerOf(data));
  if (auto* trail = GetComponentInChildren<EnemyAttackTrail>()) trail->gameObject()->SetActive(false);
  PaintKilled();
  PlayBlood(attackData->hitPosition);
  if (EnemyWeakPointUi* marker = _weakPointUi.get()) marker->SetActive(false);
  Shake(data);

  // After the yield `this` may be gone and cannot be tested itself; the reference can.
  platform::Ref<Enemy> self = this;
  co_yield nullptr;
  // The level may have been torn down between the two steps.
  if (!self) co_return;

  // Without a weak point there is nothing to be near, so the strike gets the ordinary speed.
  float speed = kStrikeSpeed;
  // A hit 0.3 units from the weak point flings at speed 10. At exactly 0.5 the strict comparison
  // fails and the speed stays 8.
  EnemyWeakPointUi* marker = _weakPointUi.get();
  if (platform::Transform* weakPoint = marker ? marker->targetTransform() : nullptr) {
    if (glm::distance(attackData->hitPosition, weakPoint->position()) < kWeakPointRadius)
      speed = kWeakPointSpeed;
  }
  const glm::vec3 direction = attackData->hitDirection;
  const float length = glm::length(direction);
  // Scales the direction to the chosen speed: (0, 0, 2) has length 2 and gives (0, 0, 8) at speed
  // 8. A zero direction would divide by zero, so it gives no velocity. All bodies get the same
  // value, so the ragdoll starts off as a whole.
  const glm::vec3 velocity = length > 0.f ? direction / length * speed : glm::vec3(0.f);
  for (auto* rigidbody : GetComponentsInChildren<platform::Rigidbody>()) rigidbody->SetVelocity(velocity);
}

void Enemy::ManualLateUpdate(Data& data) {
  if (EnemyWeakPointUi* marker = _weakPointUi.get()) marker->ManualLateUpdate();
  if (!data.user->testReplay) return;
  // A recorder whose object has been destroyed reads as null and is skipped.
  for (const auto& recorder : _recorders) {
    if (TransformRecorder* r = recorder.get()) r->ManualLateUpdate();
  }
}

void Enemy::Replay(Data& /*data*/) {
  // The animators must be off before playback, or they would write over the recorded poses.
  for (auto* animation : GetComponentsInChildren<platform::Animator>()) animation->SetEnabled(false);
  // The recorded poses push the parts through the ground; those are not landings.
  for (auto* impact : GetComponentsInChildren<RagdollImpact>()) impact->SetEnabled(false);
  for (const auto& recorder : _recorders) {
    if (TransformRecorder* r = recorder.get()) r->Play();
  }
  LevelUtil::HoldRecordedBodies(_recorders);
  // Puts the living look back, because the replay starts before the hit; ReplayDamage paints the
  // enemy again.
  for (std::size_t i = 0; i < _originalRenderers.size(); ++i) {
    if (platform::Renderer* renderer = _originalRenderers[i].get())
      renderer->SetSharedMaterial(_originalMaterials[i]);
  }
}

// Repeats just the paint, blood and shake; the body's motion comes from the recorders. It does not
// test `_killed`, which the real death has already set.
void Enemy::ReplayDamage(Data& data, const AttackData& attackData) {
  PaintKilled();
  PlayBlood(attackData.hitPosition);
  Shake(data);
}

void Enemy::PaintKilled() {
  // The leading :: picks the free function. The plain name would find this member, which takes no
  // argument, and the call would not compile.
  if (!::PaintKilled(*this))
    platform::Log::Error("[Enemy.PaintKilled] no material at \"Materials/EnemyKilled\"");
}

void Enemy::PlayBlood(const glm::vec3& hitPosition) {
  platform::GameObject* blood = ResourcesUtil::Instantiate(kBloodPath, hips());
  // Placed at the hit after being parented to the hips, so the effect starts at the wound and
  // moves along with the body.
  blood->transform()->SetPosition(hitPosition);
}

void Enemy::Shake(Data& data) {
  if (platform::ImpulseSource* source = data.level->impulseSource.get())
    source->GenerateImpulse(kShakeVelocity);
}
