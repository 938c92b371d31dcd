/*
 * Checks how pointer input becomes down, up, click and drag events on UI objects. Each test builds
 * its objects, injects touches or mouse buttons through Input, runs a frame with app->Frame(), and
 * compares the whole "name:event" list that the recording handlers left in events. Because the
 * list is compared as a whole, an extra event or a changed order fails just like a missing one.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/ui/BaseRaycaster.h"
#include "platform/ui/EventSystem.h"

using namespace platform;
using Events = std::vector<std::string>;

namespace {

// Reports its own object for every pointer, below everything else, as a 3D picker does.
class Background final : public BaseRaycaster {
 public:
  void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override {
    RaycastResult hit;
    hit.gameObject = gameObject();
    hit.module = this;
    hit.distance = 3.4028235e38f;
    // Taken before the push, so it equals the position this hit gets in the shared list: with two
    // hits already there it is 2.
    hit.index = static_cast<float>(results.size());
    // Together with the huge distance this ranks the hit behind those of the canvases, whose
    // orders in these tests are 0 or higher.
    hit.sortingOrder = -32767;
    hit.screenPosition = eventData.position;
    results.push_back(hit);
  }
};

// Fails on the press, so that a test can see whether the other handlers on the same object still
// get their events.
class Thrower final : public Component, public IPointerDownHandler {
 public:
  void OnPointerDown(PointerEventData&) override { throw std::runtime_error("handler failed"); }
};

class EventSystemTest : public test::UiTest {};

TEST_F(EventSystemTest, PressAndReleaseInOneFrameMakeAClickBeforeTheFrameUpdate) {
  Canvas* canvas = MakeCanvas();
  MakeButton(canvas->transform(), "Button", {100.f, 100.f}, {200.f, 100.f});
  // Press and release are both waiting before the single frame below runs, so neither may be lost
  // or merged.
  Tap({150.f, 150.f});
  app->Frame();
  EXPECT_EQ(events, (Events{"Button:down", "Button:up", "Button:click"}));
}

TEST_F(EventSystemTest, ReleaseElsewhereOrCancelledIsNoClick) {
  Canvas* canvas = MakeCanvas();
  MakeButton(canvas->transform(), "Button", {100.f, 100.f}, {200.f, 100.f});
  // The button covers x 100 to 300 and y 100 to 200. Touch 0 is released outside it; touch 1 ends
  // in place but is cancelled. In both cases the pressed object still gets its up, so it never
  // stays pressed, but no click follows.
  Input::InjectTouch(TouchPhase::Began, 0, {150.f, 150.f});
  Input::InjectTouch(TouchPhase::Ended, 0, {900.f, 900.f});
  Input::InjectTouch(TouchPhase::Began, 1, {150.f, 150.f});
  Input::InjectTouch(TouchPhase::Canceled, 1, {150.f, 150.f});
  app->Frame();
  EXPECT_EQ(events, (Events{"Button:down", "Button:up", "Button:down", "Button:up"}));
}

TEST_F(EventSystemTest, DragStartsOnlyPastTheThresholdAndThenNoClick) {
  Canvas* canvas = MakeCanvas();
  // The pad fills the whole screen, so the release is over it in both cases and only the drag can
  // explain a missing click.
  MakeButton(canvas->transform(), "Pad", {0.f, 0.f}, {1080.f, 1920.f});
  ui->eventSystem().pixelDragThreshold = 10.f;
  struct Case {
    glm::vec2 move;
    Events expected;
  };
  // The threshold itself counts as a drag: (6, 6) is about 8.5 px long and stays a click, (6, 8)
  // is exactly 10 px and does not. The first move gives begin and a drag, the second another drag,
  // and at the release up comes before end.
  const Case cases[] = {
      {{6.f, 6.f}, {"Pad:down", "Pad:up", "Pad:click"}},                                     // 8.5 px
      {{6.f, 8.f}, {"Pad:down", "Pad:begin", "Pad:drag", "Pad:drag", "Pad:up", "Pad:end"}},  // 10 px
  };
  for (const Case& c : cases) {
    events.clear();
    Input::InjectTouch(TouchPhase::Began, 0, {500.f, 500.f});
    app->Frame();
    Input::InjectTouch(TouchPhase::Moved, 0, glm::vec2(500.f) + c.move);
    app->Frame();
    Input::InjectTouch(TouchPhase::Moved, 0, glm::vec2(500.f) + c.move * 0.5f);  // back inside: still a drag
    Input::InjectTouch(TouchPhase::Ended, 0, glm::vec2(500.f) + c.move * 0.5f);
    app->Frame();
    EXPECT_EQ(events, c.expected) << "moved " << glm::length(c.move) << " px";
  }
}

TEST_F(EventSystemTest, TheTopHandlerTakesThePressAndHitsBubbleToAHandlingParent) {
  Canvas* low = MakeCanvas("Low", 0);
  Canvas* high = MakeCanvas("High", 5);
  GameObject* under = MakeButton(low->transform(), "Under", {0.f, 0.f}, {400.f, 400.f});
  // Despite its name this is a child of Under and covers it completely. It has a handler of its
  // own, so the press stops here and does not go on up to Under.
  MakeButton(under->transform(), "Sibling", {0.f, 0.f}, {400.f, 400.f});
  GameObject* parent = MakeButton(high->transform(), "Parent", {0.f, 0.f}, {200.f, 200.f});
  // A picture without a handler on top of its parent: the parent handles it.
  MakeRect(parent->transform(), "Icon", {0.f, 0.f}, {100.f, 100.f})->AddComponent<Image>();
  // Not raycast targets, or inactive: never hit.
  MakeRect(high->transform(), "Glass", {0.f, 0.f}, {1080.f, 1920.f})
      ->AddComponent<Image>()
      ->SetRaycastTarget(false);
  // Would take both taps if it were active, since it fills the screen on the higher canvas and was
  // added last.
  GameObject* hidden = MakeButton(high->transform(), "Hidden", {0.f, 0.f}, {1080.f, 1920.f});
  hidden->SetActive(false);

  // The first point is on Icon, which lies inside Parent. The second is beyond Parent's 200 px, so
  // nothing on the high canvas takes it and it falls through to the low one.
  Tap({50.f, 50.f});
  Tap({300.f, 300.f});
  app->Frame();
  EXPECT_EQ(events, (Events{"Parent:down", "Parent:up", "Parent:click", "Sibling:down", "Sibling:up",
                            "Sibling:click"}))
      << "the higher sorting order first; within a canvas the later sibling is on top";
}

TEST_F(EventSystemTest, ARaycasterAtTheLowestOrderGetsOnlyWhatNothingElseTakes) {
  Canvas* canvas = MakeCanvas();
  MakeButton(canvas->transform(), "Button", {100.f, 100.f}, {200.f, 100.f});
  auto* world = GameObject::Create("World");
  // The raycaster reports its own object, so the recorder has to sit on that same object to
  // receive the events.
  world->AddComponent<Background>();
  world->AddComponent<test::Recorder>()->log = &events;
  // At (150, 150) both the button and the background report a hit and the button wins; at (700,
  // 700) the background is the only one.
  Tap({150.f, 150.f});
  Tap({700.f, 700.f});
  app->Frame();
  EXPECT_EQ(events,
            (Events{"Button:down", "Button:up", "Button:click", "World:down", "World:up", "World:click"}));
  EXPECT_FALSE(ui->eventSystem().IsPointerOverGameObject(0)) << "a released touch is forgotten";
}

TEST_F(EventSystemTest, EveryTouchAndTheMouseArePointersOfTheirOwn) {
  Canvas* canvas = MakeCanvas();
  MakeButton(canvas->transform(), "A", {0.f, 0.f}, {100.f, 100.f});
  MakeButton(canvas->transform(), "B", {500.f, 0.f}, {100.f, 100.f});
  MakeButton(canvas->transform(), "C", {0.f, 500.f}, {100.f, 100.f});
  Input::InjectTouch(TouchPhase::Began, 0, {50.f, 50.f});
  Input::InjectTouch(TouchPhase::Began, 1, {550.f, 50.f});
  Input::InjectMouseButton(0, true, {50.f, 550.f});
  Input::InjectMouseButton(1, true, {550.f, 50.f});  // the UI answers the left button only
  app->Frame();
  // Released in a different order from the presses. Every up and click must still go to the object
  // which that pointer pressed: touch 1 to B, touch 0 to A, the mouse to C.
  Input::InjectTouch(TouchPhase::Ended, 1, {550.f, 50.f});
  Input::InjectTouch(TouchPhase::Ended, 0, {50.f, 50.f});
  Input::InjectMouseButton(0, false, {50.f, 550.f});
  app->Frame();
  EXPECT_EQ(events,
            (Events{"A:down", "B:down", "C:down", "B:up", "B:click", "A:up", "A:click", "C:up", "C:click"}));
}

TEST_F(EventSystemTest, AFailingHandlerIsLoggedAndTheOthersStillRun) {
  test::LogCapture log;
  Canvas* canvas = MakeCanvas();
  GameObject* button = MakeButton(canvas->transform(), "Button", {0.f, 0.f}, {100.f, 100.f});
  button->AddComponent<Thrower>();
  Tap({50.f, 50.f});
  app->Frame();
  // The complete sequence shows that the exception neither hides the press from the recorder nor
  // spoils the later release and click.
  EXPECT_EQ(events, (Events{"Button:down", "Button:up", "Button:click"}));
  EXPECT_TRUE(log.Contains("handler failed"));
}

}  // namespace
