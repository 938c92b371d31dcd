/*
 * Drives the static Input state with injected events and checks what a frame then shows. Each test
 * queues events with the Inject calls, turns them into the current frame with BeginFrame, and
 * reads the touches, pointer, keys, buttons and event list of that frame. BeginFrame also ages
 * what is already there: edges such as GetKeyDown pass, and ended touches go. Reading after an
 * injection but before BeginFrame would still show the previous frame, so the order inject, begin,
 * read matters in each test.
 */
#include <gtest/gtest.h>

#include "platform/input/Input.h"

using namespace platform;

namespace {

using Type = InputEvent::Type;

class InputTest : public ::testing::Test {
 protected:
  // Input is static and outlives a test, so a finger or key left down by one test would turn up in
  // the next. Clearing on both sides also shields tests of other fixtures in the same process.
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }
  // Reduces the frame's events to their types, so a test can compare count and order in one
  // expression without spelling out positions.
  static std::vector<Type> FrameTypes() {
    std::vector<Type> types;
    for (const InputEvent& e : Input::frameEvents()) types.push_back(e.type);
    return types;
  }
};

TEST_F(InputTest, TouchPhasesAcrossFramesAndWithinOne) {
  Input::InjectTouch(TouchPhase::Began, 3, {10.f, 20.f});
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);

  // No event is queued here. The finger is still down, so the touch stays listed, but its phase
  // falls from Began to Stationary and its delta is zero.
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(0.f));

  // The delta spans the whole frame: from (10, 20) at its start to (18, 24) after the second move
  // gives (8, 4). The stop at (15, 20) leaves no trace in the touch or in the event list.
  Input::InjectTouch(TouchPhase::Moved, 3, {15.f, 20.f});
  Input::InjectTouch(TouchPhase::Moved, 3, {18.f, 24.f});
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(8.f, 4.f));
  EXPECT_EQ(FrameTypes(), std::vector<Type>{Type::TouchMoved}) << "a run of moves reaches the UI as one";

  // An ended touch stays readable for the one frame that reports the end, and the next BeginFrame
  // drops it.
  Input::InjectTouch(TouchPhase::Ended, 3, {18.f, 24.f});
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);

  // A tap inside one frame is seen in that frame, ended, and both events are delivered in order.
  Input::InjectTouch(TouchPhase::Began, 0, {1.f, 1.f});
  Input::InjectTouch(TouchPhase::Ended, 0, {1.f, 1.f});
  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(FrameTypes(), (std::vector<Type>{Type::TouchBegan, Type::TouchEnded}));
}

TEST_F(InputTest, PointerPositionFollowsThePrimaryTouchThenTheNextOne) {
  Input::InjectTouch(TouchPhase::Began, 0, {100.f, 100.f});
  Input::InjectTouch(TouchPhase::Began, 1, {500.f, 500.f});
  Input::BeginFrame();
  EXPECT_EQ(Input::mousePosition(), glm::vec3(100.f, 100.f, 0.f));

  Input::InjectTouch(TouchPhase::Moved, 1, {510.f, 510.f});
  Input::BeginFrame();
  EXPECT_EQ(Input::mousePosition(), glm::vec3(100.f, 100.f, 0.f))
      << "a second finger does not move the pointer";

  // Finger 0 lifts and finger 1 moves within one frame. The pointer ends at finger 1's new place,
  // not at (120, 100) where the primary finger left.
  Input::InjectTouch(TouchPhase::Ended, 0, {120.f, 100.f});
  Input::InjectTouch(TouchPhase::Moved, 1, {520.f, 530.f});
  Input::BeginFrame();
  EXPECT_EQ(Input::mousePosition(), glm::vec3(520.f, 530.f, 0.f)) << "the remaining finger became primary";

  // Finger 1 is still down here, yet a later mouse move takes the pointer over.
  Input::InjectMouseMove({7.f, 8.f});
  Input::BeginFrame();
  EXPECT_EQ(Input::mousePosition(), glm::vec3(7.f, 8.f, 0.f));
}

TEST_F(InputTest, InconsistentTouchesAreRepairedOrDropped) {
  // Finger 9 has no Began, so neither its move nor its end makes a touch or an event.
  Input::InjectTouch(TouchPhase::Moved, 9, {1.f, 1.f});
  Input::InjectTouch(TouchPhase::Ended, 9, {1.f, 1.f});
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_TRUE(Input::frameEvents().empty()) << "events of a finger that never touched";

  Input::InjectTouch(TouchPhase::Began, 2, {1.f, 1.f});
  Input::BeginFrame();
  // One injected event yields two here, because finger 2 never reported an end. The frame lists
  // two touches with the same finger id, the cancelled one first, so code that looks up by id can
  // meet both.
  Input::InjectTouch(TouchPhase::Began, 2, {50.f, 50.f});
  Input::BeginFrame();
  EXPECT_EQ(FrameTypes(), (std::vector<Type>{Type::TouchCanceled, Type::TouchBegan}))
      << "a second begin of a finger still down cancels the first";
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
}

TEST_F(InputTest, KeysAndButtonsReportEdgesOncePerPressAndIgnoreRepeats) {
  Input::InjectKey(KeyCode::R, true);
  Input::InjectKey(KeyCode::R, true);  // auto-repeat
  Input::InjectMouseButton(0, true, {5.f, 5.f});
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::R));
  EXPECT_TRUE(Input::GetKey(KeyCode::R));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(FrameTypes(), (std::vector<Type>{Type::KeyDown, Type::MouseButtonDown}));

  // A repeat in a later frame must not raise the down edge again: GetKeyDown is true only in the
  // frame of the press, while GetKey holds until the release.
  Input::InjectKey(KeyCode::R, true);
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::R));
  EXPECT_TRUE(Input::GetKey(KeyCode::R));
  EXPECT_TRUE(Input::GetMouseButton(0));

  Input::InjectKey(KeyCode::R, false);
  Input::InjectMouseButton(0, false, {5.f, 5.f});
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::R));
  EXPECT_FALSE(Input::GetKey(KeyCode::R));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));

  // Neither KeyCode::None nor button 7 was pressed; asking for them simply answers false.
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::None));
  EXPECT_FALSE(Input::GetMouseButton(7));
}

TEST_F(InputTest, ResetCancelsTouchesAndReleasesEverythingHeld) {
  Input::InjectTouch(TouchPhase::Began, 0, {1.f, 1.f});
  Input::InjectMouseButton(1, true, {2.f, 2.f});
  Input::InjectKey(KeyCode::W, true);
  Input::BeginFrame();
  // InjectReset is queued like other input. The cancel and the releases appear in the following
  // frame as ordinary events, so code waiting for an up edge still gets one.
  Input::InjectReset();
  Input::BeginFrame();
  EXPECT_EQ(FrameTypes(), (std::vector<Type>{Type::TouchCanceled, Type::MouseButtonUp, Type::KeyUp}));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_TRUE(Input::GetMouseButtonUp(1));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
  Input::BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);
}

}  // namespace
