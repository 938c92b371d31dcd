#include <fstream>
#include <string>

#include "FightFixture.h"
#include "level/EnemyAttackTrail.h"
#include "platform/render/LineRenderer.h"

namespace fight {
namespace {

// An enemy's attack trail in a level, its sensors made from the shipped template: a part of the fighter
// that enters one of them in an IK moment is a fatal hit, as the enemy's weapon would be.
class AttackTrailFightTest : public FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    const std::string file = std::string(SLOWSTRIKE_CONTENT_DIR) + "/Enemies/EnemyAttackCollider.json";
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    const Json sensor = Json::parse(in);
    platform::Resources::RegisterProvider("Enemies/EnemyAttackCollider", [sensor, file] {
      return std::make_shared<platform::Template>(sensor, file);
    });
  }

  // A trail across the space between the fighter and its enemy, at chest height, built and shown.
  EnemyAttackTrail* Trail() {
    GameObject* path = GameObject::Create("SwordPath", enemyList[0]->gameObject()->transform());
    path->AddComponent<platform::LineRenderer>()->SetPositions({{-0.4f, 1.2f, 0.6f}, {0.4f, 1.2f, 0.6f}});
    auto* trail = path->AddComponent<EnemyAttackTrail>();
    trail->StartLevel();
    path->SetActive(true);  // as the strike's activation clip would
    return trail;
  }
  LevelProcess& process() { return data->level->process; }
};

TEST_F(AttackTrailFightTest, AFighterPartEnteringTheTrailInAnIkMomentIsAFatalHit) {
  Build(1);
  StartLevel();
  EnemyAttackTrail* trail = Trail();
  platform::Transform* forearm = Bone("LeftLowerArm");  // a part that is no limb: it cannot attack
  const glm::vec3 rest = forearm->position();
  Frames(2);
  ASSERT_FALSE(trail->IsAttackPlayer(*data)) << "the fighter starts clear of the path";

  forearm->SetPosition({0.f, 1.2f, 0.6f});
  Frames(2);
  EXPECT_TRUE(trail->IsAttackPlayer(*data));
  EXPECT_FALSE(process().damage) << "outside an IK moment the fighter's contacts count for nothing";
  forearm->SetPosition(rest);
  Frames(2);
  EXPECT_FALSE(trail->IsAttackPlayer(*data));

  level->SetIk();
  Frames(3);  // hits count from the moment's third step
  forearm->SetPosition({0.2f, 1.2f, 0.6f});
  Frames(2);
  EXPECT_TRUE(process().damage);
  EXPECT_TRUE(log.Contains("[Level.CoDamage]"));
  EXPECT_FALSE(enemyList[0]->killed());
}

}  // namespace
}  // namespace fight
