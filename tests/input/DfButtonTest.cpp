/*
 * Feeds touches to a button and checks which of its flags a component sees in each frame. Most
 * tests inject input, run a frame and compare the letters the reader noted in its Update; the last
 * one drives the event system directly. The default touch position hits the button, while {900,
 * 900} misses it.
 */
#include <functional>

#include <gtest/gtest.h>

#include "input/DfButton.h"
#include "platform/ui/UiFixture.h"

using namespace platform;

namespace {

// Reads the button in its Update, as the game does, and writes the flags down as "C D U H" letters
// (clicked, pressed, released, held; "-" when lowered).
class Reader final : public Component {
 public:
  // Adds one entry per frame, so the list's length also shows how many updates ran.
  void Update() override {
    std::string s;
    s += button->justClicked() ? 'C' : '-';
    s += button->justPointerDown() ? 'D' : '-';
    s += button->justPointerUp() ? 'U' : '-';
    s += button->pointerDown() ? 'H' : '-';
    seen.push_back(s);
  }
  DfButton* button = nullptr;
  std::vector<std::string> seen;
};

class DfButtonTest : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Canvas* canvas = MakeCanvas();
    GameObject* go = MakeRect(canvas->transform(), "Retry", {100.f, 100.f}, {200.f, 200.f});
    go->AddComponent<Image>();
    button = go->AddComponent<DfButton>();
    // The reader sits on its own object and goes on recording while the button is disabled.
    reader = GameObject::Create("Reader")->AddComponent<Reader>();
    reader->button = button;
  }
  static void Touch(TouchPhase phase, glm::vec2 at = {200.f, 200.f}) { Input::InjectTouch(phase, 0, at); }

  DfButton* button = nullptr;
  Reader* reader = nullptr;
};

TEST_F(DfButtonTest, EachOneFrameFlagIsSeenInExactlyOneFrameUpdate) {
  struct Case {
    const char* name;
    // Each entry runs just before its frame, so frames[i] produces seen[i] and both lists need the
    // same length.
    std::vector<std::function<void()>> frames;  // input of each frame
    std::vector<std::string> seen;
  };
  const auto none = [] {};
  const Case cases[] = {
      {"press, hold, release",
       {[] { Touch(TouchPhase::Began); }, none, [] { Touch(TouchPhase::Ended); }, none},
       {"-D-H", "---H", "C-U-", "----"}},
      {"press and release in one frame",
       {[] {
          // Both phases arrive before the reader's update, so all three one-frame flags are up
          // together while "held" is already down: "CDU-".
          Touch(TouchPhase::Began);
          Touch(TouchPhase::Ended);
        },
        none},
       {"CDU-", "----"}},
      {"release elsewhere: no click",
       {[] { Touch(TouchPhase::Began); },
        [] {
          Touch(TouchPhase::Ended, {900.f, 900.f});
        },
        none},
       {"-D-H", "--U-", "----"}},
      {"press elsewhere, release on it: nothing",
       {[] {
          Touch(TouchPhase::Began, {900.f, 900.f});
        },
        [] { Touch(TouchPhase::Ended); }},
       {"----", "----"}},
  };
  for (const Case& c : cases) {
    // Only the record is reset. The button is shared by the cases, so each must end with the
    // finger lifted.
    reader->seen.clear();
    for (const auto& input : c.frames) {
      input();
      app->Frame();
    }
    EXPECT_EQ(reader->seen, c.seen) << c.name;
  }
}

TEST_F(DfButtonTest, SetActiveFalseWhileHeldClearsEverythingAndTheButtonWaitsForANewPress) {
  Touch(TouchPhase::Began);
  app->Frame();
  ASSERT_TRUE(button->pointerDown());
  button->SetActive(false);
  EXPECT_FALSE(button->pointerDown() || button->justPointerDown() || button->justPointerUp() ||
               button->justClicked());
  Touch(TouchPhase::Ended);  // released while disabled: not seen
  app->Frame();
  button->SetActive(true);
  app->Frame();
  // The middle entry is the disabled frame. The last shows that enabling the button again brings
  // back neither the old press nor a late release or click.
  EXPECT_EQ(reader->seen, (std::vector<std::string>{"-D-H", "----", "----"}));

  Touch(TouchPhase::Began);
  app->Frame();
  EXPECT_EQ(reader->seen.back(), "-D-H");
}

TEST_F(DfButtonTest, AnOwnerCanLowerTheFlagsByHand) {
  Touch(TouchPhase::Began);
  Touch(TouchPhase::Ended);
  // Input and events are processed by hand, without a full frame, so the flags are still raised
  // when ManualLateUpdate is called to lower them.
  Input::BeginFrame();
  ui->eventSystem().Process();
  ASSERT_TRUE(button->justClicked() && button->justPointerDown() && button->justPointerUp());
  button->ManualLateUpdate();
  EXPECT_FALSE(button->justClicked() || button->justPointerDown() || button->justPointerUp());
}

}  // namespace
