/*
 * Collects raw input events in a queue and turns them, once per frame, into the touch, mouse and
 * key state that the queries read. The Inject calls only build an event and pass it to QueueEvent.
 * BeginFrame first ages the previous frame's state, then feeds the pending events in order to
 * Apply, which updates the shared State and appends each event it accepts to the frame list.
 * Queued input therefore stays invisible to the queries until the next BeginFrame.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <utility>

namespace platform {

Input::State Input::s;

namespace {
// Trades places with the queue in BeginFrame, so both vectors keep their capacity from frame to
// frame. It must be empty before each swap, because it becomes the new queue.
std::vector<InputEvent>& Scratch() {
  static std::vector<InputEvent> scratch;
  return scratch;
}
bool ValidButton(int button) {
  return button >= 0 && button < Input::kMouseButtons;
}
std::size_t KeyIndex(KeyCode key) {
  return static_cast<std::size_t>(key);
}
// None never counts as a key, so an unmapped key cannot read as held. The upper bound keeps the
// index inside the bitsets, whose test() throws beyond their size.
bool ValidKey(KeyCode key) {
  return key != KeyCode::None && KeyIndex(key) < kKeyCodeCount;
}
}  // namespace

bool Input::GetMouseButton(int button) {
  // The validity check must come first, since shifting by a negative count is undefined. With
  // buttons 0 and 2 held the mask is 5, and 5 >> 2 & 1 gives 1 for button 2.
  return ValidButton(button) && (s.mouseHeld >> button & 1u);
}
bool Input::GetMouseButtonDown(int button) {
  return ValidButton(button) && (s.mouseDown >> button & 1u);
}
bool Input::GetMouseButtonUp(int button) {
  return ValidButton(button) && (s.mouseUp >> button & 1u);
}
bool Input::GetKey(KeyCode key) {
  return ValidKey(key) && s.keysHeld.test(KeyIndex(key));
}
bool Input::GetKeyDown(KeyCode key) {
  return ValidKey(key) && s.keysDown.test(KeyIndex(key));
}
bool Input::GetKeyUp(KeyCode key) {
  return ValidKey(key) && s.keysUp.test(KeyIndex(key));
}

void Input::QueueEvent(const InputEvent& event) {
  // Only the last position of a run of moves matters; merging keeps a fast mouse from flooding the frame.
  const bool move = event.type == InputEvent::Type::TouchMoved || event.type == InputEvent::Type::MouseMoved;
  if (move && !s.queue.empty()) {
    InputEvent& last = s.queue.back();
    // Only the newest queued event can absorb a move, so the order relative to other fingers,
    // presses and releases is kept. No movement is lost: a touch at x = 10 with moves to 20 and
    // then 35 keeps only the 35, and Apply still computes a delta of 25.
    if (last.type == event.type && last.id == event.id) {
      last.position = event.position;
      return;
    }
  }
  s.queue.push_back(event);
}

void Input::InjectTouch(TouchPhase phase, std::int32_t fingerId, glm::vec2 screenPosition) {
  InputEvent e;
  switch (phase) {
    case TouchPhase::Began:
      e.type = InputEvent::Type::TouchBegan;
      break;
    case TouchPhase::Moved:
      e.type = InputEvent::Type::TouchMoved;
      break;
    case TouchPhase::Stationary:
      return;  // nothing happens
    case TouchPhase::Ended:
      e.type = InputEvent::Type::TouchEnded;
      break;
    case TouchPhase::Canceled:
      e.type = InputEvent::Type::TouchCanceled;
      break;
  }
  e.id = fingerId;
  e.position = screenPosition;
  QueueEvent(e);
}

void Input::InjectMouseMove(glm::vec2 screenPosition) {
  InputEvent e;
  e.type = InputEvent::Type::MouseMoved;
  e.position = screenPosition;
  QueueEvent(e);
}

void Input::InjectMouseButton(int button, bool down, glm::vec2 screenPosition) {
  InputEvent e;
  e.type = down ? InputEvent::Type::MouseButtonDown : InputEvent::Type::MouseButtonUp;
  e.id = button;
  e.position = screenPosition;
  QueueEvent(e);
}

void Input::InjectKey(KeyCode key, bool down) {
  InputEvent e;
  e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
  e.key = key;
  QueueEvent(e);
}

void Input::InjectReset() {
  InputEvent e;
  e.type = InputEvent::Type::Reset;
  QueueEvent(e);
}

// Finished touches stay in the list until the next BeginFrame, so one finger id can occur twice
// after a quick lift and new touch. Skipping them finds the live one. The pointer is invalidated
// when a touch is added.
Touch* Input::FindTouch(std::int32_t fingerId) {
  for (Touch& t : s.touches) {
    if (t.fingerId == fingerId && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
  }
  return nullptr;
}

void Input::EndTouch(Touch& touch, InputEvent::Type type, glm::vec2 position) {
  touch.deltaPosition += position - touch.position;
  touch.position = position;
  // Overwrites even Began: a tap that starts and ends within one frame shows only its final phase
  // here, while the frame list holds both events.
  touch.phase = type == InputEvent::Type::TouchEnded ? TouchPhase::Ended : TouchPhase::Canceled;
  InputEvent e;
  e.type = type;
  e.id = touch.fingerId;
  e.position = position;
  s.frame.push_back(e);
  if (touch.fingerId == s.primaryFinger) {
    s.pointerPosition = position;
    // The finished touch already has its final phase, so the search below passes over it. The
    // pointer stays where this finger ended until the new primary finger moves.
    s.primaryFinger = -1;
    // The next finger still down, in the order they began, becomes the primary one.
    for (const Touch& t : s.touches) {
      if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) {
        s.primaryFinger = t.fingerId;
        break;
      }
    }
  }
}

void Input::Apply(const InputEvent& event) {
  using Type = InputEvent::Type;
  switch (event.type) {
    case Type::TouchBegan: {
      // A second begin for a live finger cancels the old touch first, which keeps at most one live
      // touch per id. This must precede the test for a primary finger: if the old touch was the
      // only one, the new touch becomes primary.
      if (Touch* old = FindTouch(event.id)) EndTouch(*old, Type::TouchCanceled, old->position);
      const bool first = s.primaryFinger < 0;
      s.touches.push_back(Touch{event.id, event.position, glm::vec2(0.f), TouchPhase::Began});
      if (first) {
        s.primaryFinger = event.id;
        s.pointerPosition = event.position;
      }
      s.frame.push_back(event);
      break;
    }
    case Type::TouchMoved: {
      Touch* t = FindTouch(event.id);
      if (!t) break;
      t->deltaPosition += event.position - t->position;
      t->position = event.position;
      // A touch that begins and moves in the same frame keeps Began, so code waiting for that
      // phase does not miss it. The movement still shows in deltaPosition.
      if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
      if (event.id == s.primaryFinger) s.pointerPosition = event.position;
      s.frame.push_back(event);
      break;
    }
    case Type::TouchEnded:
    case Type::TouchCanceled:
      if (Touch* t = FindTouch(event.id)) EndTouch(*t, event.type, event.position);
      break;
    case Type::MouseMoved:
      s.mouseSeen = true;
      s.pointerPosition = event.position;
      s.frame.push_back(event);
      break;
    case Type::MouseButtonDown:
    case Type::MouseButtonUp: {
      if (!ValidButton(event.id)) break;
      const auto bit = static_cast<std::uint8_t>(1u << event.id);
      const bool down = event.type == Type::MouseButtonDown;
      if (down == ((s.mouseHeld & bit) != 0)) break;  // a repeat of the current state
      s.mouseSeen = true;
      s.pointerPosition = event.position;
      if (down) {
        s.mouseHeld |= bit;
        // The down and up bits only accumulate during a frame, so a press and release between two
        // frames leaves both set with the held bit clear.
        s.mouseDown |= bit;
      } else {
        s.mouseHeld &= static_cast<std::uint8_t>(~bit);
        s.mouseUp |= bit;
      }
      s.frame.push_back(event);
      break;
    }
    case Type::KeyDown:
    case Type::KeyUp: {
      if (!ValidKey(event.key)) break;
      const std::size_t k = KeyIndex(event.key);
      const bool down = event.type == Type::KeyDown;
      if (down == s.keysHeld.test(k)) break;  // auto-repeat, or a release of a key never pressed
      s.keysHeld.set(k, down);
      (down ? s.keysDown : s.keysUp).set(k);
      s.frame.push_back(event);
      break;
    }
    case Type::Reset: {
      // EndTouch changes touches in place without adding or removing any, so this loop's
      // references stay valid. The primary role passes along until no live touch is left.
      for (Touch& t : s.touches) {
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
          EndTouch(t, Type::TouchCanceled, t.position);
      }
      // Releases go through Apply as ordinary up events, so the up bits and the frame list report
      // them like real ones. The Reset event itself is not put in the frame list.
      for (int b = 0; b < kMouseButtons; ++b) {
        if (s.mouseHeld >> b & 1u) {
          InputEvent up;
          up.type = Type::MouseButtonUp;
          up.id = b;
          up.position = s.pointerPosition;
          Apply(up);
        }
      }
      for (std::size_t k = 0; k < kKeyCodeCount; ++k) {
        if (s.keysHeld.test(k)) {
          InputEvent up;
          up.type = Type::KeyUp;
          up.key = static_cast<KeyCode>(k);
          Apply(up);
        }
      }
      break;
    }
  }
}

void Input::BeginFrame() {
  // Touches that ended in the previous frame leave here, before new events arrive. Removal keeps
  // the order of the rest, which the choice of the next primary finger depends on.
  std::erase_if(s.touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = glm::vec2(0.f);
  }
  s.mouseDown = 0;
  s.mouseUp = 0;
  s.keysDown.reset();
  s.keysUp.reset();
  s.frame.clear();

  std::vector<InputEvent>& pending = Scratch();
  std::swap(pending, s.queue);
  for (const InputEvent& e : pending) Apply(e);
  pending.clear();
}

// Drops held buttons, keys and touches without reporting any release, unlike a queued Reset event,
// which produces cancellations and up events.
void Input::Reset() {
  s.queue.clear();
  s.frame.clear();
  s.touches.clear();
  s.primaryFinger = -1;
  s.pointerPosition = glm::vec2(0.f);
  s.mouseSeen = false;
  s.mouseHeld = s.mouseDown = s.mouseUp = 0;
  s.keysHeld.reset();
  s.keysDown.reset();
  s.keysUp.reset();
}

}  // namespace platform
