#include <string>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "platform/core/GameObject.h"
#include "services/FpsView.h"
#include "services/HiddenCommand.h"
#include "support/SceneFixture.h"

namespace {

// The hidden tap sequence that opens the debug menu, and the frame-rate figures of the FPS view.
using ServiceDebugTools = test::SceneTest;

// Taps the centre of a cell of the 3 x 3 grid on a 300 x 600 screen: a press and a release, each with its
// hit-test as the event system does them (the press's before it is recorded).
void Tap(Vorlan::HiddenCommand& command, int digit) {
  const int cell = digit - 1;
  const glm::vec2 at(50.f + 100.f * static_cast<float>(cell % 3),
                     100.f + 200.f * static_cast<float>(cell / 3));
  command.HitTest(false, false, at, {300.f, 600.f});
  command.HitTest(true, true, at, {300.f, 600.f});
}

TEST_F(ServiceDebugTools, TheHiddenCommandMatchesAtTheLastTapOfItsPassword) {
  auto* command = platform::GameObject::Create("Command")->AddComponent<Vorlan::HiddenCommand>();
  command->password = "7319";
  command->Awake();  // the password is set after the component woke
  int matches = 0;
  command->SetOnMatch([&] { ++matches; });
  for (int digit : {5, 5, 7, 3, 1}) Tap(*command, digit);
  EXPECT_EQ(matches, 0);
  Tap(*command, 9);
  EXPECT_EQ(matches, 1);
  // A finger held over many hit-tests is one tap.
  command->HitTest(false, false, {50.f, 500.f}, {300.f, 600.f});
  for (int i = 0; i < 5; ++i) command->HitTest(true, true, {50.f, 500.f}, {300.f, 600.f});
  EXPECT_EQ(command->word, "3197");
  for (int digit : {5, 1, 9}) Tap(*command, digit);
  EXPECT_EQ(matches, 1);  // "7319" again only when the last four taps spell it
  for (int digit : {7, 3, 1, 9}) Tap(*command, digit);
  EXPECT_EQ(matches, 2);
  // A press outside the screen is no tap.
  command->HitTest(true, true, {-5.f, 10.f}, {300.f, 600.f});
  EXPECT_EQ(command->word, "7319");
}

TEST_F(ServiceDebugTools, AnUnsetPasswordMatchesNothing) {
  auto* command = platform::GameObject::Create("Command")->AddComponent<Vorlan::HiddenCommand>();
  int matches = 0;
  command->SetOnMatch([&] { ++matches; });
  for (int i = 0; i < 20; ++i) Tap(*command, 1 + i % 9);
  EXPECT_EQ(command->password, std::string(9, ' '));
  EXPECT_EQ(matches, 0);
}

TEST_F(ServiceDebugTools, TheFpsFiguresApproachTheSteadyRateAndSpikesPullTheSecondDown) {
  auto* view = platform::GameObject::Create("Fps")->AddComponent<Vorlan::FpsView>();
  for (int i = 0; i < 2000; ++i) view->Sample(1.f / 60.f);
  EXPECT_NEAR(view->averageFps(), 60.f, 0.01f);
  EXPECT_NEAR(view->spikeFps(), 60.f, 0.05f);
  view->Sample(0.1f);  // one long frame
  EXPECT_GT(view->averageFps(), 45.f);
  EXPECT_LT(view->spikeFps(), 20.f);
}

}  // namespace
