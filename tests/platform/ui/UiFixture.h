/*
 * Shared ground for UI tests: an application with input and UI systems on a known screen, helpers
 * that build canvases and rectangles, and a component that logs pointer events. A test builds its
 * objects, injects touches, runs frames and compares the event strings in order. Buttons made here
 * write to one log owned by the fixture, so the order of events across objects is kept too.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "support/SceneFixture.h"

namespace test {

// Writes down every pointer notification it gets, as "name:event".
class Recorder final : public platform::Component,
                       public platform::IPointerDownHandler,
                       public platform::IPointerUpHandler,
                       public platform::IPointerClickHandler,
                       public platform::IBeginDragHandler,
                       public platform::IDragHandler,
                       public platform::IEndDragHandler {
 public:
  void OnPointerDown(platform::PointerEventData&) override { Note("down"); }
  void OnPointerUp(platform::PointerEventData&) override { Note("up"); }
  void OnPointerClick(platform::PointerEventData&) override { Note("click"); }
  void OnBeginDrag(platform::PointerEventData&) override { Note("begin"); }
  void OnDrag(platform::PointerEventData&) override { Note("drag"); }
  void OnEndDrag(platform::PointerEventData&) override { Note("end"); }

  // Not owned, and dereferenced without a check, so it must be set before the first notification
  // arrives.
  std::vector<std::string>* log = nullptr;

 private:
  void Note(const char* what) { log->push_back(gameObject()->name() + ":" + what); }
};

// A headless application with the input and UI systems on a 1080 x 1920 screen, where the canvas's default
// reference resolution makes one canvas unit one pixel.
class UiTest : public SceneTest {
 protected:
  void SetUp() override {
    // The base comes first because the systems below are added to the application it provides.
    SceneTest::SetUp();
    platform::Screen::SetDevice(1080, 1920, 400.f);
    platform::RegisterUiTypes();
    app->AddSystem<platform::InputSystem>();
    ui = &app->AddSystem<platform::UiSystem>();
  }
  void TearDown() override {
    SceneTest::TearDown();
    // The screen state is static and would otherwise carry over into the next test.
    platform::Screen::Reset();
  }

  platform::Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
    auto* go = platform::GameObject::Create(name);
    auto* canvas = go->AddComponent<platform::Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    return canvas;
  }
  // A rectangle with its bottom-left corner at `min` (pixels from the screen's bottom left) and `size`.
  static platform::GameObject* MakeRect(platform::Transform* parent, const std::string& name, glm::vec2 min,
                                        glm::vec2 size) {
    auto* go = platform::GameObject::Create(name, parent);
    auto* rt = go->AddComponent<platform::RectTransform>();
    // With both anchors and the pivot at zero, sizeDelta is the plain size and the anchored
    // position is the bottom-left corner. Under another rectangle, `min` therefore counts from
    // that parent's corner rather than the screen's, and both values are multiplied by the
    // canvas's scale.
    rt->SetAnchorMin(glm::vec2(0.f));
    rt->SetAnchorMax(glm::vec2(0.f));
    rt->SetPivot(glm::vec2(0.f));
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(min);
    return go;
  }
  platform::GameObject* MakeButton(platform::Transform* parent, const std::string& name, glm::vec2 min,
                                   glm::vec2 size) {
    auto* go = MakeRect(parent, name, min, size);
    go->AddComponent<platform::Image>();
    // The log is attached at once, before a frame can deliver an event. It points into this
    // fixture, which is why this helper is not static like MakeRect.
    go->AddComponent<Recorder>()->log = &events;
    return go;
  }

  // Both phases go in back to back at the same point, and no frame is run here; that is left to
  // the caller.
  static void Tap(glm::vec2 at, int finger = 0) {
    platform::Input::InjectTouch(platform::TouchPhase::Began, finger, at);
    platform::Input::InjectTouch(platform::TouchPhase::Ended, finger, at);
  }

  platform::UiSystem* ui = nullptr;
  std::vector<std::string> events;
};

}  // namespace test
