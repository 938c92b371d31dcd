#include <optional>

#include "FightFixture.h"

namespace fight {
namespace {

using platform::Input;

class LevelEventsTest : public FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    Build(2);
    LevelUtil::StartLevel(*data, 1.f);
  }

  std::shared_ptr<AttackData> Attack(int enemy, PlayerIkType limb) {
    auto attack = std::make_shared<AttackData>();
    attack->enemy = enemyList[static_cast<std::size_t>(enemy)];
    attack->enemyIndex = enemy;
    attack->ikCollider = Limb(limb);
    return attack;
  }
  void Point(glm::vec2 screen) {
    Input::InjectMouseMove(screen);
    Frames(1);
  }
};

// What the level acts on when several contacts were queued since the last frame.
TEST_F(LevelEventsTest, OneEventIsChosenHitBeforeBlockBeforeAttack) {
  enum class Pick { None, Hit, Block, Attack };
  struct Case {
    const char* what;
    bool damageEnabled;
    bool hit;
    int shieldEnemy;  // -1: no block queued
    int attackEnemy;  // -1: no attack queued
    PlayerIkType attackLimb;
    std::optional<PlayerIkType> held;  // the handle pressed last; none when no handle was ever pressed
    bool stillHeld;
    Pick expected;
  };
  const auto L = PlayerIkType::LeftHand;
  const auto R = PlayerIkType::RightHand;
  const Case cases[] = {
      {"hit, block and attack together", true, true, 0, 0, R, R, true, Pick::Hit},
      {"a hit before damage is enabled is dropped", false, true, 0, 0, R, R, true, Pick::Block},
      {"hit dropped, no block: the attack", false, true, -1, 0, R, R, true, Pick::Attack},
      {"attack by another limb than the held one", true, false, -1, 0, L, R, true, Pick::None},
      {"attack on an enemy that is not the target", true, false, -1, 1, R, R, true, Pick::None},
      {"attack after the handle was released", true, false, -1, 0, R, R, false, Pick::None},
      {"attack with no handle ever pressed", true, false, -1, 0, R, std::nullopt, false, Pick::None},
      {"block against an enemy that is not the target", true, false, 1, -1, R, R, true, Pick::None},
      {"block and attack: the block", true, false, 0, 0, R, R, true, Pick::Block},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelData& level = *data->level;
    level.process = LevelProcess();
    level.process.setIk = true;
    level.process.damageEnabled = c.damageEnabled;
    level.targetEnemy = enemyList[0];
    level.pointerDownIkUi = c.held ? Handle(*c.held) : nullptr;
    level.pointerDown = c.stillHeld;
    LevelUtil::ClearEventData(*data);
    auto hit = std::make_shared<DamageData>();
    hit->enemy = enemyList[0];
    if (c.hit) level.damages.push_back(hit);
    auto block = std::make_shared<ShieldData>();
    if (c.shieldEnemy >= 0) {
      block->enemy = enemyList[static_cast<std::size_t>(c.shieldEnemy)];
      level.shields.push_back(block);
    }
    auto attack = c.attackEnemy >= 0 ? Attack(c.attackEnemy, c.attackLimb) : nullptr;
    if (attack) level.attacks.push_back(attack);

    const std::shared_ptr<EventData> chosen = LevelUtil::GetEventData(*data);
    switch (c.expected) {
      case Pick::None:
        EXPECT_EQ(chosen, nullptr);
        break;
      case Pick::Hit:
        EXPECT_EQ(chosen, hit);
        break;
      case Pick::Block:
        EXPECT_EQ(chosen, block);
        break;
      case Pick::Attack:
        EXPECT_EQ(chosen, attack);
        break;
    }

    // While an attack or a hit is being played nothing is chosen, and outside an IK moment neither.
    for (bool LevelProcess::*busy : {&LevelProcess::attack, &LevelProcess::damage, &LevelProcess::setIk}) {
      const LevelProcess saved = level.process;
      level.process.*busy = busy != &LevelProcess::setIk;
      EXPECT_EQ(LevelUtil::GetEventData(*data), nullptr);
      level.process = saved;
    }
  }
}

TEST_F(LevelEventsTest, AnAttackOnAKilledTargetIsIgnored) {
  LevelData& level = *data->level;
  level.process.setIk = true;
  level.targetEnemy = enemyList[0];
  level.pointerDownIkUi = Handle(PlayerIkType::RightHand);
  level.pointerDown = true;
  auto attack = Attack(0, PlayerIkType::RightHand);
  level.attacks.push_back(attack);
  ASSERT_EQ(LevelUtil::GetEventData(*data), attack);
  ManualCoroutine death(enemyList[0]->CoDamage(*data, attack), true);
  ASSERT_TRUE(enemyList[0]->killed());
  EXPECT_EQ(LevelUtil::GetEventData(*data), nullptr);
}

TEST_F(LevelEventsTest, TheFrameUpdateActsOnTheHitAndDropsEverythingElse) {
  StartLevel();
  level->SetIk();
  Frames(2);  // the IK moment's third step: hits count from now on
  LevelData& level = *data->level;
  ASSERT_TRUE(level.process.damageEnabled);
  level.pointerDownIkUi = Handle(PlayerIkType::RightHand);
  level.pointerDown = true;
  auto hit = std::make_shared<DamageData>();
  hit->enemy = enemyList[0];
  level.damages.push_back(hit);
  auto block = std::make_shared<ShieldData>();
  block->enemy = enemyList[0];
  level.shields.push_back(block);
  level.attacks.push_back(Attack(0, PlayerIkType::RightHand));
  Frames(1);
  EXPECT_TRUE(level.process.damage);
  EXPECT_FALSE(level.process.shield);
  EXPECT_FALSE(level.process.attack);
  EXPECT_TRUE(level.damages.empty() && level.shields.empty() && level.attacks.empty());
  EXPECT_TRUE(log.Contains("[Level.CoDamage]"));
  EXPECT_FALSE(log.Contains("[Level.CoShield]"));
  EXPECT_FALSE(log.Contains("[Level.Attack]"));
}

TEST_F(LevelEventsTest, APressPicksTheNearestActiveHandleAndTheEarlierOnATie) {
  player->SetIkUi(PlayerIkType::All, true);  // the four limb handles; head and body stay hidden
  pressArea->transform()->SetPosition({500.f, 800.f, 0.f});
  Handle(PlayerIkType::LeftHand)->transform()->SetLocalPosition({-100.f, 0.f, 0.f});
  Handle(PlayerIkType::RightHand)->transform()->SetLocalPosition({100.f, 0.f, 0.f});
  Handle(PlayerIkType::LeftLeg)->transform()->SetLocalPosition({-100.f, -300.f, 0.f});
  Handle(PlayerIkType::RightLeg)->transform()->SetLocalPosition({100.f, -300.f, 0.f});
  Handle(PlayerIkType::Head)->transform()->SetLocalPosition({0.f, 0.f, 0.f});  // nearest, but hidden

  struct Case {
    glm::vec2 pointer;
    PlayerIkType expected;
  };
  for (const Case& c :
       {Case{{500.f, 800.f}, PlayerIkType::LeftHand},  // equally near both hands
        Case{{501.f, 800.f}, PlayerIkType::RightHand}, Case{{590.f, 520.f}, PlayerIkType::RightLeg}}) {
    Point(c.pointer);
    button->SetJustPointerDown(true);
    PlayerIkUi* picked = LevelUtil::GetInput(*data);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->ikType(), c.expected) << c.pointer.x << "," << c.pointer.y;
  }

  // Without a press in this frame, the handle pressed earlier; with every handle hidden, none.
  button->SetJustPointerDown(false);
  data->level->pointerDownIkUi = Handle(PlayerIkType::LeftLeg);
  EXPECT_EQ(LevelUtil::GetInput(*data), Handle(PlayerIkType::LeftLeg));
  player->SetIkUi(false);
  button->SetJustPointerDown(true);
  EXPECT_EQ(LevelUtil::GetInput(*data), nullptr);
}

// The drag aims at the vertical plane x = 0 between the fighter (origin) and the target enemy (z = 1.2),
// seen from the camera at (4, 1, 1); the ground is the plane y = 0 on the ground layer.
TEST_F(LevelEventsTest, TheDragTargetLiesOnThePlaneOrOnTheGroundPushedOntoIt) {
  GameObject* ground = GameObject::Create("Ground");
  ground->SetLayer(data->level->constants.layerGround);
  ground->transform()->SetPosition({0.f, -0.5f, 0.f});
  ground->AddComponent<platform::BoxCollider>()->SetSize({40.f, 1.f, 40.f});
  // Something nearer on another layer is never taken for the ground.
  GameObject* wall = GameObject::Create("Wall");
  wall->transform()->SetPosition({1.f, 1.15f, 0.625f});  // on the way to the first aim
  wall->AddComponent<platform::BoxCollider>()->SetSize({0.2f, 0.2f, 0.2f});

  PlayerIkUi& ui = *Handle(PlayerIkType::RightHand);
  struct Case {
    const char* what;
    glm::vec3 aim;  // the world point under the handle's screen position
    glm::vec3 expected;
  };
  const Case cases[] = {
      {"above the ground", {0.f, 1.2f, 0.5f}, {0.f, 1.2f, 0.5f}},
      {"the plane before the ground behind it", {0.f, 0.3f, 0.4f}, {0.f, 0.3f, 0.4f}},
      {"the ground in front of the plane", {2.f, 0.f, 0.8f}, {0.f, 0.f, 0.8f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const glm::vec3 screen = camera->WorldToScreenPoint(c.aim);
    ui.transform()->SetPosition({screen.x, screen.y, 0.f});
    Point({200.f, 300.f});
    data->level->prevPointerDownScreenPosition = Input::mousePosition();  // no pointer travel this frame
    const glm::vec3 q = LevelUtil::GetInputPosition(*data, cameraManager, ui);
    EXPECT_NEAR(q.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(q.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(q.z, c.expected.z, 1e-3f);
  }

  // The pointer's travel since the last frame moves the aim on the screen.
  const glm::vec3 screen = camera->WorldToScreenPoint({0.f, 1.f, 0.6f});
  ui.transform()->SetPosition({screen.x - 30.f, screen.y, 0.f});
  data->level->prevPointerDownScreenPosition = Input::mousePosition() - glm::vec3(30.f, 0.f, 0.f);
  const glm::vec3 q = LevelUtil::GetInputPosition(*data, cameraManager, ui);
  EXPECT_NEAR(q.y, 1.f, 1e-3f);
  EXPECT_NEAR(q.z, 0.6f, 1e-3f);
}

// Without a drag plane the effector target stays where it is rather than taking a point at infinity.
TEST_F(LevelEventsTest, WithoutADragPlaneTheTargetStays) {
  PlayerIkUi& ui = *Handle(PlayerIkType::LeftLeg);
  const glm::vec3 stay = Target(PlayerIkType::LeftLeg)->transform()->position();
  data->level->prevPointerDownScreenPosition = Input::mousePosition();
  // A ray that runs inside the plane: the camera stands on it and looks along it.
  camera->transform()->SetPosition({0.f, 1.f, 4.f});
  camera->transform()->SetRotation(platform::math::LookRotation({0.f, 0.f, -1.f}));
  const glm::vec3 centre = camera->WorldToScreenPoint({0.f, 1.f, 0.f});
  ui.transform()->SetPosition({centre.x, centre.y, 0.f});
  EXPECT_EQ(LevelUtil::GetInputPosition(*data, cameraManager, ui), stay);
  // After the last kill there is no target enemy to face.
  data->level->targetEnemyIndex = 2;
  EXPECT_EQ(LevelUtil::GetInputPosition(*data, cameraManager, ui), stay);
  EXPECT_EQ(LevelUtil::GetInputPosition(*data, nullptr, ui), stay);
}

TEST_F(LevelEventsTest, ADragMovesTheEffectorTargetAndTakesPointsMoreThanATenthApart) {
  LevelData& level = *data->level;
  PlayerIkUi& ui = *Handle(PlayerIkType::RightHand);
  player->SetIkUi(PlayerIkType::All, true);
  Point({300.f, 300.f});
  LevelUtil::JustPointerDown(*data, ui);
  EXPECT_TRUE(level.pointerDown);
  EXPECT_EQ(level.pointerDownIkUi.get(), &ui);
  EXPECT_FALSE(Handle(PlayerIkType::LeftHand)->gameObject()->activeSelf()) << "only the pressed handle stays";

  const glm::vec3 first = camera->WorldToScreenPoint({0.f, 1.f, 0.5f});
  ui.transform()->SetPosition({first.x, first.y, 0.f});
  LevelUtil::PointerDown(*data, ui);
  EXPECT_NEAR(glm::distance(Target(PlayerIkType::RightHand)->transform()->position(), {0.f, 1.f, 0.5f}), 0.f,
              1e-3f);
  EXPECT_NEAR(glm::distance(level.pointerDownPosition, {0.f, 1.f, 0.5f}), 0.f, 1e-3f);
  EXPECT_EQ(level.prevPointerDownPosition, glm::vec3(0.f));

  // A point counts when it lies more than 0.1 from the previous point (not from the latest one).
  struct Step {
    float z;
    float latest;
    float previous;
  };
  for (const Step& step : {Step{0.55f, 0.55f, 0.5f}, Step{0.58f, 0.55f, 0.5f}, Step{0.8f, 0.8f, 0.55f}}) {
    const glm::vec3 s = camera->WorldToScreenPoint({0.f, 1.f, step.z});
    ui.transform()->SetPosition({s.x, s.y, 0.f});
    LevelUtil::PointerDown(*data, ui);
    EXPECT_NEAR(level.pointerDownPosition.z, step.latest, 1e-3f) << step.z;
    EXPECT_NEAR(level.prevPointerDownPosition.z, step.previous, 1e-3f) << step.z;
  }

  LevelUtil::JustPointerUp(*data, ui);
  EXPECT_FALSE(level.pointerDown);
  EXPECT_EQ(level.pointerDownIkUi.get(), &ui) << "the released handle stays the last one pressed";
  EXPECT_TRUE(Handle(PlayerIkType::LeftHand)->gameObject()->activeSelf());
}

}  // namespace
}  // namespace fight
