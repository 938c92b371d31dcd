/*
 * Turns a frame's input events into calls on UI components. Process refreshes the canvases, then
 * takes the events in order: HitTest moves the pointer and finds what lies under it, and Press,
 * Move or Release acts on that result, so the hit-test has to come first. Press stores the chosen
 * handlers in the pointer record, and Move and Release call those stored objects, not whatever is
 * under the pointer later. Touch records last until the touch ends or is canceled and are then
 * kept for reuse; the mouse record stays once made.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <climits>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/BaseRaycaster.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventHandlers.h"

namespace platform {

EventSystem* EventSystem::s_current = nullptr;

namespace {

std::vector<BaseRaycaster*>& Raycasters() {
  static std::vector<BaseRaycaster*> list;
  return list;
}

// Two clicks of one handler within this many real seconds count as a double click.
constexpr double kDoubleClickTime = 0.3;
// Hits from raycasters at this sorting order or below only take what nothing else takes.
constexpr std::int32_t kBackgroundSortingOrder = -32767;

// The first field that differs decides. With two canvases at sorting order 0, registered at places
// 1 and 4, a hit on the second wins even at depth 2 against 9, since depth is not reached.
bool HitBefore(const RaycastResult& a, const RaycastResult& b) {
  if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
  if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
  // Between raycasters at the same order, the one registered later (drawn later, so on top) wins; depth
  // compares only within one raycaster.
  if (a.moduleOrder != b.moduleOrder) return a.moduleOrder > b.moduleOrder;
  if (a.depth != b.depth) return a.depth > b.depth;
  if (a.distance != b.distance) return a.distance < b.distance;
  return a.index < b.index;
}

}  // namespace

void events::LogHandlerException(const char* handler, const GameObject& object) {
  std::string where = std::string(handler) + " on \"" + object.name() + "\"";
  try {
    // Rethrows the exception being handled to learn its type, so this must be called from inside a
    // catch block; with no exception being handled, the throw ends the program.
    throw;
  } catch (const std::exception& e) {
    Log::Exception(e, where);
  } catch (...) {
    Log::Exception("unknown exception in " + where, Log::CaptureStackTrace());
  }
}

EventSystem::EventSystem() {
  s_current = this;
}

EventSystem::~EventSystem() {
  // A newer EventSystem may have taken over already; destroying the older one must not clear it.
  if (s_current == this) s_current = nullptr;
}

void EventSystem::RegisterRaycaster(BaseRaycaster* raycaster) {
  auto& list = Raycasters();
  if (std::find(list.begin(), list.end(), raycaster) == list.end()) list.push_back(raycaster);
}
void EventSystem::UnregisterRaycaster(BaseRaycaster* raycaster) {
  std::erase(Raycasters(), raycaster);
}
const std::vector<BaseRaycaster*>& EventSystem::raycasters() {
  return Raycasters();
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
  results.clear();
  // By index: a raycaster may disable itself or others while it is asked.
  const auto& list = Raycasters();
  for (std::size_t i = 0; i < list.size(); ++i) {
    BaseRaycaster* raycaster = list[i];
    if (!raycaster->isActiveAndEnabled()) continue;
    const std::size_t first = results.size();
    try {
      raycaster->Raycast(eventData, results);
    } catch (...) {
      events::LogHandlerException("Raycast", *raycaster->gameObject());
    }
    // Stamped after the call, so hits added before an exception get their order too. The place in
    // the registration list is what HitBefore compares.
    for (std::size_t r = first; r < results.size(); ++r)
      results[r].moduleOrder = static_cast<std::int32_t>(i);
  }
  std::sort(results.begin(), results.end(), HitBefore);
}

PointerEventData* EventSystem::Find(std::int32_t pointerId) const {
  for (const auto& p : _pointers) {
    if (p->pointerId == pointerId) return p.get();
  }
  return nullptr;
}

const PointerEventData* EventSystem::GetPointer(std::int32_t pointerId) const {
  return Find(pointerId);
}

bool EventSystem::IsPointerOverGameObject(std::int32_t pointerId) const {
  const PointerEventData* p = Find(pointerId);
  // An order of -32767 does not count as UI, -32766 does. The answer comes from the last hit-test,
  // which a hovering mouse does not renew.
  return p && p->pointerCurrentRaycast.isValid() &&
         p->pointerCurrentRaycast.sortingOrder > kBackgroundSortingOrder;
}

// The reference stays valid while other pointers come and go, since the vector holds unique_ptrs
// and only those move. A reused record is reset first, so nothing of an earlier touch carries
// over.
PointerEventData& EventSystem::Acquire(std::int32_t pointerId) {
  if (PointerEventData* p = Find(pointerId)) return *p;
  std::unique_ptr<PointerEventData> p;
  if (_spare.empty()) {
    p = std::make_unique<PointerEventData>();
  } else {
    p = std::move(_spare.back());
    _spare.pop_back();
    *p = PointerEventData{};
  }
  p->pointerId = pointerId;
  _pointers.push_back(std::move(p));
  return *_pointers.back();
}

void EventSystem::ReleasePointer(PointerEventData& pointer) {
  for (auto it = _pointers.begin(); it != _pointers.end(); ++it) {
    if (it->get() == &pointer) {
      _spare.push_back(std::move(*it));
      _pointers.erase(it);
      return;
    }
  }
}

void EventSystem::HitTest(PointerEventData& pointer, glm::vec2 position) {
  pointer.delta = position - pointer.position;
  pointer.position = position;
  RaycastAll(pointer, _results);
  if (_results.empty()) {
    pointer.pointerCurrentRaycast.Clear();
  } else {
    pointer.pointerCurrentRaycast = _results.front();
  }
}

void EventSystem::Press(PointerEventData& p) {
  p.pressed = true;
  p.eligibleForClick = true;
  p.dragging = false;
  // Set before the handlers run, so one of them can clear it and let the next move start a drag at
  // any distance.
  p.useDragThreshold = true;
  p.delta = glm::vec2(0.f);
  p.pressPosition = p.position;
  p.pointerPressRaycast = p.pointerCurrentRaycast;
  GameObject* hit = p.pointerCurrentRaycast.gameObject.get();

  GameObject* press =
      events::ExecuteHierarchy<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
  GameObject* click = events::GetEventHandler<IPointerClickHandler>(hit);
  // Without a press handler the click handler stands in, so a repeated press on it can still raise
  // the click count.
  if (!press) press = click;

  const double now = Time::realtimeSinceStartup();
  // Timed from press to press on the same object: mouse presses at 10.0, 10.2 and 10.6 seconds
  // count 1, 2 and 1, as the last gap of 0.4 is too long.
  if (press && press == p.lastPress.get() && now - p.clickTime < kDoubleClickTime) {
    ++p.clickCount;
  } else {
    p.clickCount = 1;
  }
  p.clickTime = now;

  p.pointerPress = press;
  p.rawPointerPress = hit;
  p.pointerClick = click;
  // Looked up separately, so the drag may belong to an ancestor of the pressed object, as with a
  // button inside a scrolling list.
  p.pointerDrag = events::GetEventHandler<IDragHandler>(hit);
  if (p.pointerDrag) {
    events::Execute<IInitializePotentialDragHandler>(
        p.pointerDrag.get(), [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
  }
}

void EventSystem::Move(PointerEventData& p) {
  if (!p.pressed || !p.pointerDrag) return;
  if (!p.dragging) {
    // A press at (100, 100) moved to (106, 108) has gone exactly 10 pixels, which meets the
    // default threshold. That same move sends begin-drag and then the first drag.
    const bool past = !p.useDragThreshold || glm::length(p.position - p.pressPosition) >= pixelDragThreshold;
    if (!past) return;
    p.dragging = true;
    p.eligibleForClick = false;
    events::Execute<IBeginDragHandler>(p.pointerDrag.get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
  }
  events::Execute<IDragHandler>(p.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(p); });
}

void EventSystem::Release(PointerEventData& p, bool canceled) {
  if (!p.pressed) return;
  events::Execute<IPointerUpHandler>(p.pointerPress.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
  // Looked up after the release handler ran: if that handler deactivated the click target, the
  // lookup passes over it and no click follows.
  GameObject* over = events::GetEventHandler<IPointerClickHandler>(p.pointerCurrentRaycast.gameObject.get());
  if (!canceled && p.eligibleForClick && p.pointerClick && over == p.pointerClick.get()) {
    events::Execute<IPointerClickHandler>(p.pointerClick.get(),
                                          [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
  }
  if (p.dragging && p.pointerDrag) {
    events::Execute<IEndDragHandler>(p.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(p); });
  }
  p.lastPress = p.pointerPress;
  p.pressed = false;
  p.eligibleForClick = false;
  p.dragging = false;
  p.pointerPress = nullptr;
  p.rawPointerPress = nullptr;
  p.pointerClick = nullptr;
  p.pointerDrag = nullptr;
}

void EventSystem::Process() {
  Process(Input::frameEvents());
}

void EventSystem::Process(std::span<const InputEvent> events) {
  using Type = InputEvent::Type;
  // Hit-tests need this frame's layout and graphics lists.
  Canvas::RebuildAll();
  for (const InputEvent& e : events) {
    switch (e.type) {
      case Type::TouchBegan: {
        PointerEventData& p = Acquire(e.id);
        p.position = e.position;
        HitTest(p, e.position);
        Press(p);
        break;
      }
      case Type::TouchMoved:
      case Type::MouseMoved: {
        const std::int32_t id = e.type == Type::MouseMoved ? PointerEventData::kMousePointerId : e.id;
        PointerEventData* p = Find(id);
        // Only the mouse may first appear by moving; a move for an unknown touch is dropped.
        if (!p && e.type == Type::MouseMoved) p = &Acquire(id);
        if (!p) break;
        if (!p->pressed) {
          // A hovering mouse is only followed, not hit-tested.
          p->delta = e.position - p->position;
          p->position = e.position;
          break;
        }
        HitTest(*p, e.position);
        Move(*p);
        break;
      }
      case Type::TouchEnded:
      case Type::TouchCanceled: {
        PointerEventData* p = Find(e.id);
        if (!p) break;
        HitTest(*p, e.position);
        Release(*p, e.type == Type::TouchCanceled);
        ReleasePointer(*p);
        break;
      }
      case Type::MouseButtonDown:
      case Type::MouseButtonUp: {
        if (e.id != 0) break;  // the UI answers the left button only
        PointerEventData& p = Acquire(PointerEventData::kMousePointerId);
        // Hovering leaves the stored hit untouched, so without this a press would act on the
        // target of an older hit-test.
        HitTest(p, e.position);
        if (e.type == Type::MouseButtonDown) {
          Press(p);
        } else {
          Release(p, false);
        }
        break;
      }
      case Type::KeyDown:
      case Type::KeyUp:
      case Type::Reset:
        break;  // the input state already turned a reset into cancels and releases
    }
  }
}

}  // namespace platform
