#pragma once

#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "platform/input/KeyCode.h"

namespace platform {

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen as seen in this frame. Positions are screen pixels, origin bottom left.
struct Touch {
  std::int32_t fingerId = 0;
  glm::vec2 position{0.f};
  glm::vec2 deltaPosition{0.f};  // movement during this frame
  TouchPhase phase = TouchPhase::Began;
};

// A raw happening of the platform, in the order it happened. Real events (from the window) and injected
// ones (tests, the autoplay bot) are queued alike and become this frame's state at the frame start.
struct InputEvent {
  enum class Type : std::uint8_t {
    TouchBegan,
    TouchMoved,
    TouchEnded,
    TouchCanceled,
    MouseMoved,
    MouseButtonDown,
    MouseButtonUp,
    KeyDown,
    KeyUp,
    Reset,  // focus lost: every touch is cancelled, every button and key released
  };
  Type type = Type::MouseMoved;
  std::int32_t id = 0;  // finger id for touches, button (0 left, 1 right, 2 middle) for the mouse
  glm::vec2 position{0.f};
  KeyCode key = KeyCode::None;

  bool IsTouch() const { return type <= Type::TouchCanceled; }
  bool IsMouse() const { return type >= Type::MouseMoved && type <= Type::MouseButtonUp; }
};

// Per-frame touches, mouse and keys. Main thread only.
//
// Every source of input goes through QueueEvent: the window's event translation, and the injection calls
// below, which tests and the autoplay bot use. BeginFrame (run by the input system at the start of each
// frame, before the UI event system) turns the queue into this frame's state and into the ordered list of
// events that the UI event system delivers, so an injected touch takes exactly the path of a real one.
class Input {
 public:
  static constexpr int kMouseButtons = 3;

  // Touches present in this frame, in the order they began; ended ones are still listed in the frame of their
  // end (phase Ended or Canceled) and gone in the next.
  static std::int32_t touchCount() { return static_cast<std::int32_t>(s.touches.size()); }
  static const Touch& GetTouch(std::int32_t index) { return s.touches.at(static_cast<std::size_t>(index)); }
  static std::span<const Touch> touches() { return s.touches; }

  // The pointer position in screen pixels, z = 0: the mouse, or on a touch screen the primary touch (the
  // earliest-began touch still down), whichever moved last.
  static glm::vec3 mousePosition() { return glm::vec3(s.pointerPosition, 0.f); }
  static bool mousePresent() { return s.mouseSeen; }
  static bool GetMouseButton(int button);      // held at the end of the frame's events
  static bool GetMouseButtonDown(int button);  // pressed during this frame
  static bool GetMouseButtonUp(int button);    // released during this frame

  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKeyDown() { return s.keysDown.any() || s.mouseDown != 0; }

  // The events that made this frame's state, in order (valid until the next BeginFrame). Touch events for
  // unknown fingers and duplicate begins have already been repaired or dropped.
  static std::span<const InputEvent> frameEvents() { return s.frame; }

  // Sources.
  static void QueueEvent(const InputEvent& event);
  static void InjectTouch(TouchPhase phase, std::int32_t fingerId, glm::vec2 screenPosition);
  static void InjectMouseMove(glm::vec2 screenPosition);
  static void InjectMouseButton(int button, bool down, glm::vec2 screenPosition);
  static void InjectKey(KeyCode key, bool down);
  static void InjectReset();

  // Engine side: called once per frame by the input system.
  static void BeginFrame();
  // Back to a program without input (tests).
  static void Reset();

 private:
  struct State {
    std::vector<InputEvent> queue;
    std::vector<InputEvent> frame;
    std::vector<Touch> touches;
    std::int32_t primaryFinger = -1;
    glm::vec2 pointerPosition{0.f};
    bool mouseSeen = false;
    std::uint8_t mouseHeld = 0;
    std::uint8_t mouseDown = 0;
    std::uint8_t mouseUp = 0;
    std::bitset<kKeyCodeCount> keysHeld;
    std::bitset<kKeyCodeCount> keysDown;
    std::bitset<kKeyCodeCount> keysUp;
  };
  static Touch* FindTouch(std::int32_t fingerId);
  static void Apply(const InputEvent& event);
  static void EndTouch(Touch& touch, InputEvent::Type type, glm::vec2 position);
  static State s;
};

}  // namespace platform
