/*
 * Runs scripted input through a UI fixture and checks what a component in the scene sees of it.
 * Script parses the JSON, adds the resulting system to the app and creates a Watch that writes to
 * `seen`. Frames then advances the app, and the tests compare the recorded lines, whose frame
 * numbers pin down the timing as well as the order. Rejected entries and abandoned taps are
 * checked through the captured log.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/DevInputScript.h"
#include "platform/core/Time.h"
#include "platform/ui/UiFixture.h"

namespace {

using platform::Input;
using platform::KeyCode;
using testing::ElementsAre;

// The key E and the touches, frame by frame, as a game update sees them. Scripted input is queued after the
// input system has taken the events of the frame it is due in, so the game sees it one frame later.
class Watch final : public platform::Component {
 public:
  void Update() override {
    const std::string frame = std::to_string(platform::Time::frameCount()) + ":";
    if (Input::GetKeyDown(KeyCode::E)) log->push_back(frame + "E down");
    if (Input::GetKeyUp(KeyCode::E)) log->push_back(frame + "E up");
    for (const auto& touch : Input::touches()) {
      if (touch.phase == platform::TouchPhase::Began)
        log->push_back(frame + "pressed at " + At(touch.position));
      if (touch.phase == platform::TouchPhase::Ended)
        log->push_back(frame + "released at " + At(touch.position));
    }
  }
  static std::string At(glm::vec2 p) {
    // The casts drop fractions, so positions compare as whole numbers.
    return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
  }
  // Must be set before the first Update that sees input, as it is written to without a test;
  // Script sets it right after adding the component.
  std::vector<std::string>* log = nullptr;
};

class DevInputScriptTest : public test::UiTest {
 protected:
  void Script(const std::string& json) {
    auto steps = DevInputScript::Parse(json, "dev_input.json");
    // A failed assertion here leaves only this helper, not the test that called it.
    ASSERT_TRUE(steps);
    app->AddSystem<DevInputScript>(std::move(*steps));
    platform::GameObject::Create("Watch")->AddComponent<Watch>()->log = &seen;
  }
  void TearDown() override {
    UiTest::TearDown();
    // Input state is static, so without a reset a key or touch could carry over into the next
    // test.
    Input::Reset();
  }
  std::vector<std::string> seen;
  test::LogCapture log;
};

TEST_F(DevInputScriptTest, ParsingKeepsUsableEntriesInOrderAndSkipsTheRestWithAWarning) {
  const auto steps = DevInputScript::Parse(R"([
      {"frame": 9, "key": "E"}, {"frame": 4, "tap": "Dialog/Ok"}, {"frame": 5, "tapAt": [0.25, 0.75]},
      {"key": "E"}, {"frame": 1.5, "key": "E"}, 7,
      {"frame": 2, "key": "e"}, {"frame": 2, "key": "EE"}, {"frame": 2, "tapAt": [1]}, {"frame": 2, "tap": 3}])",
                                           "dev_input.json");
  ASSERT_TRUE(steps);
  ASSERT_EQ(steps->size(), 3u);
  // Frame 9 stays ahead of 4 and 5: steps keep the order of the script and are not sorted by
  // frame.
  EXPECT_EQ((*steps)[0].frame, 9);
  EXPECT_EQ(std::get<DevInputScript::KeyStroke>((*steps)[0].action).key, 'E');
  EXPECT_EQ(std::get<DevInputScript::TapObject>((*steps)[1].action).path, "Dialog/Ok");
  EXPECT_EQ(std::get<DevInputScript::TapPoint>((*steps)[2].action).fraction, glm::vec2(0.25f, 0.75f));
  int noFrame = 0;
  int noAction = 0;
  for (const auto& line : log.errors) {
    noFrame += line.find("without a whole \"frame\"") != std::string::npos;
    noAction += line.find("no key A to Z, tap path or tapAt pair") != std::string::npos;
  }
  // The three are the entry with no frame, the one with 1.5, and the bare 7, which is no object at
  // all.
  EXPECT_EQ(noFrame, 3);
  // The four are the lowercase key, the two-letter key, the tapAt with one number and the tap that
  // is not a string.
  EXPECT_EQ(noAction, 4);

  // The three texts are valid JSON of the wrong kind, an array cut short, and nothing at all.
  for (const char* notAScript : {R"({"frame": 1, "key": "E"})", "[{\"frame\": 1,", ""}) {
    log.Clear();
    EXPECT_FALSE(DevInputScript::Parse(notAScript, "dev_input.json")) << notAScript;
    EXPECT_TRUE(log.HasError("dev_input.json is not a JSON array")) << notAScript;
  }
}

TEST_F(DevInputScriptTest, AKeyGoesDownAtItsFrameAndUpAtTheNext) {
  Script(R"([{"frame": 3, "key": "E"}])");
  Frames(6);
  // Due in frame 3, the press is seen in 4; the release follows one frame later, in 5.
  EXPECT_THAT(seen, ElementsAre("4:E down", "5:E up"));
}

TEST_F(DevInputScriptTest, ATapWaitsForItsObjectThenPressesAndReleasesAtItsCentre) {
  Script(R"([{"frame": 2, "tap": "Panel/Ok"}])");
  // The tap is due in frame 2, but its object does not exist yet, so these frames must stay
  // silent.
  Frames(4);
  EXPECT_TRUE(seen.empty());
  auto* canvas = MakeCanvas("Dialog");
  MakeButton(MakeRect(canvas->transform(), "Panel", {0.f, 0.f}, {1080.f, 1920.f})->transform(), "Ok",
             {100.f, 200.f}, {200.f, 100.f});
  auto* ok = canvas->transform()->Find("Panel/Ok")->gameObject();
  ok->SetActive(false);
  Frames(2);
  EXPECT_TRUE(seen.empty()) << "an inactive object is not tapped";
  ok->SetActive(true);
  Frames(3);
  // Six frames have passed when the button turns active. The tap is queued in frame 7, seen in 8
  // and released in 9. The button's centre is 100 + 200 / 2 = 200 across and 200 + 100 / 2 = 250
  // up.
  EXPECT_THAT(seen, ElementsAre("8:pressed at 200,250", "9:released at 200,250"));
  EXPECT_THAT(events, ElementsAre("Ok:down", "Ok:up", "Ok:click"));
  EXPECT_TRUE(log.Contains("dev input: tap Panel/Ok"));
}

TEST_F(DevInputScriptTest, ATapWhoseObjectNeverAppearsGivesUpOnceWithAWarning) {
  Script(R"([{"frame": 1, "tap": "Panel/Missing"}])");
  // Runs past the waiting limit, so that a repeated warning would show up in the count.
  Frames(DevInputScript::kTapWaitFrames + 2);
  EXPECT_EQ(
      std::count_if(log.errors.begin(), log.errors.end(),
                    [](const std::string& m) { return m.find("tap Panel/Missing given up") != m.npos; }),
      1);
  // The object appears only now, which would set off the tap if the step were still pending.
  auto* canvas = MakeCanvas("Dialog");
  MakeButton(MakeRect(canvas->transform(), "Panel", {0.f, 0.f}, {1080.f, 1920.f})->transform(), "Missing",
             {100.f, 200.f}, {200.f, 100.f});
  Frames(3);
  EXPECT_TRUE(seen.empty()) << "a tap that gave up stays done";
}

TEST_F(DevInputScriptTest, ATapAtAPlacePressesAtItsFrameAtFractionsOfTheScreen) {
  Script(R"([{"frame": 2, "tapAt": [0.25, 0.75]}])");
  Frames(5);
  // On the 1080 by 1920 screen, 0.25 of the width is 270 and 0.75 of the height is 1440.
  EXPECT_THAT(seen, ElementsAre("3:pressed at 270,1440", "4:released at 270,1440"));
}

}  // namespace
