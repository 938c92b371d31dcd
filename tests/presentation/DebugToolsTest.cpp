/*
 * Drives the development panel and its debug keys against a running Application and a fresh Data.
 * The key test injects a key, starts an input frame and calls UpdateEvent by hand; the panel test
 * loads the boot template, lets StartLevel build the buttons and clicks them directly. Both read
 * the outcome back from the Data they passed in. The development-build flag and the input state
 * are global, so TearDown puts them back for the next test.
 */
#include <memory>

#include <limits>

#include <gtest/gtest.h>

#include "core/Data.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Template.h"
#include "platform/sdk/SdkTestSupport.h"
#include "platform/ui/UiSystem.h"
#include "presentation/DebugButton.h"
#include "presentation/DebugManager.h"
#include "presentation/PresentationTypes.h"

namespace {

// The development panel and its debug keys.
class DebugToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterUiTypes();
    RegisterPresentationTypes();
    app = std::make_unique<platform::Application>();
    app->SetFixedFrameDelta(1.f / 60.f);
  }
  void TearDown() override {
    // The development flag is static and outlives the app; left on, it would break the panel test,
    // which expects a fresh panel to be hidden.
    app.reset();
    DebugManager::SetDevelopmentBuild(false);
    platform::Input::Reset();
  }
  sdktest::DataFolder data;
  sdktest::LogLines log;
  std::unique_ptr<platform::Application> app;
};

TEST_F(DebugToolsTest, DebugKeysStepThroughTheLevelsAndWrap) {
  Data state;
  state.game->maxLevel = 3;
  auto* debug = platform::GameObject::Create("Debug")->AddComponent<DebugManager>();
  // One press takes two input frames: the key goes down and UpdateEvent reads it, then it is
  // released in a frame of its own, so the same key can be pressed again.
  auto press = [&](platform::KeyCode key) {
    platform::Input::InjectKey(key, true);
    platform::Input::BeginFrame();
    debug->UpdateEvent(state);
    platform::Input::InjectKey(key, false);
    platform::Input::BeginFrame();
  };
  press(platform::KeyCode::F);
  EXPECT_EQ(state.user->level, 0) << "keys are read in development builds only";
  DebugManager::SetDevelopmentBuild(true);
  // With three levels, 0 to 2, F from the last one wraps to 0 while the total still grows from 5
  // to 6; D then undoes both steps.
  state.user->level = 2;
  state.user->totalLevel = 5;
  press(platform::KeyCode::F);
  EXPECT_EQ(state.user->level, 0);
  EXPECT_EQ(state.user->totalLevel, 6);
  EXPECT_TRUE(state.level->retry);
  press(platform::KeyCode::D);
  EXPECT_EQ(state.user->level, 2);
  EXPECT_EQ(state.user->totalLevel, 5);
  state.user->totalLevel = std::numeric_limits<std::int32_t>::max();
  press(platform::KeyCode::F);
  EXPECT_EQ(state.user->totalLevel, std::numeric_limits<std::int32_t>::max()) << "saturates, never wraps";
  state.user->level = 0;
  state.user->totalLevel = 0;
  press(platform::KeyCode::D);
  EXPECT_EQ(state.user->level, 2) << "wraps to the last level";
  EXPECT_EQ(state.user->totalLevel, 0) << "never below 0";
  press(platform::KeyCode::E);
  press(platform::KeyCode::W);
  EXPECT_TRUE(state.level->cleared);
  EXPECT_TRUE(state.level->failed);
}

TEST_F(DebugToolsTest, ThePanelRebuildsItsButtonsAndTheTestButtonCycles) {
  auto boot = platform::Resources::Load<platform::Template>("Prefabs/Boot/Debug");
  ASSERT_TRUE(boot);
  auto* debug = boot->Instantiate()->GetComponent<DebugManager>();
  ASSERT_TRUE(debug);
  debug->Initialize();
  EXPECT_FALSE(debug->IsActive()) << "hidden outside development builds";
  Data state;
  state.user->tests = {"A", "B", "C"};
  state.user->test = "C";
  state.level->name = "stage_01";
  debug->StartLevel(state);
  const auto& rows = debug->buttonRoots();
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0]->childCount(), 1);
  ASSERT_EQ(rows[1]->childCount(), 5);
  // Row 0 holds just the level button and row 1 the other five: (1, 0) picks the test and (1, 4)
  // fails the level.
  auto button = [&](int row, int index) {
    return rows[row]->GetChild(index)->gameObject()->GetComponent<DebugButton>();
  };
  EXPECT_EQ(button(0, 0)->label(), "レベル: 0\n名前: stage_01");
  EXPECT_EQ(button(0, 0)->text->text(), "レベル: 0\n名前: stage_01");
  platform::PointerEventData click;
  // The current test is C, the last of the three, so the click wraps to A. It also saves the user
  // data and hides row 1.
  button(1, 0)->OnPointerClick(click);
  EXPECT_EQ(state.user->test, "A");
  EXPECT_NE(data.Read("SaveData/UserData/user_data.txt").find("\"test\":\"A\""), std::string::npos);
  EXPECT_FALSE(rows[1]->gameObject()->activeSelf());
  button(0, 0)->OnPointerClick(click);  // the level button shows the other rows
  EXPECT_TRUE(rows[1]->gameObject()->activeSelf());
  button(1, 4)->OnPointerClick(click);
  EXPECT_TRUE(state.level->failed);
  // A second level start replaces the buttons; the rows keep their visibility.
  debug->StartLevel(state);
  // The count is taken after a frame has run: five children, not ten, show that the old buttons
  // are gone.
  app->Frame();
  EXPECT_EQ(rows[1]->childCount(), 5);
  EXPECT_TRUE(rows[1]->gameObject()->activeSelf());
}

}  // namespace
