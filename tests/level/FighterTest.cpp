/*
 * Checks how the fighter is wired at level start, how contacts turn into queued events, how
 * handles, the arrow, solver weights and trails behave, and how a fatal hit turns the body into a
 * ragdoll. Tests share the scene held by the fixture: level data, player, rig and enemies. Most
 * drive the code by hand, calling a method or stepping frames and then reading the resulting
 * state. Anything that must differ before the level starts has to be set ahead of Build and
 * StartLevel, so those tests use the plain fixture instead of the one that has already started a
 * level.
 */
#include "FightFixture.h"
#include "level/PlayerHit.h"
#include "platform/render/TrailRenderer.h"
#include "presentation/TransformRecorder.h"

namespace fight {
namespace {

using platform::Collider;
using platform::FullBodyBipedIK;
using platform::IKEffector;

// Builds a level with two enemies and starts it, so a test body finds the fighter fully wired.
// Enemy indices 0 and 1 are the valid ones here.
class FighterTest : public FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    Build(2);
    LevelUtil::StartLevel(*data, 1.f);
  }
  // The path is looked up under the enemy's own animator, so the same bone name gives a different
  // collider for each enemy. The bone must exist, because the result of Find is used at once.
  Collider* EnemyPart(int enemy, const std::string& bone) const {
    platform::Animator* animator = enemyList[static_cast<std::size_t>(enemy)]->animator();
    return animator->transform()->Find(BonePath(bone))->gameObject()->GetComponent<Collider>();
  }
  Collider* FighterPart(const std::string& bone) const {
    return Bone(bone)->gameObject()->GetComponent<Collider>();
  }
};

// Runs on the plain fixture because the unloading has to come before StartLevel, which the derived
// fixture calls in its SetUp.
TEST_F(FightTest, StartLevelLoadsWhatTheFirstHitAndKillNeedIntoTheCache) {
  const char* const paths[] = {"Effects/Bloods_Red", "Effects/SparksHit", "Materials/EnemyKilled",
                               "Players/PlayerIkTransformTrail"};
  // The cache may still hold these from an earlier test, and the final check would then pass
  // without StartLevel loading anything.
  for (const char* path : paths) platform::Resources::Unload(path);
  Build(1);
  LevelUtil::StartLevel(*data, 1.f);
  for (const char* path : paths) EXPECT_TRUE(platform::Resources::IsLoaded(path)) << path;
}

TEST_F(FighterTest, StartLevelWiresTheSolverAndMakesEveryColliderASensor) {
  FullBodyBipedIK& ik = *player->ik();
  EXPECT_EQ(ik.bodyEffector().target.get(), Target(PlayerIkType::Body)->transform());
  EXPECT_EQ(ik.leftShoulderEffector().target.get(), Target(PlayerIkType::LeftHand)->transform());
  EXPECT_EQ(ik.rightThighEffector().target.get(), Target(PlayerIkType::RightLeg)->transform());
  EXPECT_EQ(ik.leftFootEffector().target.get(), Target(PlayerIkType::LeftLeg)->transform());
  // An assertion that stops the test, since the checks below rely on the six limbs having been set
  // up.
  ASSERT_EQ(player->ikColliders().size(), 6u);
  EXPECT_EQ(Limb(PlayerIkType::Body)->gameObject(), Bone("Hips")->gameObject());
  // The foot's 0.066 is 1.1 times the 0.06 that the lower arm keeps, so the pair shows both that a
  // limb collider is enlarged and that a neighbouring bone is left alone.
  EXPECT_NEAR(static_cast<platform::SphereCollider*>(FighterPart("RightFoot"))->radius(), 0.066f, 1e-6f);
  EXPECT_NEAR(static_cast<platform::SphereCollider*>(FighterPart("LeftLowerArm"))->radius(), 0.06f, 1e-6f)
      << "only the six limb bones grow";
  for (Collider* c : rig->GetComponentsInChildren<Collider>()) {
    EXPECT_TRUE(c->isTrigger());
    EXPECT_EQ(c->gameObject()->tag(), "Player");
    EXPECT_NE(c->gameObject()->GetComponent<PlayerHit>(), nullptr);
  }
  EXPECT_FALSE(Target(PlayerIkType::LeftHand)->GetComponent<platform::SphereCollider>()->enabled());
  for (const auto& ui : player->iKUis()) EXPECT_FALSE(ui->gameObject()->activeSelf());
  EXPECT_FALSE(arrow->gameObject()->activeSelf());
  EXPECT_EQ(player->recorders().size(), rig->GetComponentsInChildren<TransformRecorder>(true).size());
  // The equality above would also hold with zero recorders on both sides, so this rules out that
  // empty match.
  EXPECT_FALSE(player->recorders().empty());
}

TEST_F(FighterTest, ContactsQueueEventsByTheTagsOfBothSides) {
  // Carries the enemy tag but has no enemy among its parents, so the tag alone must not be enough
  // to queue an attack.
  GameObject* stray = GameObject::Create("Stray");
  stray->SetTag("Enemy");
  Collider* strayBox = stray->AddComponent<platform::BoxCollider>();
  // Each phase changes one thing about the level: no IK moment, a block in progress, or a level
  // that no longer refers to this player.
  enum class Phase { IkMoment, Blocking, NoIkMoment, LevelReplaced };
  struct Case {
    const char* what;
    const char* fighterBone;
    Collider* other;
    Phase phase;
    std::size_t damages, shields, attacks;
  };
  // Each row expects at most one event, in one queue. The tag of the enemy part picks the queue,
  // while the fighter's bone matters for a body contact: the left hand queues an attack on the
  // hips and the lower arm does not.
  const Case cases[] = {
      {"limb on the attacking part: a hit, never an attack", "LeftHand", EnemyPart(0, "RightHand"),
       Phase::IkMoment, 1, 0, 0},
      {"any fighter part on the attacking part", "LeftLowerArm", EnemyPart(0, "RightHand"), Phase::IkMoment,
       1, 0, 0},
      {"limb on the shield", "RightFoot", EnemyPart(0, "LeftHand"), Phase::IkMoment, 0, 1, 0},
      {"limb on the body", "LeftHand", EnemyPart(1, "Hips"), Phase::IkMoment, 0, 0, 1},
      {"a part that is not a limb on the body", "LeftLowerArm", EnemyPart(0, "Hips"), Phase::IkMoment, 0, 0,
       0},
      {"limb on the body during a block", "LeftHand", EnemyPart(0, "Hips"), Phase::Blocking, 0, 0, 0},
      {"limb on the attacking part outside an IK moment", "LeftHand", EnemyPart(0, "RightHand"),
       Phase::NoIkMoment, 0, 0, 0},
      {"a body with no enemy above it", "LeftHand", strayBox, Phase::IkMoment, 0, 0, 0},
      {"a fighter whose level has been replaced", "LeftHand", EnemyPart(0, "RightHand"), Phase::LevelReplaced,
       0, 0, 0},
  };
  LevelData& level = *data->level;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Queues and process flags are reset for every row, so rows do not depend on their order.
    LevelUtil::ClearEventData(*data);
    level.process = LevelProcess();
    level.process.setIk = c.phase != Phase::NoIkMoment;
    level.process.shield = c.phase == Phase::Blocking;
    // Set again for each row, as the replaced level clears it. That row is the last one, so code
    // added after the loop would find the player null.
    level.player = c.phase == Phase::LevelReplaced ? nullptr : player;
    player->OnContact(*data, *FighterPart(c.fighterBone), *c.other);
    EXPECT_EQ(level.damages.size(), c.damages);
    EXPECT_EQ(level.shields.size(), c.shields);
    // Stops the test on a mismatch, because the first attack is indexed just below.
    ASSERT_EQ(level.attacks.size(), c.attacks);
    const glm::vec3 root = fighter->transform()->position();
    // These expectations are fixed to the one attack row, the left hand on enemy 1. Using enemy 1
    // means an index left at zero would be noticed. Another attack row with a different limb or
    // enemy would need its values in the table.
    if (c.attacks) {
      const AttackData& attack = *level.attacks[0];
      EXPECT_EQ(attack.ikCollider.get(), Limb(PlayerIkType::LeftHand));
      EXPECT_EQ(attack.enemy.get(), enemyList[1]);
      EXPECT_EQ(attack.enemyIndex, 1);
      // The hit position is the point of the enemy collider's bounds nearest to the fighter's
      // root, not to the striking hand. The direction is still zero when the event is queued.
      EXPECT_EQ(attack.hitPosition, c.other->ClosestPointOnBounds(root));
      EXPECT_EQ(attack.hitDirection, glm::vec3(0.f));
    }
    if (c.damages) {
      EXPECT_EQ(level.damages[0]->enemy.get(), enemyList[0]);
    }
    if (c.shields) {
      EXPECT_EQ(level.shields[0]->hitPosition, c.other->ClosestPointOnBounds(root));
    }
  }
}

// Unlike the table test, this never calls OnContact itself: the limb is moved into the enemy and
// the physics step has to report the contact.
TEST_F(FighterTest, ALimbEnteringAnEnemyBodyInThePhysicsWorldQueuesAnAttack) {
  // Opened before the limb moves, so that the contact falls inside an IK moment.
  data->level->process.setIk = true;
  Frames(1);
  platform::Transform* enemyHips = enemyList[0]->animator()->GetBoneTransform(platform::HumanBodyBones::Hips);
  Bone("RightHand")->SetPosition(enemyHips->position());
  Frames(2);
  ASSERT_FALSE(data->level->attacks.empty());
  EXPECT_EQ(data->level->attacks[0]->ikCollider.get(), Limb(PlayerIkType::RightHand));
  EXPECT_EQ(data->level->attacks[0]->enemy.get(), enemyList[0]);
}

TEST_F(FighterTest, ShowingAllHandlesSwitchesTheFourLimbsOnly) {
  // Head starts off and Body on, so a call for all handles that touched either would show:
  // switching on would light the head, switching off would hide the body.
  Handle(PlayerIkType::Head)->gameObject()->SetActive(false);
  Handle(PlayerIkType::Body)->gameObject()->SetActive(true);
  for (bool active : {true, false}) {
    player->SetIkUi(PlayerIkType::All, active);
    for (PlayerIkType type :
         {PlayerIkType::LeftHand, PlayerIkType::RightHand, PlayerIkType::LeftLeg, PlayerIkType::RightLeg})
      EXPECT_EQ(Handle(type)->gameObject()->activeSelf(), active) << Name(type);
    EXPECT_FALSE(Handle(PlayerIkType::Head)->gameObject()->activeSelf());
    EXPECT_TRUE(Handle(PlayerIkType::Body)->gameObject()->activeSelf());
  }
  // The head is left out of the group call but can still be switched by naming it.
  player->SetIkUi(PlayerIkType::Head, true);
  EXPECT_TRUE(Handle(PlayerIkType::Head)->gameObject()->activeSelf());

  // After a fatal hit a release shows nothing again.
  player->SetIkUi(false);
  data->level->process.damage = true;
  player->JustPointerUp(*data);
  for (const auto& ui : player->iKUis()) EXPECT_FALSE(ui->gameObject()->activeSelf());
}

TEST_F(FighterTest, AHandleShowsItsHeldLookOnItsTargetAndLosesItWhenHidden) {
  PlayerIkUi& ui = *Handle(PlayerIkType::LeftHand);
  platform::Image& image = *ui.image();
  const auto normal = platform::Resources::Load<platform::Sprite>("Sprites/player_ik_ui_normal");
  const auto active = platform::Resources::Load<platform::Sprite>("Sprites/player_ik_ui_active");
  // Before the first update the handle has no sprite and keeps its initial colour, which is the
  // colour expected back at the end.
  EXPECT_EQ(image.sprite(), nullptr);
  EXPECT_EQ(image.color(), glm::vec4(0.2f, 0.4f, 0.6f, 1.f));

  ui.gameObject()->SetActive(true);
  player->ManualLateUpdate(*data);
  EXPECT_EQ(image.sprite(), normal);
  // While the target follows its bone, the handle sits at the bone's projected screen position.
  const glm::vec3 bone = camera->WorldToScreenPoint(Bone("LeftHand")->position());
  EXPECT_NEAR(ui.transform()->position().x, bone.x, 1e-3f);
  EXPECT_NEAR(ui.transform()->position().y, bone.y, 1e-3f);

  ui.JustPointerDown();
  // Following is switched off first so the position set next is the one the handle shows, rather
  // than the bone's.
  Target(PlayerIkType::LeftHand)->SetFollowBone(false);
  Target(PlayerIkType::LeftHand)->SetPosition({0.f, 1.5f, 0.4f});
  EXPECT_TRUE(ui.justPointerDown());
  player->ManualLateUpdate(*data);
  // The update consumes the one-frame flag, yet the active sprite stays, because the handle is
  // still held.
  EXPECT_FALSE(ui.justPointerDown()) << "one frame only";
  EXPECT_EQ(image.sprite(), active);
  EXPECT_EQ(image.color(), glm::vec4(0.f, 1.f, 0.f, 200.f / 255.f));
  EXPECT_EQ(image.transform()->localScale(), glm::vec3(0.75f));
  const glm::vec3 held = camera->WorldToScreenPoint({0.f, 1.5f, 0.4f});
  EXPECT_NEAR(ui.transform()->position().x, held.x, 1e-3f);
  // Only x and y come from the projected point; z is flattened to zero.
  EXPECT_EQ(ui.transform()->position().z, 0.f);

  // Hidden while held: no longer held, no picture; the clock of one-frame flags still runs while hidden.
  ui.gameObject()->SetActive(false);
  EXPECT_FALSE(ui.pointerDown());
  EXPECT_EQ(image.sprite(), nullptr);
  // The release arrives while the handle is hidden. If the hidden handle skipped its update, the
  // flag would still be up when it is shown again.
  ui.OnPointerUp();
  player->ManualLateUpdate(*data);
  EXPECT_FALSE(ui.justPointerUp());
  ui.gameObject()->SetActive(true);
  player->ManualLateUpdate(*data);
  EXPECT_EQ(image.sprite(), normal);
  EXPECT_EQ(image.color(), glm::vec4(0.2f, 0.4f, 0.6f, 1.f));
}

TEST_F(FighterTest, TheArrowLightsOneSegmentAfterTheOtherOnRealTime) {
  platform::Time::SetTimeScale(0.f);  // the arrow runs on real time
  Frames(1);
  arrow->Set(camera, Handle(PlayerIkType::RightHand)->transform(), enemyList[0]->transform());
  arrow->SetActive(true);
  struct Case {
    int updates;  // of 1/60 s each since Set
    int lit;
  };
  int done = 0;
  // Update counts are cumulative since Set, and done carries over between rows, so the second row
  // runs 24 more updates, not 42. The results fit segments of 0.6 s: 0.3 lights the first, 0.7 the
  // second, 1.3 the third, and 1.9 is 0.1 into the next round of 1.8 s.
  for (const Case& c : {Case{18, 0}, Case{42, 1}, Case{78, 2}, Case{114, 0}}) {  // 0.3, 0.7, 1.3, 1.9 s
    for (; done < c.updates; ++done) arrow->ManualLateUpdate();
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(arrow->transform()->GetChild(i)->gameObject()->activeSelf(), i == c.lit)
          << c.updates << " " << i;
  }
  EXPECT_NEAR(arrow->time(), 0.1f, 1e-4f) << "wrapped, not clamped";
  // It points at the target on the screen from the handle.
  const glm::vec3 to = camera->WorldToScreenPoint(enemyList[0]->transform()->position());
  const glm::vec3 from = Handle(PlayerIkType::RightHand)->transform()->position();
  const glm::vec3 right = arrow->transform()->right();
  // The target's depth is dropped by using zero for its z. A dot product of 1 between unit vectors
  // means the arrow's right axis points exactly that way.
  EXPECT_NEAR(glm::dot(right, glm::normalize(glm::vec3(to.x - from.x, to.y - from.y, -from.z))), 1.f, 1e-4f);
}

TEST_F(FighterTest, EachTargetSetsOnlyItsOwnSolverWeights) {
  FullBodyBipedIK& ik = *player->ik();
  // Flattens the solver into one comparable list: effectors first with their three weights, then
  // chains with the pull in the first slot and zeros after it. A chain's index is therefore the
  // effector count plus its own number.
  auto effectors = [&ik] {
    std::vector<std::tuple<float, float, float>> all;
    for (int e = 0; e < platform::kFullBodyBipedEffectorCount; ++e) {
      const IKEffector& effector = ik.GetEffector(static_cast<platform::FullBodyBipedEffector>(e));
      all.emplace_back(effector.positionWeight, effector.rotationWeight,
                       effector.maintainRelativePositionWeight);
    }
    for (int c = 0; c < platform::kFullBodyBipedChainCount; ++c)
      all.emplace_back(ik.GetChain(static_cast<platform::FullBodyBipedChain>(c)).pull, 0.f, 0.f);
    return all;
  };
  using E = platform::FullBodyBipedEffector;
  struct Case {
    PlayerIkType type;
    std::vector<std::pair<E, bool>> changed;  // effector, and whether its relative-position weight and chain
                                              // pull change with it
  };
  const Case cases[] = {
      {PlayerIkType::Head, {}},
      {PlayerIkType::Body, {}},
      {PlayerIkType::LeftHand, {{E::LeftHand, true}}},
      {PlayerIkType::RightHand, {{E::RightHand, true}}},
      {PlayerIkType::LeftLeg, {{E::LeftFoot, false}}},
      {PlayerIkType::RightLeg, {{E::RightFoot, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.type));
    // Start values of 0.25 for weights and 1 for pulls both differ from the 0.5 set below, so a
    // changed value cannot be mistaken for an untouched one.
    for (int e = 0; e < platform::kFullBodyBipedEffectorCount; ++e)
      ik.GetEffector(static_cast<E>(e)) = IKEffector{nullptr, 0.25f, 0.25f, 0.25f};
    for (int ch = 0; ch < platform::kFullBodyBipedChainCount; ++ch)
      ik.GetChain(static_cast<platform::FullBodyBipedChain>(ch)).pull = 1.f;
    // Expected starts as a copy of the reset state and only the listed entries change. For the
    // left hand, (0.25, 0.25, 0.25) becomes (0.5, 0.25, 0.5) and its chain pull goes from 1 to
    // 0.5; for a foot only the position weight moves.
    auto expected = effectors();
    for (auto [effector, arm] : c.changed) {
      auto& [position, rotation, relative] = expected[static_cast<std::size_t>(effector)];
      position = 0.5f;
      if (arm) {
        relative = 0.5f;
        const auto chain = *FullBodyBipedIK::ChainOf(effector);
        std::get<0>(expected[platform::kFullBodyBipedEffectorCount + static_cast<std::size_t>(chain)]) = 0.5f;
      }
    }
    // A type without a target is skipped, and its row then expects no change at all.
    if (PlayerIkTransform* target = Target(c.type)) target->SetIkWeight(0.5f);
    EXPECT_EQ(effectors(), expected);
  }
}

TEST_F(FighterTest, OnlyTheHeldLimbStrikesAndItsColliderIsOnUntilTheAttackEnds) {
  // Every target receives the call with the same type, so each must compare it with its own before
  // switching its collider on.
  for (const auto& target : player->ikTransforms()) target->Attack(PlayerIkType::RightHand, {0.f, 0.f, 50.f});
  for (const auto& target : player->ikTransforms())
    EXPECT_EQ(target->GetComponent<platform::SphereCollider>()->enabled(),
              target->ikType() == PlayerIkType::RightHand)
        << Name(target->ikType());
  // Ending another limb's attack must leave the right hand's collider on.
  for (const auto& target : player->ikTransforms()) target->OnEndAttack(PlayerIkType::LeftHand);
  EXPECT_TRUE(Target(PlayerIkType::RightHand)->GetComponent<platform::SphereCollider>()->enabled());
  Target(PlayerIkType::RightHand)->OnEndAttack(PlayerIkType::RightHand);
  EXPECT_FALSE(Target(PlayerIkType::RightHand)->GetComponent<platform::SphereCollider>()->enabled());
}

TEST_F(FighterTest, ATrailIsMadeOnceAndFadesOutDetachedWhenSwitchedOff) {
  PlayerIkTransform& target = *Target(PlayerIkType::LeftHand);
  target.SetTrail(*data, true);
  EXPECT_EQ(target.trailRenderer(), nullptr) << "only in trail-test mode";
  data->user->testIkTrail = true;
  target.SetTrail(*data, true);
  target.SetTrail(*data, true);
  ASSERT_NE(target.trailRenderer(), nullptr);
  EXPECT_EQ(target.GetComponentsInChildren<platform::TrailRenderer>(true).size(), 1u);
  platform::TrailRenderer& trail = *target.trailRenderer();
  EXPECT_TRUE(trail.gameObject()->activeSelf());

  // The second round shows that the same trail can fade again after it has already been detached.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    trail.SetStartColor({1.f, 0.f, 0.f, 1.f});
    trail.SetEndColor({0.f, 0.f, 1.f, 0.5f});
    target.SetTrail(*data, false);
    // The trail moves to the level object, so it no longer follows the hand while it fades.
    EXPECT_EQ(trail.transform()->parent(), levelObject->transform());
    EXPECT_EQ(target.trailRenderer(), &trail);
    // One second of game time, cubic: a quarter of the way at half time.
    for (int i = 0; i < 29; ++i) {
      Frames(1);
      LevelUtil::RunCoroutine(*data);
    }
    // Half way through, the cubic curve has reached 0.5 cubed, 0.125, so alpha is about 0.875. The
    // tolerance covers the frames not landing exactly on half a second.
    EXPECT_NEAR(trail.startColor().a, 1.f - 0.125f, 0.03f);
    for (int i = 0; i < 35; ++i) {
      Frames(1);
      LevelUtil::RunCoroutine(*data);
    }
    // Only alpha fades; the colours stay. The end colour reaches zero from 0.5, and the finished
    // fade has left the coroutine list.
    EXPECT_EQ(trail.startColor(), glm::vec4(1.f, 0.f, 0.f, 0.f));
    EXPECT_EQ(trail.endColor(), glm::vec4(0.f, 0.f, 1.f, 0.f));
    EXPECT_TRUE(data->level->coroutines.empty());
    target.SetTrail(*data, true);  // the old trail stays the target's: no new one
    EXPECT_EQ(target.trailRenderer(), &trail);
    EXPECT_EQ(target.GetComponentsInChildren<platform::TrailRenderer>(true).size(), 0u);
  }
}

TEST_F(FighterTest, AFatalHitHoldsThePoseForAFrameThenThrowsEveryBody) {
  // The bones ride the animation as kinematic bodies, as the fighter template has them.
  for (auto* body : rig->GetComponentsInChildren<platform::Rigidbody>()) body->SetIsKinematic(true);
  Frames(1);
  const glm::vec3 direction{0.f, 0.6f, -0.8f};
  level->StartCoroutine(player->CoDamage(*data, {0.f, 1.f, 0.5f}, direction));
  // Checked before any frame is stepped: the first part of CoDamage runs as soon as the coroutine
  // is started.
  EXPECT_FALSE(rig->GetComponent<platform::Animator>()->enabled());
  for (const auto& ui : player->iKUis()) EXPECT_FALSE(ui->gameObject()->activeSelf());
  EXPECT_EQ(levelObject->transform()->Find("SparksHit")->localScale(), glm::vec3(0.5f));

  Frames(1);  // the hit frame: its pose is taken at its end
  std::vector<glm::vec3> pose;
  for (auto* t : rig->GetComponentsInChildren<platform::Transform>(true)) pose.push_back(t->position());
  Frames(1);  // the bodies fall during this frame's physics and are put back
  std::size_t i = 0;
  for (auto* t : rig->GetComponentsInChildren<platform::Transform>(true)) {
    EXPECT_NEAR(glm::distance(t->position(), pose[i]), 0.f, 1e-5f) << t->gameObject()->name();
    ++i;
  }
  for (auto* body : rig->GetComponentsInChildren<platform::Rigidbody>()) {
    EXPECT_FALSE(body->isKinematic()) << "freed into the ragdoll: " << body->gameObject()->name();
    const glm::vec3 v = body->velocity();
    // The direction has length 1 (0.36 + 0.64), so each body leaves at 4 units a second, here (0,
    // 2.4, -3.2). The velocity is exact because the bodies have not yet flown a step with it.
    EXPECT_NEAR(glm::distance(v, direction * 4.f), 0.f, 1e-4f) << body->gameObject()->name();
  }
  // Undoes the sensor setting from level start, so the ragdoll's parts can collide as solid
  // bodies.
  for (Collider* c : fighter->GetComponentsInChildren<Collider>()) EXPECT_FALSE(c->isTrigger());
  EXPECT_FALSE(player->ik()->enabled());
}

// The fighter thrown sideways by a fatal hit, with its bones as the template has them; the throw is free
// flight (the test rig has no joints), so any other push shows in the hips' velocity.
class ThrownFighterTest : public FighterTest {
 protected:
  void SetUp() override {
    FighterTest::SetUp();
    for (auto* body : rig->GetComponentsInChildren<platform::Rigidbody>()) body->SetIsKinematic(true);
    Frames(1);
  }
  // Two frames take the fighter through the hit frame and the held pose, after which the bodies
  // fly. It also sets hips, so it must run before Across is used.
  void Throw() {
    level->StartCoroutine(player->CoDamage(*data, Bone("Hips")->position(), kThrow));
    Frames(2);
    hips = Bone("Hips")->gameObject()->GetComponent<platform::Rigidbody>();
  }
  platform::Transform* EnemyBone(int enemy, const std::string& bone) const {
    return enemyList[static_cast<std::size_t>(enemy)]->animator()->transform()->Find(BonePath(bone));
  }
  // How far the hips stray sideways from the throw: the x speed beyond the expected 4, and z,
  // which should be zero. Vertical speed is left out, since gravity changes it.
  glm::vec2 Across() const { return {hips->velocity().x - kThrow.x * 4.f, hips->velocity().z}; }

  static constexpr glm::vec3 kThrow{1.f, 0.f, 0.f};
  platform::Rigidbody* hips = nullptr;
};

TEST_F(ThrownFighterTest, TheAttackersAnimatedWeaponCutsThroughTheRagdollWithoutCarryingItOff) {
  Throw();
  // The attacking hand goes on with its swing: a side cut across the throw, with a blade broad enough to
  // meet the flying hips wherever the physics steps put them.
  platform::Transform* blade = EnemyBone(0, "RightHand");
  blade->gameObject()->GetComponent<platform::BoxCollider>()->SetSize({2.f, 0.6f, 0.05f});
  const glm::vec3 start = Bone("Hips")->position() + glm::vec3(0.5f, 0.f, 0.3f);
  // Thirteen steps of 0.05 carry the blade from 0.3 on one side of the throw line to 0.3 on the
  // other, so it passes through the path of the hips.
  for (int i = 0; i <= 12; ++i) {
    blade->SetPosition(start - glm::vec3(0.f, 0.f, 0.05f * static_cast<float>(i)));
    Frames(1);
  }
  EXPECT_NEAR(glm::length(Across()), 0.f, 0.05f) << "the hips fly as thrown, at 4 units a second";
}

TEST_F(ThrownFighterTest, AKilledEnemysBodyStillMeetsTheThrownFighter) {
  ManualCoroutine death(enemyList[1]->CoDamage(*data, std::make_shared<AttackData>()), true);
  // One manual step runs the start of the enemy's death, before the fighter is thrown.
  death.MoveNext();
  Throw();
  auto* hand = EnemyBone(1, "RightHand")->gameObject()->GetComponent<platform::Rigidbody>();
  hand->SetUseGravity(false);
  hand->transform()->SetPosition(Bone("Hips")->position() + glm::vec3(0.f, 0.f, 0.4f));
  // The x speed matches the hips so the hand keeps alongside, and with gravity off it does not
  // drop away. At 12 units a second the 0.4 gap closes in about 0.03 s, well within the frames
  // that follow.
  hand->SetVelocity({kThrow.x * 4.f, 0.f, -12.f});
  Frames(6);
  EXPECT_LT(hips->velocity().z, -1.f) << "the dead hand in flight knocks the ragdoll aside";
}

using FighterSetUpTest = FightTest;

TEST_F(FighterSetUpTest, NoRecorderIsMadeWhenReplayTestModeIsOff) {
  // Must be set before the level is built and started; with the fixture's usual settings recorders
  // are made, as the wiring test shows.
  data->user->testReplay = false;
  Build(1);
  LevelUtil::StartLevel(*data, 1.f);
  EXPECT_EQ(data->level->levelRecorder.get(), nullptr);
  EXPECT_TRUE(player->recorders().empty());
  EXPECT_TRUE(rig->GetComponentsInChildren<TransformRecorder>(true).empty());
}

}  // namespace
}  // namespace fight
