/*
 * Drives the easing routines by hand, one clock frame and one step at a time, and records every
 * value passed to their callback. The expected pattern is one value and one yield per frame until
 * the progress reaches one, followed by a separate finishing step that reports nothing. Durations
 * and deltas are mostly binary fractions such as 0.25, so their sums are exact and values can be
 * compared with plain equality.
 */
#include "math/EaseUtil.h"

#include <functional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Time.h"

namespace {

using platform::Routine;
using platform::Time;

class EaseUtilTest : public ::testing::Test {
 protected:
  // The clock is global and one test changes its scale, so it is reset on both sides of every
  // test.
  void SetUp() override { Time::Reset(); }
  void TearDown() override { Time::Reset(); }

  // The callback keeps a pointer to the fixture, so a routine using it must not be stepped after
  // the test has ended.
  EaseUtil::Callback Record() {
    return [this](float value) { values.push_back(value); };
  }
  // One frame of `delta` unscaled seconds, then one step of the routine.
  bool Step(Routine& routine, float delta) {
    // The frame has to begin first, since the routine takes its progress from the clock's current
    // delta.
    Time::BeginFrame(delta);
    return routine.MoveNext();
  }

  std::vector<float> values;
};

struct CurveCase {
  const char* name;
  std::function<Routine(float, EaseUtil::Callback)> make;
  float (*curve)(float);
  // The curve's value at t = 0.5, written out as a number so that the formula is not only compared
  // with itself. For the cubic out curve it is 1 - 0.5 * 0.5 * 0.5 = 0.875.
  float atHalf;
};

TEST_F(EaseUtilTest, EveryCurveReportsOneFrameOfProgressPerStepAndEndsOnExactlyOne) {
  const CurveCase cases[] = {
      {"CoLerp game time", [](float d, EaseUtil::Callback cb) { return EaseUtil::CoLerp(d, cb, false); },
       &EaseUtil::Linear, 0.5f},
      {"CoLerp real time", [](float d, EaseUtil::Callback cb) { return EaseUtil::CoLerp(d, cb, true); },
       &EaseUtil::Linear, 0.5f},
      {"CoInCubic", &EaseUtil::CoInCubic, &EaseUtil::InCubic, 0.125f},
      {"CoOutCubic", &EaseUtil::CoOutCubic, &EaseUtil::OutCubic, 0.875f},
      {"CoInQuint", &EaseUtil::CoInQuint, &EaseUtil::InQuint, 0.03125f},
      {"CoOutQuint", &EaseUtil::CoOutQuint, &EaseUtil::OutQuint, 0.96875f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    values.clear();
    Routine routine = c.make(1.f, Record());
    EXPECT_TRUE(values.empty()) << "nothing may happen before the first step";

    int yields = 0;
    while (Step(routine, 0.25f)) {
      ++yields;
      // An empty yield asks for nothing more than the next frame.
      EXPECT_TRUE(routine.Current().IsEmpty());
    }
    // One second in steps of 0.25 gives four yields; the fifth step finishes.
    EXPECT_EQ(yields, 4);
    ASSERT_EQ(values.size(), 4u) << "no callback in the finishing step";
    EXPECT_EQ(values[0], c.curve(0.25f));
    EXPECT_EQ(values[1], c.atHalf);
    EXPECT_EQ(values[2], c.curve(0.75f));
    EXPECT_EQ(values[3], 1.f);

    EXPECT_FALSE(Step(routine, 0.25f)) << "a finished routine stays finished";
    EXPECT_EQ(values.size(), 4u);
  }
}

TEST_F(EaseUtilTest, CurvesFollowTheirFloatFormulas) {
  EXPECT_EQ(EaseUtil::OutCubic(0.5f), 0.875f);
  EXPECT_EQ(EaseUtil::InQuint(0.5f), 0.03125f);
  EXPECT_EQ(EaseUtil::OutQuint(0.5f), 0.96875f);
  const float t = 0.3f;
  const float u = 1.f - t;
  // The brackets matter: float products can round differently when regrouped, and these checks
  // demand exact equality.
  EXPECT_EQ(EaseUtil::InCubic(t), t * (t * t));
  EXPECT_EQ(EaseUtil::OutCubic(t), 1.f - u * (u * u));
  EXPECT_EQ(EaseUtil::InQuint(t), t * (t * (t * (t * t))));
  EXPECT_EQ(EaseUtil::OutQuint(t), 1.f - u * (u * (u * (u * u))));
}

TEST_F(EaseUtilTest, NonPositiveDurationJumpsToOneInTheFirstStepWithoutYielding) {
  for (float duration : {0.f, -1.f}) {
    SCOPED_TRACE(duration);
    values.clear();
    Routine routine = EaseUtil::CoOutCubic(duration, Record());
    // Without a yield, the only callback and the end of the routine fall into the same step.
    EXPECT_FALSE(Step(routine, 0.25f));
    EXPECT_EQ(values, std::vector<float>{1.f});
    EXPECT_FALSE(Step(routine, 0.25f));
    EXPECT_EQ(values.size(), 1u);
  }
  // The jump to one must cope with an empty callback as well.
  Routine silent = EaseUtil::CoLerp(0.f, nullptr, true);
  EXPECT_FALSE(Step(silent, 0.25f));
}

TEST_F(EaseUtilTest, DeltaLongerThanDurationGivesOneThenFinishesOnTheNextStep) {
  Routine routine = EaseUtil::CoInCubic(0.1f, Record());
  EXPECT_TRUE(Step(routine, 0.3f));
  // Progress would be 0.3 / 0.1 = 3 but is held at one, and that value still gets a frame of its
  // own before the end.
  EXPECT_EQ(values, std::vector<float>{1.f});
  EXPECT_FALSE(Step(routine, 0.3f));
  EXPECT_EQ(values.size(), 1u);
}

TEST_F(EaseUtilTest, EmptyCallbackStillRunsTheFullDuration) {
  Routine routine = EaseUtil::CoInQuint(1.f, nullptr);
  int yields = 0;
  while (Step(routine, 0.25f)) ++yields;
  EXPECT_EQ(yields, 4);
}

TEST_F(EaseUtilTest, TimeScaleZeroHoldsGameTimeRoutinesButNotRealTimeLerp) {
  Time::SetTimeScale(0.f);
  std::vector<float> real;
  Routine game = EaseUtil::CoInCubic(0.5f, Record());
  Routine lerp = EaseUtil::CoLerp(
      0.5f, [&](float v) { real.push_back(v); }, true);
  Routine gameLerp = EaseUtil::CoLerp(0.5f, nullptr, false);
  for (int frame = 0; frame < 50; ++frame) {
    Time::BeginFrame(0.125f);
    EXPECT_TRUE(game.MoveNext());
    EXPECT_TRUE(gameLerp.MoveNext());
    // The result is not checked, because this routine finishes on the fifth frame and is stepped
    // 45 more times without effect.
    lerp.MoveNext();
  }
  // Held routines still call back on every step, each time with the curve's value at zero
  // progress.
  EXPECT_EQ(values, std::vector<float>(50, 0.f));
  EXPECT_EQ(real, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.f}));
  EXPECT_TRUE(lerp.done());

  Time::SetTimeScale(1.f);
  int steps = 0;
  while (Step(game, 0.125f)) ++steps;
  // The 50 held frames added no progress, so the full 0.5 s remains: four frames of 0.125.
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(values.back(), 1.f);
}

TEST_F(EaseUtilTest, CallbackErrorReachesWhoeverStepsTheRoutine) {
  Routine routine = EaseUtil::CoLerp(
      1.f, [](float) { throw std::runtime_error("boom"); }, false);
  Time::BeginFrame(0.25f);
  // The exception leaves through MoveNext itself, so the code stepping a routine has to be ready
  // for whatever the callback throws.
  EXPECT_THROW(routine.MoveNext(), std::runtime_error);
}

}  // namespace
