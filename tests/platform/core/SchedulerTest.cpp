#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "support/SceneFixture.h"

using namespace platform;

namespace {

struct Host : Component {
  std::vector<std::string> events;
};

Routine CoInner(Host* host) {
  host->events.push_back("inner");
  co_yield nullptr;
  host->events.push_back("inner-2");
}

Routine CoOuter(Host* host) {
  host->events.push_back("start");
  co_yield CoInner(host);
  host->events.push_back("after-inner");
  co_yield WaitForEndOfFrame{};
  host->events.push_back("end-of-frame");
  for (;;) {
    host->events.push_back("tick");
    co_yield nullptr;
  }
}

class SchedulerTest : public test::SceneTest {};

TEST_F(SchedulerTest, RoutinesStepAfterUpdateAndStopWithTheirComponent) {
  GameObject* go = GameObject::Create("host");
  auto* host = go->AddComponent<Host>();
  host->StartCoroutine(CoOuter(host));
  EXPECT_EQ(host->events, (std::vector<std::string>{"start", "inner"})) << "the first step runs at once";

  Frames(1);
  // The nested routine's end resumes its parent at once; after the end of the frame it runs to its next
  // yield.
  EXPECT_EQ(host->events,
            (std::vector<std::string>{"start", "inner", "inner-2", "after-inner", "end-of-frame", "tick"}));
  Frames(2);
  EXPECT_EQ(host->events.back(), "tick");
  EXPECT_EQ(host->events.size(), 8u);

  go->SetActive(false);
  EXPECT_EQ(app->scene().coroutineCount(), 0u) << "deactivating the object stops its routines";
  go->SetActive(true);
  host->StartCoroutine(CoOuter(host));
  Destroy(go);
  Frames(1);
  EXPECT_EQ(app->scene().coroutineCount(), 0u);
}

TEST_F(SchedulerTest, TimeScaleLimitsAndFixedSteps) {
  struct FixedCounter : Component {
    int steps = 0;
    void FixedUpdate() override { ++steps; }
  };
  auto* counter = GameObject::Create("f")->AddComponent<FixedCounter>();
  Time::SetFixedDeltaTime(0.025f);
  Frames(1);  // 0.125 s of game time = 5 steps
  EXPECT_EQ(counter->steps, 5);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.125f);

  Time::SetTimeScale(0.5f);
  Frames(1);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0625f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.125f);

  Time::SetTimeScale(10.f);
  Frames(1);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 1.f / 3.f) << "game time is limited to the maximum delta";
  EXPECT_EQ(Time::frameCount(), 3);
}

// The game slows the fixed step with the time scale. The time gathered under the old step carries over as
// the same share of a step: as game time it would be hundreds of slow-motion steps in one frame.
TEST_F(SchedulerTest, AChangedFixedStepKeepsTheShareOfAStepAlreadyGathered) {
  struct FixedCounter : Component {
    int steps = 0;
    void FixedUpdate() override { ++steps; }
  };
  app->SetFixedFrameDelta(1.f / 60.f);
  auto* counter = GameObject::Create("f")->AddComponent<FixedCounter>();
  Time::SetFixedDeltaTime(0.02f);
  Frames(1);  // 5/6 of a step gathered
  ASSERT_EQ(counter->steps, 0);

  constexpr float kSlow = 1.f / 1000.f;
  Time::SetTimeScale(kSlow);
  Time::SetFixedDeltaTime(0.02f * kSlow);
  Frames(1);  // 5/6 carried over and 5/6 more
  EXPECT_EQ(counter->steps, 1);
  Frames(59);  // a second of slow motion: 61 frames of 5/6 of a step each
  EXPECT_EQ(counter->steps, 50);

  Time::SetTimeScale(1.f);
  Time::SetFixedDeltaTime(0.02f);
  Frames(1);  // back at speed, the gathered 5/6 and another 5/6 of a step
  EXPECT_EQ(counter->steps, 51);
}

}  // namespace
