/*
 * Translates SDL events into input events and queues them. QueueSdlInputEvent fills one event per
 * call and returns early for whatever has no counterpart, so only complete events reach the queue.
 * Fingers pass through a slot table that lives between calls: a finger down claims a slot, motion
 * looks it up, and a finger up or focus loss frees it.
 */
#include "platform/input/SdlInput.h"

#include <array>

#include <SDL.h>

#include "platform/input/Input.h"
#include "platform/window/Window.h"

namespace platform {

namespace {

// SDL finger ids are large and arbitrary; the game sees small ones, the lowest free at each touch.
std::array<SDL_FingerID, 16> g_fingers{};
// An entry of g_fingers means something only while its flag here is set. Released slots keep their
// old id, so a lookup must test the flag as well.
std::array<bool, 16> g_fingerUsed{};

// Looks for the finger's existing slot before claiming a free one, so a repeated down keeps its
// number. With slots 0 and 1 in use, lifting the first finger makes the next new one 0 again.
// Returns -1 for an unknown finger when create is false, and when all 16 slots are taken.
int FingerSlot(SDL_FingerID finger, bool create) {
  for (std::size_t i = 0; i < g_fingers.size(); ++i) {
    if (g_fingerUsed[i] && g_fingers[i] == finger) return static_cast<int>(i);
  }
  if (!create) return -1;
  for (std::size_t i = 0; i < g_fingers.size(); ++i) {
    if (!g_fingerUsed[i]) {
      g_fingerUsed[i] = true;
      g_fingers[i] = finger;
      return static_cast<int>(i);
    }
  }
  return -1;  // more fingers than anyone has
}

KeyCode ToKeyCode(SDL_Keycode key) {
  // The three ranges are mapped by offset, so KeyCode must keep its letters, digits and function
  // keys consecutive and in SDL's order: SDLK_c is 2 past SDLK_a and becomes KeyCode::A + 2.
  if (key >= SDLK_a && key <= SDLK_z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
  switch (key) {
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyCode::Return;
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    case SDLK_RSHIFT:
      return KeyCode::RightShift;
    case SDLK_LCTRL:
      return KeyCode::LeftControl;
    case SDLK_RCTRL:
      return KeyCode::RightControl;
    case SDLK_LALT:
      return KeyCode::LeftAlt;
    case SDLK_RALT:
      return KeyCode::RightAlt;
    default:
      return KeyCode::None;
  }
}

// SDL counts left, middle, right, whereas the game's order is left, right, middle. Other buttons
// give -1 and are dropped by the caller.
int ToButton(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

void QueueSdlInputEvent(const SDL_Event& event) {
  const Window* window = Window::current();
  InputEvent e;
  switch (event.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (!window) return;
      // Only a finger down may claim a slot. Motion or lifting of a finger that has none, for
      // example after a focus loss, yields -1 and is ignored.
      const int slot = FingerSlot(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
      if (slot < 0) return;
      e.type = event.type == SDL_FINGERDOWN ? InputEvent::Type::TouchBegan
               : event.type == SDL_FINGERUP ? InputEvent::Type::TouchEnded
                                            : InputEvent::Type::TouchMoved;
      e.id = slot;
      e.position = window->NormalizedToContent(glm::vec2(event.tfinger.x, event.tfinger.y));
      // The slot is free at once, so a new finger can reuse the id within the same frame. Input
      // copes because its lookup skips touches that have ended.
      if (event.type == SDL_FINGERUP) g_fingerUsed[static_cast<std::size_t>(slot)] = false;
      break;
    }
    case SDL_MOUSEMOTION:
      if (!window || event.motion.which == SDL_TOUCH_MOUSEID) return;
      e.type = InputEvent::Type::MouseMoved;
      e.position = window->WindowToContent(glm::vec2(event.motion.x, event.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (!window || event.button.which == SDL_TOUCH_MOUSEID) return;
      e.type = event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::MouseButtonDown
                                                 : InputEvent::Type::MouseButtonUp;
      e.id = ToButton(event.button.button);
      if (e.id < 0) return;
      e.position = window->WindowToContent(glm::vec2(event.button.x, event.button.y));
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (event.key.repeat) return;
      e.type = event.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
      e.key = ToKeyCode(event.key.keysym.sym);
      if (e.key == KeyCode::None) return;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return;
      e.type = InputEvent::Type::Reset;
      // Matches the Reset event, which cancels all touches on the input side. A finger still
      // resting on the screen stays ignored until it is lifted and put down again.
      g_fingerUsed.fill(false);
      break;
    default:
      return;
  }
  Input::QueueEvent(e);
}

}  // namespace platform
