/*
 * Checks EnemyAttackTrail on its own: the sensors it places along a line, its count of the
 * fighter's colliders inside them, the scrolling of its texture and the recording of a path.
 * MakeTrail() builds a trail from points, StartLevel() then creates the sensors and hides the
 * object, and a test that needs contacts, scrolling or recording has to activate it again.
 * Contacts are made by moving parked kinematic colliders onto sample points and running frames.
 */
#include <gtest/gtest.h>

#include "EnemySceneTest.h"
#include "level/ColliderEvent.h"
#include "level/EnemyAttackTrail.h"
#include "math/LineUtil.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/resources/ComponentRegistry.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"

using namespace platform;

namespace {

class EnemyAttackTrailTest : public enemy_test::EnemySceneTest {
 protected:
  void SetUp() override {
    EnemySceneTest::SetUp();
    RegisterPhysicsTypes();
    // SetUp() runs before each test, while a registration may remain from an earlier one, so the
    // name is looked up first.
    if (!ComponentRegistry::Find("ColliderEvent"))
      ComponentRegistry::Register<ColliderEvent>("ColliderEvent");
    // A small trigger sphere, well inside the 0.2 spacing, so a collider at one sample touches one sensor.
    Resources::RegisterProvider("Enemies/EnemyAttackCollider", [] {
      return std::make_shared<Template>(Json::parse(R"({ "name": "EnemyAttackCollider", "components": [
                                                           { "type": "SphereCollider", "isTrigger": true, "radius": 0.05 },
                                                           { "type": "ColliderEvent" } ] })"),
                                        "Test/EnemyAttackCollider.json");
    });
  }

  // A trail away from the origin whose line holds `points` in world space.
  EnemyAttackTrail* MakeTrail(std::vector<glm::vec3> points, bool record = false) {
    GameObject* go = GameObject::Create("Trail");
    // The points are world positions, so an offset of 5 would show up in the sensor positions if
    // they were taken as local to the trail.
    go->transform()->SetPosition({5.f, 0.f, 0.f});
    line = go->AddComponent<LineRenderer>();
    line->SetPositions(std::move(points));
    // Kept in the fixture so that a test can compare this material with the one the line ends up
    // using.
    shared = std::make_shared<Material>();
    line->SetSharedMaterial(shared);
    auto* trail = go->AddComponent<EnemyAttackTrail>();
    // The fields are read after the component has been added, so they must not be needed before
    // StartLevel(), which the tests call next.
    ReadFields(*trail, Json{{"_recoard", record}, {"_recoardStep", 0.1f}}, go);
    return trail;
  }
  static std::vector<glm::vec3> SensorPositions(EnemyAttackTrail* trail) {
    std::vector<glm::vec3> positions;
    // The argument includes inactive objects; StartLevel() leaves the trail hidden, and without it
    // no sensor would be found.
    for (auto* sensor : trail->GetComponentsInChildren<ColliderEvent>(true))
      positions.push_back(sensor->transform()->position());
    return positions;
  }
  // A small collider on a kinematic body (trigger contacts need a body on one side), parked far away.
  static GameObject* Collider(const char* name, const char* tag) {
    GameObject* go = GameObject::Create(name);
    go->SetTag(tag);
    go->transform()->SetPosition({0.f, 50.f, 0.f});
    go->AddComponent<SphereCollider>()->SetRadius(0.03f);
    auto* body = go->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
    return go;
  }

  LineRenderer* line = nullptr;
  std::shared_ptr<Material> shared;
};

TEST_F(EnemyAttackTrailTest, SensorsLineThePathEveryFifthOfAUnitAndTheTrailHides) {
  // Spacing is measured along the path, not per segment. Round the corner the path is 0.6 long:
  // the sample at 0.4 lies 0.1 past the corner at 0.3, so it is (0.3, 0.1), and the corner itself
  // gets no sensor. Fewer than two points give no sensors at all.
  const struct {
    const char* name;
    std::vector<glm::vec3> line;
    std::vector<glm::vec3> sensors;
  } rows[] = {
      {"straight",
       {{0, 0, 0}, {1, 0, 0}},
       {{0, 0, 0}, {.2f, 0, 0}, {.4f, 0, 0}, {.6f, 0, 0}, {.8f, 0, 0}, {1, 0, 0}}},
      {"round a corner",
       {{0, 0, 0}, {.3f, 0, 0}, {.3f, .3f, 0}},
       {{0, 0, 0}, {.2f, 0, 0}, {.3f, .1f, 0}, {.3f, .3f, 0}}},
      {"one point", {{0, 0, 0}}, {}},
      {"no point", {}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EnemyAttackTrail* trail = MakeTrail(row.line);
    trail->StartLevel();
    EXPECT_FALSE(trail->gameObject()->activeSelf());
    const std::vector<glm::vec3> sensors = SensorPositions(trail);
    ASSERT_EQ(sensors.size(), row.sensors.size());
    for (std::size_t i = 0; i < sensors.size(); ++i) {
      EXPECT_LT(glm::length(sensors[i] - row.sensors[i]), 1e-5f) << i;
      // As children of the trail, the sensors are switched on and off together with it.
      EXPECT_EQ(trail->GetComponentsInChildren<ColliderEvent>(true)[i]->transform()->parent(),
                trail->transform());
    }
  }
}

TEST_F(EnemyAttackTrailTest, CountsOnlyTheFightersCollidersInsideItsSensors) {
  EnemyAttackTrail* trail = MakeTrail({{0, 0, 0}, {1, 0, 0}});
  trail->StartLevel();
  trail->gameObject()->SetActive(true);
  GameObject* stone = Collider("Stone", "Untagged");
  GameObject* hand = Collider("Hand", "Player");
  GameObject* foot = Collider("Foot", "Player");
  // Two frames here and after each move let the physics take in the new positions and report who
  // entered or left.
  Frames(2);

  stone->transform()->SetPosition({0.4f, 0.f, 0.f});
  Frames(2);
  EXPECT_EQ(trail->triggerCount(), 0) << "a collider that is not the fighter's";
  EXPECT_FALSE(trail->IsAttackPlayer(*data));

  // The two parts sit at opposite ends of the line, each in a sensor of its own, while the stone
  // stays inside at 0.4. A count of 2 therefore also shows that the stone is still ignored.
  hand->transform()->SetPosition({0.f, 0.f, 0.f});
  foot->transform()->SetPosition({1.f, 0.f, 0.f});
  Frames(2);
  EXPECT_EQ(trail->triggerCount(), 2);
  EXPECT_TRUE(trail->IsAttackPlayer(*data));

  // Hand and stone leave together but the count drops by only one: the exit of a collider that was
  // never counted must not be subtracted. Each collider is parked at a different height so that
  // they do not touch one another.
  hand->transform()->SetPosition({0.f, 50.f, 0.f});
  stone->transform()->SetPosition({0.f, 60.f, 0.f});
  Frames(2);
  EXPECT_EQ(trail->triggerCount(), 1);
  EXPECT_TRUE(trail->IsAttackPlayer(*data));

  foot->transform()->SetPosition({0.f, 70.f, 0.f});
  Frames(2);
  EXPECT_EQ(trail->triggerCount(), 0);
  EXPECT_FALSE(trail->IsAttackPlayer(*data));
}

TEST_F(EnemyAttackTrailTest, TheLinesOwnTextureScrollsOnRealTimeOnlyWhileShown) {
  EnemyAttackTrail* trail = MakeTrail({{0, 0, 0}, {1, 0, 0}});
  trail->StartLevel();
  frameDelta = 0.5f;
  // The app already runs with its earlier frame time, so the new value has to be passed on as well
  // as stored in the fixture.
  app->SetFixedFrameDelta(frameDelta);
  Time::SetTimeScale(0.1f);  // game time is not what drives it
  Frames(2);
  EXPECT_EQ(line->sharedMaterial()->mainTextureOffset(), glm::vec2(0.f)) << "hidden: no scroll";

  trail->gameObject()->SetActive(true);
  Frames(3);
  // Three shown frames of 0.5 s are 1.5 s at a quarter of the texture per second, so 1.5 * -0.25 =
  // -0.375. The two hidden frames before them add nothing, and neither does the time scale of 0.1.
  EXPECT_NEAR(line->sharedMaterial()->mainTextureOffset().x, -0.375f, 1e-5f);
  Frames(6);  // 4.5 s in all: wrapped to half a second
  // Nine shown frames would give 4.5 * -0.25 = -1.125; dropping the whole turn leaves -0.125.
  EXPECT_NEAR(line->sharedMaterial()->mainTextureOffset().x, -0.125f, 1e-5f);
  EXPECT_FLOAT_EQ(line->sharedMaterial()->mainTextureOffset().y, 0.f);
  EXPECT_EQ(shared->mainTextureOffset(), glm::vec2(0.f)) << "other lines with the same material stay still";
}

TEST_F(EnemyAttackTrailTest, RecordingDropsPointsWhereTheTrailMovesAndShowsThemResampled) {
  EnemyAttackTrail* trail = MakeTrail({}, true);
  trail->StartLevel();
  trail->gameObject()->SetActive(true);
  std::vector<glm::vec3> visited;
  for (int i = 0; i < 40; ++i) {
    trail->transform()->SetPosition({0.05f * static_cast<float>(i), 0.f, 0.f});
    visited.push_back(trail->transform()->position());
    Frames(1);
  }
  const std::vector<glm::vec3>& recorded = trail->positions();
  // A lower bound and membership in the visited positions are all that is asked, so the test does
  // not fix the frames in which points are dropped.
  ASSERT_GE(recorded.size(), 5u);
  for (const glm::vec3& p : recorded) EXPECT_NE(std::find(visited.begin(), visited.end(), p), visited.end());
  EXPECT_TRUE(log.Contains("_positions.Count = 0"));
  // The count is logged before the new point is added, so the first entry says 0 and the last one
  // is one less than the final size.
  EXPECT_TRUE(log.Contains("_positions.Count = " + std::to_string(recorded.size() - 1)));
  // The spacing is the `_recoardStep` given in MakeTrail(). The same function on the same input
  // makes an exact comparison of floats possible.
  const std::vector<glm::vec3> expected = LineUtil::Resample(recorded, 0.1f);
  EXPECT_EQ(line->positions(), expected);
}

TEST_F(EnemyAttackTrailTest, WithRecordingOffTheAuthoredLineStays) {
  const std::vector<glm::vec3> authored = {{0, 0, 0}, {0.5f, 0.5f, 0}, {1, 0, 0}};
  EnemyAttackTrail* trail = MakeTrail(authored, false);
  trail->StartLevel();
  trail->gameObject()->SetActive(true);
  for (int i = 0; i < 20; ++i) {
    // The trail travels 1.9 units, far enough that points would be recorded if recording were on.
    trail->transform()->SetPosition({0.1f * static_cast<float>(i), 0.f, 0.f});
    Frames(1);
  }
  EXPECT_TRUE(trail->positions().empty());
  EXPECT_EQ(line->positions(), authored);
  EXPECT_FALSE(log.Contains("_positions.Count"));
}

}  // namespace
