/*
 * Carries the fighter through a level, from animated pose to IK strike to ragdoll. StartLevel must
 * run first, since it fills the lists of targets, handles and recorders that the other methods
 * loop over. From then on trigger callbacks lead into OnContact, which appends hits, blocks and
 * strikes to the level's queues and reacts to none of them itself. Pointer and attack calls switch
 * the effector targets between following the bones and steering the solver, and CoDamage finally
 * hands the body over to physics.
 */
#include "level/Player.h"

#include <array>
#include <utility>

#include "input/DfButton.h"
#include "level/Enemy.h"
#include "level/KilledLook.h"
#include "level/LevelUtil.h"
#include "level/PlayerHit.h"
#include "level/PlayerIkCollider.h"
#include "level/PlayerIkTransform.h"
#include "level/PlayerIkUi.h"
#include "level/PlayerIkUiArrow.h"
#include "level/RagdollImpact.h"
#include "platform/animation/Animator.h"
#include "platform/camerarig/DollyCart.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ik/FullBodyBipedIK.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/resources/Resources.h"
#include "presentation/CameraManager.h"
#include "presentation/MyDollyCart.h"
#include "presentation/TransformRecorder.h"

using platform::FullBodyBipedEffector;
using platform::HumanBodyBones;

namespace {

// Which effector target each solver effector is pulled to.
constexpr std::array<std::pair<FullBodyBipedEffector, PlayerIkType>, 9> kEffectorTargets{{
    {FullBodyBipedEffector::Body, PlayerIkType::Body},
    {FullBodyBipedEffector::LeftHand, PlayerIkType::LeftHand},
    {FullBodyBipedEffector::LeftShoulder, PlayerIkType::LeftHand},
    {FullBodyBipedEffector::RightHand, PlayerIkType::RightHand},
    {FullBodyBipedEffector::RightShoulder, PlayerIkType::RightHand},
    {FullBodyBipedEffector::LeftFoot, PlayerIkType::LeftLeg},
    {FullBodyBipedEffector::LeftThigh, PlayerIkType::LeftLeg},
    {FullBodyBipedEffector::RightFoot, PlayerIkType::RightLeg},
    {FullBodyBipedEffector::RightThigh, PlayerIkType::RightLeg},
}};

// The bones whose colliders count as limbs in an attack.
constexpr std::array<std::pair<PlayerIkType, HumanBodyBones>, 6> kLimbBones{{
    {PlayerIkType::Head, HumanBodyBones::Head},
    {PlayerIkType::Body, HumanBodyBones::Hips},
    {PlayerIkType::LeftHand, HumanBodyBones::LeftHand},
    {PlayerIkType::RightHand, HumanBodyBones::RightHand},
    {PlayerIkType::LeftLeg, HumanBodyBones::LeftFoot},
    {PlayerIkType::RightLeg, HumanBodyBones::RightFoot},
}};

// Multiplies the current collider size, so a sphere of radius 0.10 becomes 0.11. A second
// StartLevel on the same object would compound it to 0.121.
constexpr float kLimbColliderGrowth = 1.1f;
// Scales the hit direction into a velocity, not a force, so body mass plays no part: direction (0,
// 0, 1) throws every bone at (0, 0, 4).
constexpr float kRagdollThrowSpeed = 4.f;
constexpr float kSparksScale = 0.5f;

// Layers that no content uses, taken by a lost fight: the thrown fighter, and the enemies that their
// animation still moves.
constexpr std::int32_t kThrownLayer = 11;
constexpr std::int32_t kAnimatedEnemyLayer = 12;

template <class T>
std::vector<platform::Ref<T>> Refs(const std::vector<T*>& components) {
  return {components.begin(), components.end()};
}

// Each object before its children, children in order, inactive ones included.
template <class F>
void WalkHierarchy(platform::Transform* t, F&& visit) {
  // The parent comes first because moving it carries its children along; CoDamage depends on this
  // when it writes world poses back.
  visit(*t);
  for (platform::Transform* child : t->children()) WalkHierarchy(child, visit);
}

// Reads the level's record of the held handle rather than a handle's own pressed flag, and gives
// None when nothing is held.
PlayerIkType HeldType(const Data& data) {
  const PlayerIkUi* held = data.level->pointerDownIkUi.get();
  return held ? held->ikType() : PlayerIkType::None;
}

// Touches just the objects that carry a collider or a body, so purely visual children keep their
// layer. An object with both is set twice to the same value.
void MoveBodiesToLayer(platform::Component& root, std::int32_t layer) {
  for (auto* collider : root.GetComponentsInChildren<platform::Collider>())
    collider->gameObject()->SetLayer(layer);
  for (auto* body : root.GetComponentsInChildren<platform::Rigidbody>()) body->gameObject()->SetLayer(layer);
}

// Null without a camera manager; the handles test for that and then stay where they are.
platform::Camera* MainCamera(const Data& data) {
  const CameraManager* camera = data.game->camera.get();
  return camera ? camera->mainCamera() : nullptr;
}

}  // namespace

void Player::Describe(platform::FieldSet<Player>& fields) {
  fields.Field("_humanoid", &Player::_humanoid);
}

// The order matters: targets are set up before the handles, which search them by type, and before
// the solver effectors, which are bound to their transforms.
void Player::StartLevel(Data& data) {
  _ik = GetComponentInChildren<platform::FullBodyBipedIK>();
  _ikTransforms = Refs(GetComponentsInChildren<PlayerIkTransform>(true));
  _ikUiButton = GetComponentInChildren<DfButton>();
  _iKUis = Refs(GetComponentsInChildren<PlayerIkUi>(true));
  _ikUiArrow = GetComponentInChildren<PlayerIkUiArrow>(true);
  platform::Animator* humanoid = _humanoid.get();
  if (!humanoid) platform::Log::Warning("[Player.StartLevel] the fighter has no humanoid animator");

  // Raw pointers serve for this call alone; the members keep Refs, which the later methods test
  // before use.
  std::vector<PlayerIkTransform*> targets;
  targets.reserve(_ikTransforms.size());
  for (const auto& target : _ikTransforms) {
    target->StartLevel(humanoid, _ik.get());
    targets.push_back(target.get());
  }
  platform::Camera* camera = MainCamera(data);
  for (const auto& ui : _iKUis) ui->StartLevel(camera, targets);

  if (platform::FullBodyBipedIK* ik = _ik.get()) {
    for (auto [effector, type] : kEffectorTargets) {
      // The first target of the wanted type wins, and several effectors may share one: the left
      // hand and left shoulder both get the LeftHand target. An effector without a match keeps the
      // target it had.
      for (PlayerIkTransform* target : targets) {
        if (target->ikType() == type) {
          ik->GetEffector(effector).target = target->transform();
          break;
        }
      }
    }
  }

  if (humanoid) {
    for (auto [type, bone] : kLimbBones) {
      platform::Transform* boneTransform = humanoid->GetBoneTransform(bone);
      // A skeleton may lack a bone; that limb then gets no marker, and OnContact ignores its
      // contacts with enemy bodies.
      if (!boneTransform) continue;
      platform::GameObject* go = boneTransform->gameObject();
      // Continuous detection sweeps the body between steps, so a fast limb does not jump past a
      // thin collider.
      if (auto* body = go->GetComponent<platform::Rigidbody>())
        body->SetCollisionDetectionMode(platform::CollisionDetectionMode::ContinuousDynamic);
      auto* limb = go->AddComponent<PlayerIkCollider>();
      limb->ikType = type;
      if (auto* box = go->GetComponent<platform::BoxCollider>())
        box->SetSize(box->size() * kLimbColliderGrowth);
      if (auto* sphere = go->GetComponent<platform::SphereCollider>())
        sphere->SetRadius(sphere->radius() * kLimbColliderGrowth);
      _ikColliders.emplace_back(limb);
    }

    // This covers every collider found under the humanoid, limb bones included. As triggers they
    // report overlaps without pushing anything, until CoDamage makes them solid again.
    for (platform::Collider* collider : humanoid->GetComponentsInChildren<platform::Collider>()) {
      collider->SetIsTrigger(true);
      auto* hit = collider->gameObject()->AddComponent<PlayerHit>();
      collider->gameObject()->SetTag("Player");
      // The callback holds the plain address of the level data, so the data must outlive these
      // colliders. The fighter and the collider are held as Refs and tested, because a contact may
      // arrive after either is destroyed.
      hit->onTriggerEnter = [data = &data, self = platform::Ref<Player>(this),
                             own = platform::Ref<platform::Collider>(collider)](platform::Collider& other) {
        if (self && own) self->OnContact(*data, *own, other);
      };
    }
  }

  // Starting state: the limb targets ride on the animated bones with zero position weight, so the
  // animation shows unaltered until a handle is pressed.
  SetFollowBone(true);
  SetIkWeight(0.f);
  SetIkUiArrow(data, PlayerIkType::None, false);

  if (data.user->testReplay && humanoid) {
    // One recorder per transform, parents first, each recording from here on. Outside replay-test
    // mode the list stays empty and the loops over it do nothing.
    WalkHierarchy(humanoid->transform(), [this](platform::Transform& t) {
      auto* recorder = t.gameObject()->AddComponent<TransformRecorder>();
      recorder->Record();
      _recorders.emplace_back(recorder);
    });
  }
}

void Player::OnContact(Data& data, platform::Collider& self, platform::Collider& other) {
  LevelData& level = *data.level;
  // A fighter of a level being replaced must not reach the new level's lists.
  if (level.player.get() != this) return;
  // Contacts outside the IK phase are dropped, not kept for later.
  if (!level.process.setIk || !level.process.eventEnabled()) return;
  Enemy* enemy = other.GetComponentInParent<Enemy>();
  if (!enemy) return;
  // The point is the one on the other collider's bounds nearest to the fighter's own origin, not
  // to the limb that touched, so it is an approximation.
  const glm::vec3 hitPosition = other.ClosestPointOnBounds(transform()->position());
  const bool fighterPart = self.CompareTag("Player");
  // The tags are tested in order and at most one entry is queued per contact. Nothing is merged
  // here: two fighter colliders entering the same attack queue two entries.
  if (fighterPart && other.CompareTag("EnemyAttack")) {
    auto hit = std::make_shared<DamageData>();
    hit->enemy = enemy;
    hit->hitPosition = hitPosition;
    level.damages.push_back(std::move(hit));
  } else if (fighterPart && other.CompareTag("EnemyShield")) {
    auto block = std::make_shared<ShieldData>();
    block->enemy = enemy;
    block->hitPosition = hitPosition;
    level.shields.push_back(std::move(block));
  } else if (other.CompareTag("Enemy")) {
    // The marker sits on the limb bones set up in StartLevel, so an enemy touched by, say, an
    // upper arm without one queues no attack.
    PlayerIkCollider* limb = self.GetComponent<PlayerIkCollider>();
    if (!limb) return;
    auto attack = std::make_shared<AttackData>();
    attack->hitPosition = hitPosition;
    attack->ikCollider = limb;
    attack->enemy = enemy;
    // Stays -1 when the enemy is not in the level's list; the third enemy gives 2. Readers must
    // check before indexing.
    attack->enemyIndex = -1;
    for (std::size_t i = 0; i < level.enemies.size(); ++i) {
      if (level.enemies[i].get() == enemy) {
        attack->enemyIndex = static_cast<std::int32_t>(i);
        break;
      }
    }
    level.attacks.push_back(std::move(attack));
  }
}

void Player::JustPointerDown(Data& data) {
  const PlayerIkType pressed = HeldType(data);
  // Released from their bones, the targets stay where the last late update put them. Raising the
  // weights then starts the pull from the current pose, without a jump.
  SetFollowBone(false);
  SetIkWeight(1.f);
  SetIkUiArrow(data, PlayerIkType::None, false);
  // Counts through the enum's numeric values, so the body parts from Head to RightLeg must stay
  // contiguous. With LeftHand pressed, every other handle in the range is hidden and LeftHand is
  // left as it is.
  for (auto value = static_cast<std::int32_t>(PlayerIkType::Head);
       value <= static_cast<std::int32_t>(PlayerIkType::RightLeg); ++value) {
    const auto type = static_cast<PlayerIkType>(value);
    if (type != pressed) SetIkUi(type, false);
  }
}

void Player::JustPointerUp(Data& data) {
  // During damage the handles stay hidden; CoDamage has switched them off for good.
  if (!data.level->process.damage) SetIkUi(PlayerIkType::All, true);
}

void Player::SetIkUi(PlayerIkType ikType, bool active) {
  for (const auto& ui : _iKUis) {
    if (!ui) continue;
    const PlayerIkType type = ui->ikType();
    if (ikType == PlayerIkType::All) {
      // All means the four limbs here: head and body handles are skipped and change only when
      // named or through the overload without a type.
      if (type != PlayerIkType::Head && type != PlayerIkType::Body) ui->gameObject()->SetActive(active);
    } else if (type == ikType) {
      ui->gameObject()->SetActive(active);
    }
  }
}

// Reaches head and body handles too, so Attack and CoDamage use it to clear the screen completely.
void Player::SetIkUi(bool active) {
  for (const auto& ui : _iKUis) {
    if (ui) ui->gameObject()->SetActive(active);
  }
}

void Player::SetTrail(Data& data, PlayerIkType ikType, bool active) {
  for (const auto& target : _ikTransforms) {
    // Unlike in SetIkUi, All includes the head and body targets here.
    if (target && (ikType == PlayerIkType::All || target->ikType() == ikType)) target->SetTrail(data, active);
  }
}

void Player::SetIkUiArrow(Data& data, PlayerIkType ikType, bool active) {
  PlayerIkUiArrow* arrow = _ikUiArrow.get();
  if (!arrow) return;
  // Hiding ignores ikType, which is why callers pass None with false.
  if (!active) {
    arrow->SetActive(false);
    return;
  }
  PlayerIkUi* from = nullptr;
  for (const auto& ui : _iKUis) {
    if (ui && ui->ikType() == ikType) {
      from = ui.get();
      break;
    }
  }
  platform::Transform* to = nullptr;
  for (const auto& enemy : data.level->enemies) {
    if (enemy && !enemy->killed()) {
      if (platform::Animator* animator = enemy->animator())
        to = animator->GetBoneTransform(HumanBodyBones::Hips);
      // The search ends at the first living enemy even if it has no animator; the arrow never
      // moves on to the next one.
      break;
    }
  }
  // With either end missing, the arrow keeps its present state and is not hidden.
  if (!from || !to) return;
  arrow->Set(MainCamera(data), from->transform(), to);
  arrow->SetActive(true);
}

void Player::SetFollowBone(bool followBone) {
  for (const auto& target : _ikTransforms) {
    if (target) target->SetFollowBone(followBone);
  }
}

void Player::SetIkWeight(float weight) {
  for (const auto& target : _ikTransforms) {
    if (target) target->SetIkWeight(weight);
  }
}

void Player::ManualLateUpdate(Data& data) {
  // Targets move first because the handles and the arrow are placed from them; recorders run last,
  // after all these moves.
  for (const auto& target : _ikTransforms) {
    if (target) target->ManualLateUpdate();
  }
  for (const auto& ui : _iKUis) {
    if (ui) ui->ManualLateUpdate();
  }
  if (PlayerIkUiArrow* arrow = _ikUiArrow.get()) arrow->ManualLateUpdate();
  if (data.user->testReplay) {
    for (const auto& recorder : _recorders) {
      if (recorder) recorder->ManualLateUpdate();
    }
  }
}

void Player::StartReplay(Data& /*data*/) {
  for (const auto& recorder : _recorders) {
    if (recorder) recorder->Play();
  }
  LevelUtil::HoldRecordedBodies(_recorders);
}

void Player::Attack(Data& data, const AttackData& attack) {
  LevelUtil::PlaySe(data, "se_kick");
  // The button, arrow and handles go away for the strike. Targets must also stop following, or the
  // next late update would put the flying target back on its bone.
  if (DfButton* button = _ikUiButton.get()) button->gameObject()->SetActive(false);
  SetIkUiArrow(data, PlayerIkType::None, false);
  SetFollowBone(false);
  SetIkUi(false);
  const glm::vec3 force = attack.hitDirection * data.level->constants.ikPower;
  // Hiding the handles has just cleared their pressed flags, but the level's record still names
  // the held one. Each target gets the call and compares this type with its own.
  const PlayerIkType held = HeldType(data);
  for (const auto& target : _ikTransforms) {
    if (target) target->Attack(held, force);
  }
}

void Player::OnEndAttack(Data& data) {
  // Must still name the handle that Attack saw, otherwise the struck target's collider stays
  // enabled.
  const PlayerIkType held = HeldType(data);
  for (const auto& target : _ikTransforms) {
    if (target) target->OnEndAttack(held);
  }
  SetFollowBone(true);
}

// Runs in three steps split by two waits: freeze and paint, store the pose, then restore it and
// release the ragdoll. The vectors are taken by value because they must survive the waits; the
// referenced data has to outlive the routine.
platform::Routine Player::CoDamage(Data& data, glm::vec3 hitPosition, glm::vec3 direction) {
  // The fighter can be destroyed during a wait, so this Ref is tested after each one before any
  // member is touched.
  const platform::Ref<Player> self = this;
  for (platform::Animator* animator : GetComponentsInChildren<platform::Animator>())
    animator->SetEnabled(false);
  for (auto* cart : GetComponentsInChildren<platform::DollyCart>()) cart->SetEnabled(false);
  for (auto* cart : GetComponentsInChildren<MyDollyCart>()) cart->SetEnabled(false);

  // Gathered once and reused after the waits, where each entry is tested again.
  const std::vector<platform::Ref<platform::Rigidbody>> bodies =
      Refs(GetComponentsInChildren<platform::Rigidbody>());
  for (const auto& body : bodies) body->SetVelocity(glm::vec3(0.f));

  if (!PaintKilled(*this)) platform::Log::Warning("[Player.CoDamage] no material at Materials/EnemyKilled");
  for (auto* joint : GetComponentsInChildren<platform::CharacterJoint>()) {
    joint->SetProjectionAngle(180.f);
    joint->SetEnableProjection(true);
  }
  LevelUtil::PlayEffect(data, "Effects/SparksHit", hitPosition, kSparksScale);
  SetIkUi(false);
  // By the end of the frame the late updates are done, so the pose stored next is the one drawn.
  co_yield platform::WaitForEndOfFrame{};
  if (!self) co_return;

  // Hold the pose of the hit frame for one more frame, so the ragdoll starts from what was last seen.
  std::vector<glm::vec3> positions;
  std::vector<glm::quat> rotations;
  WalkHierarchy(transform(), [&](platform::Transform& t) {
    positions.push_back(t.position());
    rotations.push_back(t.rotation());
  });
  co_yield nullptr;
  if (!self) co_return;

  std::size_t index = 0;
  // Poses are paired by visiting order, so the hierarchy must not be reordered during the wait.
  // Should it have grown, say from 60 to 62 objects, the last two visited keep their own pose.
  WalkHierarchy(transform(), [&](platform::Transform& t) {
    if (index < positions.size()) t.SetPositionAndRotation(positions[index], rotations[index]);
    ++index;
  });
  // The bones ride the animation as kinematic bodies during play; freed, they fall as the ragdoll.
  if (platform::Animator* humanoid = _humanoid.get()) {
    for (auto* body : humanoid->GetComponentsInChildren<platform::Rigidbody>()) body->SetIsKinematic(false);
  }
  RagdollImpact::AttachTo(*this, LevelUtil::SoundManagerOf(data));
  // Comes after the bodies stop being kinematic, since a kinematic body does not move by its
  // velocity.
  for (const auto& body : bodies) {
    if (body) body->SetVelocity(direction * kRagdollThrowSpeed);
  }
  // Undoes the trigger setting of StartLevel; as triggers the bones would fall through the ground.
  for (platform::Collider* collider : GetComponentsInChildren<platform::Collider>())
    collider->SetIsTrigger(false);
  // A part that the animation moves gives way to nothing: left to meet the ragdoll, the attacker's swing
  // would carry it off at the speed of the swing instead of the throw. Killed enemies, the ground and the
  // scenery still stop it.
  platform::Physics::IgnoreLayerCollision(kThrownLayer, kAnimatedEnemyLayer);
  MoveBodiesToLayer(*this, kThrownLayer);
  for (const auto& enemy : data.level->enemies) {
    if (enemy && !enemy->killed()) MoveBodiesToLayer(*enemy, kAnimatedEnemyLayer);
  }
  // An active solver would keep writing bone poses over the ragdoll's motion.
  if (platform::FullBodyBipedIK* ik = _ik.get()) ik->SetEnabled(false);
}
