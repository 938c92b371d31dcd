#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/io/PersistentData.h"
#include "presentation/LevelRecorder.h"
#include "presentation/TransformRecorder.h"
#include "support/SceneFixture.h"

using platform::Time;

namespace {

// Frames are stepped by hand: each advances the game clock by exactly `delta` (the time scale a replay set
// is undone first), then `scale` is the global time scale the recorders see in their late update.
class RecorderTest : public test::SceneTest {
 protected:
  void Step(float delta, float scale = 1.f) {
    Time::SetTimeScale(1.f);
    Time::BeginFrame(delta);
    Time::SetTimeScale(scale);
    for (auto* r : transforms) r->ManualLateUpdate();
    if (level) level->ManualLateUpdate(*data);
  }
  void SetUp() override {
    SceneTest::SetUp();
    platform::PersistentData::SetPath(dataDir.path());
    data = std::make_unique<Data>();  // its save file goes to the scratch folder
  }
  test::TempDir dataDir;
  std::unique_ptr<Data> data;
  std::vector<TransformRecorder*> transforms;
  LevelRecorder* level = nullptr;
};

TEST(RecorderSearch, FindsTheFrameAroundAValueAndNeverGoesBack) {
  const std::vector<float> times{0.1f, 0.2f, 0.3f, 0.4f};
  struct Case {
    float value;
    std::int32_t minIndex;
    std::int32_t expected;
  };
  // A value exactly on an entry belongs to the span that ends there, so a replay at the recorded pace moves
  // on.
  const Case cases[] = {{0.05f, 0, 0}, {0.15f, 0, 0}, {0.25f, 0, 1}, {0.2f, 0, 0},
                        {0.2f, 1, 1},  {0.35f, 1, 2}, {0.5f, 0, 3},  {0.15f, 2, 2},
                        {0.3f, 2, 2},  {0.3f, 0, 1},  {0.4f, 0, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(TransformRecorder::GetTimeIndex(times, c.value, c.minIndex), c.expected)
        << c.value << " " << c.minIndex;
  }
}

TEST_F(RecorderTest, PlaybackInterpolatesThePoseAndHoldsTheLastOne) {
  auto* mover = platform::GameObject::Create("mover");
  auto* follower = platform::GameObject::Create("follower");
  transforms = {mover->AddComponent<TransformRecorder>(), follower->AddComponent<TransformRecorder>()};
  for (auto* r : transforms) r->Record();
  for (int i = 1; i <= 4; ++i) {
    mover->transform()->SetPosition({static_cast<float>(i), 0, 0});
    Step(0.25f);
  }
  EXPECT_EQ(transforms[0]->times(), transforms[1]->times()) << "recorders started together stay aligned";
  EXPECT_EQ(transforms[0]->times(), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.f}));

  for (auto* r : transforms) r->Play();
  Step(0.25f);
  Step(0.125f);  // halfway between the first two frames
  EXPECT_NEAR(mover->transform()->position().x, 1.5f, 1e-5f);
  Step(0.125f);  // exactly on a recorded time: the pose is the end of the span
  EXPECT_NEAR(mover->transform()->position().x, 2.f, 1e-5f);
  Step(0.25f);
  Step(0.25f);
  Step(0.25f);
  EXPECT_FLOAT_EQ(mover->transform()->position().x, 4.f) << "past the end the last pose holds";
}

TEST_F(RecorderTest, TooShortRecordingsPlayNothing) {
  auto* go = platform::GameObject::Create("a");
  transforms = {go->AddComponent<TransformRecorder>()};
  level = go->AddComponent<LevelRecorder>();
  transforms[0]->Record();
  level->Record();
  Step(0.1f);
  transforms[0]->Play();
  level->StartReplay();
  go->transform()->SetPosition({5, 5, 5});
  Step(0.1f, 0.5f);
  EXPECT_EQ(go->transform()->position(), glm::vec3(5, 5, 5));
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
}

TEST_F(RecorderTest, ReplayDrivesTheTimeScaleNoLowerThanTheMinimumAndKeepsAttacksWithTheirFrame) {
  data->level->replayMinTimeScale = 0.25f;
  level = platform::GameObject::Create("level")->AddComponent<LevelRecorder>();
  level->Record();
  const float scales[] = {1.f, 0.015f, 0.015f, 1.f};
  auto attack = std::make_shared<AttackData>();
  for (int i = 0; i < 4; ++i) {
    if (i == 1) level->AttackEnemy(attack);
    Step(0.125f, scales[i]);
  }
  ASSERT_EQ(level->attacks().size(), 4u);
  EXPECT_EQ(level->attacks()[1], attack);
  EXPECT_FALSE(level->attacks()[0] || level->attacks()[2] || level->attacks()[3]);

  level->StartReplay();
  Step(0.1875f);  // halfway between frames 0 and 1 (1 -> 0.015)
  EXPECT_NEAR(Time::timeScale(), 1.f + (0.015f - 1.f) * 0.5f, 1e-5f);
  Step(0.125f);  // between frames 1 and 2 (0.015 both): held at the minimum
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.25f);
  EXPECT_EQ(level->startTimeIndex(), 0);
  EXPECT_EQ(level->endTimeIndex(), 1);
  Step(0.25f);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
  EXPECT_GE(level->normalizedTime(), 1.f);
}

}  // namespace
