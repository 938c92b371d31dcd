#include "platform/input/InputSystem.h"

#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/window/Window.h"

namespace platform {

InputSystem::InputSystem() {
  Input::Reset();
  _listener = WindowEvents::AddListener([](const SDL_Event& event) { QueueSdlInputEvent(event); });
}
InputSystem::~InputSystem() {
  WindowEvents::RemoveListener(_listener);
  Input::Reset();
}

void InputSystem::OnFrameStart() {
  Input::BeginFrame();
}

// A paused application loses its fingers and keys, as a phone does when the app goes to the background.
void InputSystem::OnPause(bool paused) {
  if (paused) Input::InjectReset();
}

}  // namespace platform
