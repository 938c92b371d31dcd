#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Object.h"

namespace platform {

class BaseRaycaster;

// One hit of a raycaster for a pointer.
struct RaycastResult {
  Ref<GameObject> gameObject;
  BaseRaycaster* module = nullptr;  // the raycaster that reported it; valid during the hit-test's frame
  float distance = 0.f;
  float index = 0.f;  // position in the result list when it was added
  std::int32_t depth = 0;
  std::int32_t sortingLayer = 0;
  std::int32_t sortingOrder = 0;
  glm::vec3 worldPosition{0.f};
  glm::vec3 worldNormal{0.f};
  glm::vec2 screenPosition{0.f};
  std::int32_t displayIndex = 0;
  // Set by the event system: the raycaster's place in the drawing order (later ones are on top).
  std::int32_t moduleOrder = 0;

  bool isValid() const { return module != nullptr && gameObject; }
  void Clear() { *this = RaycastResult{}; }
};

// The state of one pointer (a finger, or the mouse's left button) as the event system delivers it.
// Positions are screen pixels, origin bottom left.
class PointerEventData {
 public:
  static constexpr std::int32_t kMousePointerId = -1;

  std::int32_t pointerId = kMousePointerId;
  glm::vec2 position{0.f};
  glm::vec2 delta{0.f};  // movement since the previous event of this pointer
  glm::vec2 pressPosition{0.f};

  RaycastResult pointerCurrentRaycast;  // the top hit at the latest hit-test
  RaycastResult pointerPressRaycast;    // the top hit at the press

  Ref<GameObject> pointerPress;     // the object whose press handler took the press
  Ref<GameObject> rawPointerPress;  // the object hit at the press, handler or not
  Ref<GameObject> pointerClick;     // the click handler under the press; a release over it is a click
  Ref<GameObject> pointerDrag;      // the drag handler under the press
  Ref<GameObject> lastPress;

  // A press is in progress and can still become a click: set at the press (after its hit-test), cleared
  // when a drag begins and at the release (after its click).
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;
  bool pressed = false;  // a press of this pointer is in progress
  std::int32_t clickCount = 0;
  double clickTime = 0.0;  // real seconds of the last press

  bool IsPointerMoving() const { return delta.x != 0.f || delta.y != 0.f; }
};

}  // namespace platform
