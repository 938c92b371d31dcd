/*
 * Feeds injected touches to an InputManager and checks the presses, clicks, drags and pinches it
 * reports. A test injects touches, calls Frame(), and then reads either `seen`, the copy taken in
 * the middle of the frame, or the manager itself for state that outlasts the late update.
 * Positions come from projecting the two boxes through the test camera, so picks go through real
 * colliders. The tests also cover presses taken by the UI and a manager without a camera.
 */
#include <gtest/gtest.h>

#include "input/InputManager.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiFixture.h"

using namespace platform;

namespace {

// A camera ten metres in front of two boxes, the InputManager stepped by hand after every frame.
class InputManagerTest : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    app->AddSystem<PhysicsSystem>();
    auto* eye = GameObject::Create("Camera");
    eye->transform()->SetPosition({0.f, 0.f, -10.f});
    camera = eye->AddComponent<Camera>();
    left = GameObject::Create("Left");
    left->AddComponent<BoxCollider>();
    right = GameObject::Create("Right");
    right->transform()->SetPosition({3.f, 0.f, 0.f});
    right->AddComponent<BoxCollider>();
    input = GameObject::Create("Input")->AddComponent<InputManager>();
    input->Initialize(camera);
  }
  glm::vec2 OnScreen(const GameObject* go) const {
    return glm::vec2(camera->WorldToScreenPoint(go->transform()->position()));
  }
  // One frame: the manager's frame update, its state read into `seen` as a frame-update reader would, then
  // its late update.
  void Frame() {
    app->Frame();
    // UpdateEvent() runs after the app's frame has processed the injected touches. The copy has to
    // be taken before ManualLateUpdate(), because that call moves state on, for example by taking
    // the drag position over as the previous one.
    input->UpdateEvent();
    seen = Seen{input->justDown(), input->justUp(), input->clickObject(), input->hitPoint()};
    input->ManualLateUpdate();
  }
  struct Seen {
    bool justDown = false;
    bool justUp = false;
    GameObject* click = nullptr;
    glm::vec3 hitPoint{0.f};
  };

  Camera* camera = nullptr;
  GameObject* left = nullptr;
  GameObject* right = nullptr;
  InputManager* input = nullptr;
  Seen seen;
};

TEST_F(InputManagerTest, TapsOnObjectsAndOnEmptySpaceAreClicksOfWhatWasPicked) {
  // Press and release arrive within one frame, so justDown and justUp are both expected in the
  // same copy.
  Tap(OnScreen(left));
  Frame();
  EXPECT_TRUE(seen.justDown && seen.justUp);
  EXPECT_EQ(seen.click, left);
  EXPECT_NEAR(seen.hitPoint.z, -0.5f, 1e-3f) << "the front face of the box";

  Tap({100.f, 1800.f});
  Frame();
  EXPECT_EQ(seen.click, input->gameObject()) << "nothing under the pointer: the manager's own object";
  // Without a collider under the pointer the hit point is the screen position itself with z = 0,
  // not a world point.
  EXPECT_EQ(seen.hitPoint, glm::vec3(100.f, 1800.f, 0.f));
  EXPECT_EQ(input->downScreenPosition(), glm::vec3(100.f, 1800.f, 0.f));

  Frame();
  EXPECT_FALSE(seen.justDown || seen.justUp);
  EXPECT_EQ(seen.click, nullptr) << "one frame only";
}

TEST_F(InputManagerTest, PressOnOneObjectReleaseOnAnotherIsNoClick) {
  Input::InjectTouch(TouchPhase::Began, 0, OnScreen(left));
  Frame();
  EXPECT_EQ(input->downObject(), left);
  EXPECT_TRUE(input->clickableDown());
  // Jump straight to the other box (one event, so no drag notifications in between).
  ui->eventSystem().pixelDragThreshold = 1e6f;
  Input::InjectTouch(TouchPhase::Ended, 0, OnScreen(right));
  Frame();
  EXPECT_TRUE(seen.justUp);
  EXPECT_EQ(seen.click, nullptr);
  EXPECT_EQ(input->downObject(), nullptr);
  // The right box is centred on x = 3 and reaches 0.5 to either side, so the tolerance accepts a
  // point anywhere on its front face but none on the left box.
  EXPECT_NEAR(seen.hitPoint.x, 3.f, 0.5f) << "picked again at the release";
}

TEST_F(InputManagerTest, APressThatBecomesADragGivesNoClickAndFollowsThePointer) {
  const glm::vec2 start = OnScreen(left);
  Input::InjectTouch(TouchPhase::Began, 0, start);
  Frame();
  const glm::vec3 pressPoint = seen.hitPoint;
  // The drag threshold keeps its default here, and the move of 60 pixels is far enough to turn the
  // press into a drag.
  Input::InjectTouch(TouchPhase::Moved, 0, start + glm::vec2(60.f, 0.f));
  Frame();
  EXPECT_TRUE(input->drag());
  EXPECT_FALSE(input->clickableDown());
  EXPECT_EQ(input->dragScreenPosition(), glm::vec3(start + glm::vec2(60.f, 0.f), 0.f));
  EXPECT_EQ(input->prevDragScreenPosition(), input->dragScreenPosition()) << "taken over at the late update";
  Input::InjectTouch(TouchPhase::Moved, 0, start + glm::vec2(90.f, 0.f));
  // Only the app's frame runs here, without the late update that would make both drag positions
  // equal. The previous one is still at start + 60 and the current one at start + 90, which gives
  // the 30.
  app->Frame();
  EXPECT_EQ(input->dragScreenPosition().x - input->prevDragScreenPosition().x, 30.f);
  input->ManualLateUpdate();
  // The release is back over the left box where the press began, so only the drag in between can
  // be what suppresses the click.
  Input::InjectTouch(TouchPhase::Ended, 0, start);
  Frame();
  EXPECT_TRUE(seen.justUp);
  EXPECT_EQ(seen.click, nullptr);
  EXPECT_EQ(seen.hitPoint, pressPoint) << "no new pick at the release of a drag";
  EXPECT_FALSE(input->drag());
}

TEST_F(InputManagerTest, UiTakesItsPressesAndWithoutACameraTheManagerTakesNone) {
  Canvas* canvas = MakeCanvas();
  MakeButton(canvas->transform(), "Button", {0.f, 0.f}, {200.f, 200.f});
  Tap({100.f, 100.f});
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"Button:down", "Button:up", "Button:click"}));
  EXPECT_FALSE(seen.justDown || seen.justUp);

  input->Initialize(nullptr);
  // The same tap is a click on the left box in the first test; with a null camera it must not even
  // count as a press.
  Tap(OnScreen(left));
  Frame();
  EXPECT_FALSE(seen.justDown || seen.justUp);
  EXPECT_EQ(input->eventCamera(), nullptr);
}

TEST_F(InputManagerTest, PinchKeepsItsFirstDistanceWhileItLasts) {
  struct Step {
    std::vector<std::pair<TouchPhase, glm::vec2>> touches;  // finger i gets entry i
    bool pinch;
    float distance;
    float firstDistance;
  };
  // Finger 0 stays at (100, 100); its Stationary entries carry no position of their own. Finger 1
  // lands at (400, 500), 300 across and 400 up, hence 500, then moves to (100, 300), hence 200.
  // The frame in which it lifts still counts as a pinch, and afterwards both distances keep their
  // last values.
  const Step steps[] = {
      {{{TouchPhase::Began, {100.f, 100.f}}}, false, 0.f, 0.f},
      {{{TouchPhase::Stationary, {}}, {TouchPhase::Began, {400.f, 500.f}}}, true, 500.f, 500.f},
      {{{TouchPhase::Stationary, {}}, {TouchPhase::Moved, {100.f, 300.f}}}, true, 200.f, 500.f},
      {{{TouchPhase::Stationary, {}}, {TouchPhase::Ended, {100.f, 300.f}}}, true, 200.f, 500.f},
      {{}, false, 200.f, 500.f},
  };
  // Keeps the moving finger from starting a drag during the pinch.
  ui->eventSystem().pixelDragThreshold = 1e6f;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    // A step's touches are all injected before its single frame, so the manager sees both fingers
    // together.
    for (std::size_t f = 0; f < steps[i].touches.size(); ++f)
      Input::InjectTouch(steps[i].touches[f].first, static_cast<int>(f), steps[i].touches[f].second);
    Frame();
    EXPECT_EQ(input->pinch(), steps[i].pinch) << "step " << i;
    EXPECT_FLOAT_EQ(input->pinchDistance(), steps[i].distance) << "step " << i;
    EXPECT_FLOAT_EQ(input->prevPinchDistance(), steps[i].firstDistance) << "step " << i;
  }
}

}  // namespace
