/*
 * Exercises the level helpers on a Data object built anew for each test. The tests write flags,
 * runners and event lists straight into the level, call one LevelUtil function, then read back the
 * level or the global clock. Coroutine order is observed through a shared step log that the test
 * routines append to, so a test using it has to clear it first.
 */
#include <gtest/gtest.h>

#include "level/LevelUtil.h"
#include "platform/core/Time.h"
#include "platform/io/PersistentData.h"
#include "support/SceneFixture.h"

using platform::Time;

namespace {

class LevelUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path and the clock are set before Data is built, so anything its construction reads
    // comes from the temporary directory and a reset clock.
    platform::PersistentData::SetPath(dir.path());
    Time::Reset();
    data = std::make_unique<Data>();
  }
  test::TempDir dir;
  test::LogCapture log;
  std::unique_ptr<Data> data;
};

std::vector<std::string> gSteps;

// A routine of n steps logs n times and needs one more step to finish: CoSteps("a", 1) logs a0 on
// its first step and ends silently on its second. The name is taken by value because the coroutine
// outlives the call's temporary argument.
Routine CoSteps(std::string name, int steps) {
  for (int i = 0; i < steps; ++i) {
    gSteps.push_back(name + std::to_string(i));
    co_yield nullptr;
  }
}

TEST_F(LevelUtilTest, SlowMotionKeepsFiftyPhysicsStepsPerRealSecond) {
  data->level->timeScale = data->level->constants.defaultSlowTimeScale;
  LevelUtil::SetTimeScale(*data);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.00083333335f);
  // The physics step shrinks with the time scale: 0.02 / 1200 is about 0.0000166667, which leaves
  // 0.02 real seconds between steps.
  EXPECT_NEAR(Time::fixedDeltaTime(), 0.0000166667f, 1e-10f);
  EXPECT_NEAR(Time::fixedDeltaTime() / Time::timeScale(), 0.02f, 1e-7f);
}

TEST_F(LevelUtilTest, RunnersThatFinishAreRemovedWithoutSkippingTheNext) {
  gSteps.clear();
  auto& runners = data->level->coroutines;
  // Created without a first step, so each walk steps each runner exactly once.
  runners.push_back(std::make_shared<ManualCoroutine>(CoSteps("a", 1), false));
  runners.push_back(std::make_shared<ManualCoroutine>(CoSteps("b", 2), false));
  runners.push_back(std::make_shared<ManualCoroutine>(CoSteps("c", 1), false));
  LevelUtil::RunCoroutine(*data);
  EXPECT_EQ(gSteps, (std::vector<std::string>{"a0", "b0", "c0"}));
  LevelUtil::RunCoroutine(*data);  // a and c finish here and leave; b is stepped between them
  EXPECT_EQ(gSteps, (std::vector<std::string>{"a0", "b0", "c0", "b1"}));
  // b has yielded twice by now, so it takes a third walk to finish it.
  EXPECT_EQ(runners.size(), 1u);
  LevelUtil::RunCoroutine(*data);
  EXPECT_TRUE(runners.empty());

  // The ramp sits in its own field rather than in the list, yet the same walk steps it.
  data->level->enemyStopCoroutine = std::make_shared<ManualCoroutine>(CoSteps("ramp", 1), false);
  LevelUtil::RunCoroutine(*data);
  EXPECT_TRUE(data->level->enemyStopCoroutine);
  LevelUtil::RunCoroutine(*data);
  EXPECT_FALSE(data->level->enemyStopCoroutine) << "the ramp's field is cleared once it has finished";
}

TEST_F(LevelUtilTest, PhaseFlagsDecideWhenAnIkMomentOrAClearMayStart) {
  LevelData& level = *data->level;
  EXPECT_TRUE(LevelUtil::SetIkEnabled(*data));
  EXPECT_TRUE(LevelUtil::ClearLevelEnabled(*data));
  for (bool LevelProcess::*flag : {&LevelProcess::setIk, &LevelProcess::attack, &LevelProcess::damage}) {
    // A fresh process in each pass leaves exactly one flag set, so every result can be blamed on
    // that flag alone.
    level.process = LevelProcess();
    level.process.*flag = true;
    EXPECT_FALSE(LevelUtil::SetIkEnabled(*data));
    // Only damage holds back a clear; setIk and attack block just the IK moment.
    EXPECT_EQ(LevelUtil::ClearLevelEnabled(*data), flag != &LevelProcess::damage);
  }
  level.process = LevelProcess();
  // The replay flag belongs to the level, not to the process, so it blocks both even with every
  // phase flag reset.
  level.replay = true;
  EXPECT_FALSE(LevelUtil::SetIkEnabled(*data));
  EXPECT_FALSE(LevelUtil::ClearLevelEnabled(*data));

  level.process.attack = level.process.setIk = level.process.damageEnabled = true;
  LevelUtil::EndAttack(*data);
  EXPECT_FALSE(level.process.attack || level.process.setIk || level.process.damageEnabled);

  level.damages.push_back(std::make_shared<DamageData>());
  level.shields.push_back(std::make_shared<ShieldData>());
  level.attacks.push_back(std::make_shared<AttackData>());
  LevelUtil::ClearEventData(*data);
  EXPECT_TRUE(level.damages.empty() && level.shields.empty() && level.attacks.empty());
}

}  // namespace
