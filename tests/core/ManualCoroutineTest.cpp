/*
 * Exercises the runner that steps nested coroutines by hand, where a step returns true while there
 * is more to wait for. Small routines write their progress into one shared trace, so a test can
 * tell which parts ran inside the same call. The clock is moved by hand in frames of 0.125 s,
 * which makes waits and eases countable. The fixture clears the trace and resets the clock before
 * each test, since both outlive a single one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ManualCoroutine.h"
#include "math/EaseUtil.h"
#include "platform/core/Time.h"
#include "support/SceneFixture.h"

using platform::Time;

namespace {

std::vector<std::string> gTrace;

Routine CoFinishAtOnce() {
  gTrace.push_back("once");
  co_return;
}

Routine CoParent() {
  gTrace.push_back("parent-1");
  co_yield CoFinishAtOnce();
  gTrace.push_back("parent-2");
  co_yield 42;  // neither empty nor a routine: does not suspend
  gTrace.push_back("parent-3");
  co_yield nullptr;
  gTrace.push_back("parent-4");
}

// Needs one MoveNext more than it has steps to finish; with zero steps it ends at once and leaves
// no trace.
Routine CoSteps(std::string name, int steps) {
  for (int i = 0; i < steps; ++i) {
    gTrace.push_back(name + std::to_string(i));
    co_yield nullptr;
  }
}

Routine CoThrow() {
  co_yield nullptr;
  throw std::runtime_error("inside");
}

// Counts how often a CoWait yields before its owner continues.
int CountYields(Routine wait, int maxSteps = 100000) {
  int yields = 0;
  // Steps first and moves the clock afterwards, so the first step sees the frame the caller began.
  // For a wait that never ends the result is maxSteps.
  while (wait.MoveNext() && yields < maxSteps) {
    ++yields;
    Time::BeginFrame(0.125f);
  }
  return yields;
}

class ManualCoroutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gTrace.clear();
    Time::Reset();
  }
};

TEST_F(ManualCoroutineTest, NestedStartsAndEndsRunInOneCallUntilAnEmptyYield) {
  ManualCoroutine runner(CoParent(), true);
  EXPECT_EQ(gTrace, (std::vector<std::string>{"parent-1", "once", "parent-2", "parent-3"}));
  // The step that runs the last part returns false, although it still did work.
  EXPECT_FALSE(runner.MoveNext());
  EXPECT_EQ(gTrace.back(), "parent-4");
  EXPECT_FALSE(runner.MoveNext()) << "a finished runner stays finished";
}

TEST_F(ManualCoroutineTest, ARootThatNeverYieldsFinishesInsideTheConstructor) {
  ManualCoroutine runner(CoFinishAtOnce(), true);
  EXPECT_EQ(gTrace.size(), 1u);
  EXPECT_FALSE(runner.MoveNext());
  ManualCoroutine lazy(CoFinishAtOnce(), false);
  EXPECT_EQ(gTrace.size(), 1u) << "without moveNext nothing runs yet";
  EXPECT_FALSE(lazy.MoveNext());
  ManualCoroutine empty(Routine(), true);
  EXPECT_FALSE(empty.MoveNext()) << "an empty routine on top ends the step with false";
}

TEST_F(ManualCoroutineTest, WaitCountsFramesStrictly) {
  Time::BeginFrame(0.125f);
  EXPECT_EQ(CountYields(ManualCoroutine::CoWait(0.f, false)), 1);
  // Reaching the length exactly is not enough: elapsed times of 0, 0.125, 0.25, 0.375 and 0.5 s
  // all yield, which makes five.
  EXPECT_EQ(CountYields(ManualCoroutine::CoWait(0.5f, true)), 5);
  Time::SetTimeScale(0.f);
  Time::BeginFrame(0.125f);
  EXPECT_EQ(CountYields(ManualCoroutine::CoWait(0.1f, false), 1000), 1000) << "game time stands still";
  EXPECT_EQ(CountYields(ManualCoroutine::CoWait(0.1f, true)), 1) << "unscaled time runs on";
}

TEST_F(ManualCoroutineTest, WaitAllStepsEveryMemberInOrderUntilTheLongestEnds) {
  ManualCoroutine runner(ManualCoroutine::CoWaitAll(std::vector<Routine>{CoSteps("a", 1), CoSteps("b", 3)}),
                         true);
  // Each member took two steps in the starting call: once at its runner's creation, once in the group's step.
  EXPECT_EQ(gTrace, (std::vector<std::string>{"a0", "b0", "b1"}));
  // Member a is done by now, so b alone keeps the group waiting.
  EXPECT_TRUE(runner.MoveNext());
  EXPECT_EQ(gTrace.back(), "b2");
  EXPECT_FALSE(runner.MoveNext()) << "finishes in the first step in which nobody yields";

  gTrace.clear();
  // An array goes in as a span here, and its members end without a yield.
  const Routine array[2] = {CoSteps("x", 0), CoSteps("y", 0)};
  ManualCoroutine none(ManualCoroutine::CoWaitAll(std::span<const Routine>(array)), true);
  EXPECT_FALSE(none.MoveNext());
  ManualCoroutine empty(ManualCoroutine::CoWaitAll(std::vector<Routine>{}), true);
  EXPECT_FALSE(empty.MoveNext()) << "an empty group finishes in its first step";
}

TEST_F(ManualCoroutineTest, AGroupDoubleCountsTheStartingFrameOfAWait) {
  Time::BeginFrame(0.125f);
  // 0.2 s at 0.125 s a frame: alone the owner goes on two frames after the start; in a group the starting
  // frame counts twice, so one frame after.
  auto framesAfterStart = [](Routine routine) {
    ManualCoroutine runner(std::move(routine), true);
    // Starts at one because the step that returns false also takes a frame.
    int frames = 1;
    while (runner.MoveNext()) ++frames;
    return frames;
  };
  EXPECT_EQ(framesAfterStart(ManualCoroutine::CoWait(0.2f, true)), 2);
  EXPECT_EQ(
      framesAfterStart(ManualCoroutine::CoWaitAll(std::vector<Routine>{ManualCoroutine::CoWait(0.2f, true)})),
      1);
}

TEST_F(ManualCoroutineTest, AnEaseInAGroupReportsTwoFramesOfProgressInItsFirstFrame) {
  Time::BeginFrame(0.125f);
  std::vector<float> alone;
  std::vector<float> grouped;
  ManualCoroutine a(EaseUtil::CoLerp(
                        1.f, [&](float v) { alone.push_back(v); }, true),
                    true);
  ManualCoroutine b(ManualCoroutine::CoWaitAll(std::vector<Routine>{EaseUtil::CoLerp(
                        1.f, [&](float v) { grouped.push_back(v); }, true)}),
                    true);
  // The group steps its member twice with no new frame between, so the same 0.125 s is added
  // twice. These values are exact in binary, so comparing the floats for equality holds.
  EXPECT_EQ(alone, (std::vector<float>{0.125f}));
  EXPECT_EQ(grouped, (std::vector<float>{0.125f, 0.25f}));
}

TEST_F(ManualCoroutineTest, ErrorsReachTheCaller) {
  // The constructor's step stops at the yield, so the throw comes in the first MoveNext; after it
  // the runner counts as finished.
  ManualCoroutine runner(CoThrow(), true);
  EXPECT_THROW(runner.MoveNext(), std::runtime_error);
  EXPECT_FALSE(runner.MoveNext());
}

}  // namespace
