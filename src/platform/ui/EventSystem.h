#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/input/Input.h"
#include "platform/ui/PointerEventData.h"

namespace platform {

class BaseRaycaster;

// Delivers pointer notifications to the UI: one pointer per touch and one for the mouse's left button.
// For every input event of the frame, in order, it asks every enabled raycaster for hits, sorts them, and
// sends press, release, click, begin-drag, drag and end-drag to the handlers of the top hit:
// - press: the press handler at or above the hit (else the click handler) takes it; the click and drag
//   handlers at or above the hit are remembered;
// - move while pressed: past `pixelDragThreshold` pixels from the press position the drag handler gets
//   begin-drag (the press can then no longer become a click), and every later move a drag;
// - release: the press handler gets release; a click follows when the press is still eligible and the
//   release is over the same click handler; then end-drag. A cancelled touch gets no click.
// Press and release in the same frame therefore make a click within that frame.
class EventSystem {
 public:
  EventSystem();
  ~EventSystem();
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  static EventSystem* current() { return s_current; }

  // Delivers this frame's input events (Input::frameEvents()). Canvases should be laid out first.
  void Process();
  void Process(std::span<const InputEvent> events);

  // Every enabled raycaster's hits for the pointer, sorted, top first.
  void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results);

  // A pointer currently known (pressed, or the mouse once seen), or null.
  const PointerEventData* GetPointer(std::int32_t pointerId) const;
  // True when the pointer's latest hit-test found a UI object (anything but a raycaster at the lowest
  // sorting order).
  bool IsPointerOverGameObject(std::int32_t pointerId = PointerEventData::kMousePointerId) const;

  float pixelDragThreshold = 10.f;

  // Raycasters register themselves while enabled.
  static void RegisterRaycaster(BaseRaycaster* raycaster);
  static void UnregisterRaycaster(BaseRaycaster* raycaster);
  static const std::vector<BaseRaycaster*>& raycasters();

 private:
  PointerEventData* Find(std::int32_t pointerId) const;
  PointerEventData& Acquire(std::int32_t pointerId);
  void ReleasePointer(PointerEventData& pointer);
  void HitTest(PointerEventData& pointer, glm::vec2 position);
  void Press(PointerEventData& pointer);
  void Move(PointerEventData& pointer);
  void Release(PointerEventData& pointer, bool canceled);

  static EventSystem* s_current;
  std::vector<std::unique_ptr<PointerEventData>> _pointers;  // live ones
  std::vector<std::unique_ptr<PointerEventData>> _spare;     // reused, so pointers never allocate
  std::vector<RaycastResult> _results;
};

}  // namespace platform
