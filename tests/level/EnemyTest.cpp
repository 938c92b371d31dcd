/*
 * Follows one Enemy through its life: preparation at level start, the weak point marker, death and
 * replay. MakeEnemy() builds a rigged enemy with the bodies, tags, materials and trail that those
 * stages act on, and StartLevel() must run before the rest. Death is a coroutine of two steps, the
 * first changing look and state and the second giving the bodies their speed; Kill() runs both,
 * while the death test stops in between. Materials are compared by name, and blood and camera
 * impulses by counting.
 */
#include <gtest/gtest.h>

#include "EnemySceneTest.h"
#include "level/Enemy.h"
#include "level/EnemyAttackTrail.h"
#include "level/EnemyWeakPointUi.h"
#include "platform/animation/Animator.h"
#include "platform/animation/HumanoidRigFixture.h"
#include "platform/camerarig/Impulse.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/resources/ComponentRegistry.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"
#include "presentation/CameraManager.h"
#include "presentation/TransformRecorder.h"

using namespace platform;

namespace {

// Makes a new material on each call, so two renderers given the same name still do not share an
// object.
std::shared_ptr<Material> NamedMaterial(const std::string& name) {
  auto material = std::make_shared<Material>();
  material->SetName(name);
  return material;
}

// The packed pieces an enemy loads, as small stand-ins.
void ProvideEnemyResources() {
  // MakeEnemy() gives the weak point type as text, which can only be read once the enum names are
  // registered.
  RegisterGameEnumNames();
  if (!ComponentRegistry::Find("EnemyWeakPointUi"))
    ComponentRegistry::Register<EnemyWeakPointUi>("EnemyWeakPointUi");
  Resources::RegisterProvider("Enemies/EnemyCanvas", [] {
    return std::make_shared<Template>(Json::parse(R"({ "name": "EnemyCanvas",
                         "children": [ { "name": "Marker", "components": [ { "type": "EnemyWeakPointUi" } ] } ] })"),
                                      "Test/EnemyCanvas.json");
  });
  Resources::RegisterProvider("Effects/Bloods_Red", [] {
    return std::make_shared<Template>(Json::parse(R"({ "name": "Bloods_Red" })"), "Test/Bloods_Red.json");
  });
  // Static because the provider runs after this function has returned, and so that each load
  // yields the same material.
  static const auto killed = NamedMaterial("EnemyKilled");
  Resources::RegisterProvider("Materials/EnemyKilled", [] { return killed; });
}

class EnemyTest : public enemy_test::EnemySceneTest {
 protected:
  void SetUp() override {
    EnemySceneTest::SetUp();
    ProvideEnemyResources();
    // The manager is a singleton that outlives a test; impulses left from an earlier one would
    // spoil the counts below.
    ImpulseManager::instance().Clear();
    // The death shake needs a source in the level's state.
    data->level->impulseSource = GameObject::Create("Shake")->AddComponent<ImpulseSource>();
  }

  // An enemy root with a humanoid rig below it: bodies on four bones (the left hand a shield, the right hand
  // the attacking part), a skinned body whose material must be kept, skinned joints and a plain mesh prop,
  // and an attack trail.
  Enemy* MakeEnemy(const std::string& weakPoint) {
    GameObject* root = GameObject::Create("Enemy");
    GameObject* rig = test::MakeHumanoidRig("Rig");
    // The rig has to hang below the root before the fields are read, since `_animation` is an
    // object path taken from there.
    rig->transform()->SetParent(root->transform(), false);
    // Deliberately not the mode StartLevel() sets, so the change to AlwaysAnimate can be observed.
    rig->AddComponent<Animator>()->SetCullingMode(AnimatorCullingMode::CullCompletely);
    for (const char* bone : {"Hips", "Head", "LeftHand", "RightHand"}) {
      GameObject* go = Find(rig, bone);
      go->AddComponent<SphereCollider>();
      go->AddComponent<Rigidbody>();
    }
    // Tags set in advance must survive StartLevel(), which gives "Enemy" to the bodies that have
    // none of their own.
    Find(rig, "LeftHand")->SetTag("EnemyShield");
    Find(rig, "RightHand")->SetTag("EnemyAttack");
    // Body and Joints are both skinned and differ in material name, while the sword is a plain
    // mesh. Together they show that death spares a skinned renderer with the skin material and
    // paints the other two.
    AddRenderer<SkinnedMeshRenderer>(rig, "Body", "xbot@black_skin");
    AddRenderer<SkinnedMeshRenderer>(rig, "Joints", "Alpha_Joints");
    AddRenderer<MeshRenderer>(Find(rig, "RightHand"), "Sword", "xbot@black");
    GameObject* trail = GameObject::Create("Trail", root->transform());
    trail->AddComponent<LineRenderer>();
    trail->AddComponent<EnemyAttackTrail>();

    auto* enemy = root->AddComponent<Enemy>();
    // `_slowFrame` is left out on purpose, so the first test can check its default of -1.
    ReadFields(*enemy, Json{{"_animation", "Rig"}, {"_weakPointType", weakPoint}, {"_slow", 0.01f}}, root);
    return enemy;
  }
  template <class R>
  R* AddRenderer(GameObject* parent, const char* name, const std::string& material) {
    auto* renderer = GameObject::Create(name, parent->transform())->AddComponent<R>();
    renderer->SetSharedMaterial(NamedMaterial(material));
    return renderer;
  }
  static GameObject* Find(GameObject* root, const std::string& name) {
    // Inactive objects are searched too, as the trail and the marker are looked at while hidden.
    // The first match wins, and a name that does not exist gives null, which the callers here do
    // not expect.
    for (Transform* t : root->GetComponentsInChildren<Transform>(true)) {
      if (t->gameObject()->name() == name) return t->gameObject();
    }
    return nullptr;
  }
  static std::string MaterialOf(GameObject* root, const std::string& name) {
    return Find(root, name)->GetComponent<Renderer>()->sharedMaterial()->name();
  }
  static int BloodCount(Enemy* enemy) {
    int count = 0;
    // Blood is attached directly to the hips bone, so only its immediate children are looked at.
    for (Transform* child : enemy->animator()->GetBoneTransform(HumanBodyBones::Hips)->children())
      count += child->gameObject()->name() == "Bloods_Red" ? 1 : 0;
    return count;
  }
  static std::shared_ptr<AttackData> Strike(glm::vec3 hitPosition, glm::vec3 hitDirection) {
    auto attack = std::make_shared<AttackData>();
    attack->hitPosition = hitPosition;
    attack->hitDirection = hitDirection;
    return attack;
  }
  // Both steps of the death, as the attack sequence's runner takes them.
  void Kill(Enemy* enemy, const std::shared_ptr<AttackData>& attack) {
    // The `true` makes the runner take the first step as it is constructed; the MoveNext() below
    // then takes the second, which sets the bodies moving.
    ManualCoroutine runner(enemy->CoDamage(*data, attack), true);
    runner.MoveNext();
  }
  static std::size_t Impulses() { return ImpulseManager::instance().activeImpulseCount(); }
};

TEST_F(EnemyTest, StartLevelTagsAndFreezesEveryBodyKeepingAuthoredTags) {
  Enemy* enemy = MakeEnemy("Body");
  EXPECT_FLOAT_EQ(enemy->slow(), 0.01f);
  EXPECT_FLOAT_EQ(enemy->slowFrame(), -1.f);
  enemy->StartLevel(*data);
  const struct {
    const char* bone;
    const char* tag;
  } rows[] = {
      {"Hips", "Enemy"}, {"Head", "Enemy"}, {"LeftHand", "EnemyShield"}, {"RightHand", "EnemyAttack"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bone);
    GameObject* part = Find(enemy->gameObject(), row.bone);
    EXPECT_EQ(part->tag(), row.tag);
    auto* body = part->GetComponent<Rigidbody>();
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FLOAT_EQ(body->drag(), 0.1f);
    EXPECT_EQ(body->collisionDetectionMode(), CollisionDetectionMode::ContinuousSpeculative);
  }
  EXPECT_EQ(enemy->animator()->cullingMode(), AnimatorCullingMode::AlwaysAnimate);
  // Every object of the rig records its pose, the rig's root included.
  GameObject* rig = enemy->animator()->gameObject();
  // Equal counts of recorders and transforms mean one recorder per object.
  EXPECT_EQ(rig->GetComponentsInChildren<TransformRecorder>(true).size(),
            rig->GetComponentsInChildren<Transform>(true).size());
  EXPECT_TRUE(rig->GetComponent<TransformRecorder>()->recording());
}

TEST_F(EnemyTest, WithoutReplayTestModeNoRecorderIsAdded) {
  // The flag has to be cleared before StartLevel(), which is where recorders are added.
  data->user->testReplay = false;
  Enemy* enemy = MakeEnemy("Body");
  enemy->StartLevel(*data);
  EXPECT_TRUE(enemy->GetComponentsInChildren<TransformRecorder>(true).empty());
}

TEST_F(EnemyTest, TheMarkerFollowsItsBoneAndOnlyAnEnemyWithAWeakPointShowsIt) {
  // Weak point names are not bone names: Body is tied to the hips and the legs to the feet. None
  // and All both mean that there is no single bone to mark, so those enemies have a marker without
  // a target.
  const struct {
    const char* type;
    const char* bone;  // null: no weak point
  } rows[] = {{"Head", "Head"},           {"Body", "Hips"},        {"LeftHand", "LeftHand"},
              {"RightHand", "RightHand"}, {"LeftLeg", "LeftFoot"}, {"RightLeg", "RightFoot"},
              {"None", nullptr},          {"All", nullptr}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    // Enemies of earlier rows remain in the scene, so lookups start at this row's own root.
    Enemy* enemy = MakeEnemy(row.type);
    enemy->StartLevel(*data);
    EnemyWeakPointUi* marker = enemy->weakPointUi();
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->gameObject()->activeSelf()) << "hidden at level start";
    if (row.bone) {
      EXPECT_EQ(marker->targetTransform(), Find(enemy->gameObject(), row.bone)->transform());
    } else {
      EXPECT_EQ(marker->targetTransform(), nullptr);
    }
    enemy->SetIk(*data);
    EXPECT_EQ(marker->gameObject()->activeSelf(), row.bone != nullptr);
    // Asking the marker itself to show must not work without a target either, so the rule holds
    // beyond SetIk().
    marker->SetActive(true);
    EXPECT_EQ(marker->gameObject()->activeSelf(), row.bone != nullptr);
    enemy->Attack(*data);  // no system service here: the sound is skipped, the marker still goes
    EXPECT_FALSE(marker->gameObject()->activeSelf());
  }
}

TEST_F(EnemyTest, TheMarkerSitsOnTheScreenPointOfItsBone) {
  GameObject* cameras = GameObject::Create("CameraManager");
  GameObject* main = GameObject::Create("Main Camera", cameras->transform());
  main->transform()->SetPosition({0.5f, 1.5f, -4.f});
  auto* camera = main->AddComponent<Camera>();
  auto* manager = cameras->AddComponent<CameraManager>();
  ReadFields(*manager, Json{{"_mainCamera", "Main Camera"}}, cameras);
  // The enemy reaches the camera through the state tree, so this must be set before the late
  // update that places the marker.
  data->game->camera = manager;

  Enemy* enemy = MakeEnemy("Head");
  enemy->StartLevel(*data);
  enemy->SetIk(*data);
  Transform* head = enemy->animator()->GetBoneTransform(HumanBodyBones::Head);
  // The bone moves after SetIk(), so the marker can only match if its place is worked out anew in
  // ManualLateUpdate(). The point is off the camera's axis, which makes both x and y meaningful.
  head->SetPosition({-0.3f, 1.7f, 0.2f});
  enemy->ManualLateUpdate(*data);
  const glm::vec3 screen = camera->WorldToScreenPoint(head->position());
  const glm::vec3 placed = enemy->weakPointUi()->transform()->position();
  EXPECT_FLOAT_EQ(placed.x, screen.x);
  EXPECT_FLOAT_EQ(placed.y, screen.y);
  EXPECT_FLOAT_EQ(placed.z, 0.f);
  EXPECT_NE(screen.z, 0.f) << "the depth of the screen point is dropped";
}

TEST_F(EnemyTest, DeathMakesAPaintedRagdollWithBloodAndAShakeThenFlingsIt) {
  Enemy* enemy = MakeEnemy("Head");
  GameObject* root = enemy->gameObject();
  enemy->StartLevel(*data);
  enemy->SetIk(*data);
  const glm::vec3 head = enemy->animator()->GetBoneTransform(HumanBodyBones::Head)->position();
  // Only 0.2 from the head, the weak point, which earns the higher speed of 10 checked at the end.
  const glm::vec3 hit = head + glm::vec3(0.f, 0.f, -0.2f);

  // The first step runs during construction, so everything up to the MoveNext() below describes
  // the enemy between the two steps: loose, painted and bleeding, but not yet moving.
  ManualCoroutine runner(enemy->CoDamage(*data, Strike(hit, {0.f, 0.f, 3.f})), true);
  EXPECT_TRUE(enemy->killed());
  EXPECT_TRUE(log.Contains("[Enemy.SetKilled]"));
  EXPECT_FALSE(enemy->animator()->enabled());
  for (auto* body : root->GetComponentsInChildren<Rigidbody>()) {
    EXPECT_FALSE(body->isKinematic());
    EXPECT_EQ(body->velocity(), glm::vec3(0.f)) << "still at rest until the second step";
  }
  EXPECT_FALSE(Find(root, "Trail")->activeSelf());
  EXPECT_EQ(MaterialOf(root, "Body"), "xbot@black_skin") << "the kept skinned material";
  EXPECT_EQ(MaterialOf(root, "Joints"), "EnemyKilled");
  EXPECT_EQ(MaterialOf(root, "Sword"), "EnemyKilled") << "plain meshes are painted whatever their material";
  ASSERT_EQ(BloodCount(enemy), 1);
  EXPECT_EQ(Find(root, "Bloods_Red")->transform()->position(), hit);
  EXPECT_FALSE(enemy->weakPointUi()->gameObject()->activeSelf());
  EXPECT_EQ(Impulses(), 1u);

  // The second step is also the last, hence false. It gives each body the strike's direction at
  // unit length times 10, so the length of 3 in the direction has no effect.
  EXPECT_FALSE(runner.MoveNext());
  for (auto* body : root->GetComponentsInChildren<Rigidbody>())
    EXPECT_EQ(body->velocity(), glm::vec3(0, 0, 10));
}

TEST_F(EnemyTest, StrikeSpeedDependsOnTheDistanceToTheWeakPoint) {
  // Nearer than 0.5 to the weak point means a speed of 10, otherwise 8, and exactly 0.5 already
  // counts as far. The direction is brought to unit length first, so (0, 0, 2) gives (0, 0, 10). A
  // zero direction must give zero velocity and not a division by zero.
  const struct {
    const char* type;
    glm::vec3 offset;     // hit position relative to the head bone
    glm::vec3 direction;  // not necessarily of unit length
    glm::vec3 velocity;
  } rows[] = {
      {"Head", {0.49f, 0.f, 0.f}, {0.f, 0.f, 2.f}, {0.f, 0.f, 10.f}},
      {"Head", {0.5f, 0.f, 0.f}, {0.f, 0.f, 2.f}, {0.f, 0.f, 8.f}},
      {"Head", {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}},
      // No weak point to be near: the ordinary speed, even for a strike right on the head.
      {"None", {0.f, 0.f, 0.f}, {-1.f, 0.f, 0.f}, {-8.f, 0.f, 0.f}},
      {"All", {0.f, 0.f, 0.f}, {0.f, 3.f, 0.f}, {0.f, 8.f, 0.f}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " at " + std::to_string(row.offset.x));
    Enemy* enemy = MakeEnemy(row.type);
    enemy->StartLevel(*data);
    // The offset is added to the bone's actual position, so the distances in the table do not
    // depend on the rig's proportions.
    const glm::vec3 head = enemy->animator()->GetBoneTransform(HumanBodyBones::Head)->position();
    Kill(enemy, Strike(head + row.offset, row.direction));
    for (auto* body : enemy->GetComponentsInChildren<Rigidbody>()) {
      const glm::vec3 v = body->velocity();
      EXPECT_NEAR(glm::length(v - row.velocity), 0.f, 1e-4f);
    }
  }
}

TEST_F(EnemyTest, ASecondDeathDoesNothing) {
  Enemy* enemy = MakeEnemy("Head");
  enemy->StartLevel(*data);
  Kill(enemy, Strike({0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}));
  auto* hips =
      enemy->animator()->GetBoneTransform(HumanBodyBones::Hips)->gameObject()->GetComponent<Rigidbody>();
  // A velocity that the first strike could not have given; if the second death flung the bodies
  // again, it would be overwritten.
  hips->SetVelocity({0.f, 2.f, 0.f});
  // Removes the first death's entry, which would otherwise satisfy the search for
  // "[Enemy.SetKilled]" below.
  log.Clear();

  ManualCoroutine runner(enemy->CoDamage(*data, Strike({0.f, 1.6f, 0.f}, {0.f, 0.f, 1.f})), true);
  EXPECT_FALSE(runner.MoveNext()) << "ends at its first step";
  EXPECT_TRUE(enemy->killed());
  EXPECT_FALSE(log.Contains("[Enemy.SetKilled]"));
  EXPECT_EQ(BloodCount(enemy), 1);
  // Blood and impulse counts stay at the one that the first death left.
  EXPECT_EQ(Impulses(), 1u);
  EXPECT_EQ(hips->velocity(), glm::vec3(0.f, 2.f, 0.f));
}

TEST_F(EnemyTest, ADeadEnemysAttackTrailStaysOffWhenTheTimelineShowsItAgain) {
  Enemy* enemy = MakeEnemy("Head");
  auto* trail = enemy->GetComponentInChildren<EnemyAttackTrail>();
  enemy->StartLevel(*data);
  // The trail's own start hides it, so it has to be shown by hand afterwards.
  trail->StartLevel();
  trail->gameObject()->SetActive(true);  // the strike's activation clip begins
  // Running frames while the enemy lives shows that it is the death, not the trail's ordinary
  // update, that switches it off later.
  Frames(2);
  EXPECT_TRUE(trail->gameObject()->activeSelf()) << "shown while its enemy stands";

  Kill(enemy, Strike({0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}));
  EXPECT_FALSE(trail->gameObject()->activeSelf());
  trail->gameObject()->SetActive(true);  // the clip still covers the time
  // One frame is enough for the trail to switch itself off again; nothing else in the test does
  // it.
  Frames(1);
  EXPECT_FALSE(trail->gameObject()->activeSelf());
}

TEST_F(EnemyTest, ReplayRestoresTheLivingLookAndReplayDamagePaintsItAgain) {
  Enemy* enemy = MakeEnemy("Head");
  GameObject* root = enemy->gameObject();
  enemy->StartLevel(*data);
  for (int i = 0; i < 3; ++i) enemy->ManualLateUpdate(*data);  // a few recorded frames
  Kill(enemy, Strike({0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}));
  enemy->animator()->SetEnabled(true);  // whatever the kill left, the replay switches animation off

  enemy->Replay(*data);
  // A running animator would write poses over the ones that the recorders play back.
  EXPECT_FALSE(enemy->animator()->enabled());
  EXPECT_EQ(MaterialOf(root, "Body"), "xbot@black_skin");
  // The names from before the kill return, so the enemy has to remember each renderer's material
  // before painting it.
  EXPECT_EQ(MaterialOf(root, "Joints"), "Alpha_Joints");
  EXPECT_EQ(MaterialOf(root, "Sword"), "xbot@black");
  for (auto* recorder : root->GetComponentsInChildren<TransformRecorder>(true))
    EXPECT_TRUE(recorder->playing());

  // The kill has already sent an impulse, so the check is for one more and not for a fixed number.
  const std::size_t impulses = Impulses();
  auto* hips =
      enemy->animator()->GetBoneTransform(HumanBodyBones::Hips)->gameObject()->GetComponent<Rigidbody>();
  const glm::vec3 velocity = hips->velocity();
  AttackData recorded;
  // Only the position is filled in: the replay places blood and shakes the camera, but gives the
  // bodies no speed, so no direction is needed.
  recorded.hitPosition = {0.2f, 1.1f, 0.f};
  enemy->ReplayDamage(*data, recorded);
  EXPECT_EQ(MaterialOf(root, "Body"), "xbot@black_skin");
  EXPECT_EQ(MaterialOf(root, "Joints"), "EnemyKilled");
  EXPECT_EQ(MaterialOf(root, "Sword"), "EnemyKilled");
  // The kill's blood is still there, since Replay() restores materials but does not remove it; the
  // replayed hit adds a second.
  EXPECT_EQ(BloodCount(enemy), 2);
  EXPECT_EQ(Impulses(), impulses + 1);
  EXPECT_EQ(hips->velocity(), velocity) << "the physics is left to the recordings";
}

}  // namespace
