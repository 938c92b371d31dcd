#pragma once

#include "platform/core/Application.h"

namespace platform {

// Turns the queued input events into this frame's input state, at the frame start. It listens to the
// window's events (queued as the window system pumps them, before this system's frame start) and is added
// before the UI system, which delivers the result.
class InputSystem final : public EngineSystem {
 public:
  InputSystem();
  ~InputSystem() override;
  SystemOrder order() const override { return SystemOrder::Input; }
  void OnFrameStart() override;
  void OnPause(bool paused) override;

 private:
  int _listener = 0;
};

}  // namespace platform
