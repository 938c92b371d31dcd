#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Scene.h"

namespace platform {

// An engine service that takes part in the frame (window and input, physics, animation, IK, cameras,
// rendering). Systems run in the order they were added, inside the phase their hook names.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void OnFrameStart() {}       // platform events; input and UI delivery
  virtual void OnFixedStep() {}        // after the FixedUpdate hooks: physics step, then contacts
  virtual void OnAnimate() {}          // timelines, animators and their IK pass
  virtual void OnSolveIk() {}          // full-body IK on the animated pose
  virtual void OnAfterLateUpdate() {}  // camera brains in automatic mode
  virtual void OnRender() {}
  virtual void OnEndOfFrame() {}  // after end-of-frame routines, before deferred destruction
  virtual void OnPause(bool /*paused*/) {}
};

// The frame loop, identical for windowed and headless runs:
// events, time, fixed steps (FixedUpdate, physics), Update and routines, animation, IK, LateUpdate and
// cameras, render, end of frame (WaitForEndOfFrame routines, destruction).
class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application* instance() { return s_instance; }

  Scene& scene() { return *_scene; }

  template <class T, class... Args>
  T& AddSystem(Args&&... args) {
    auto system = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *system;
    _systems.push_back(std::move(system));
    return ref;
  }
  template <class T>
  T* GetSystem() const {
    for (const auto& s : _systems) {
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    }
    return nullptr;
  }

  // A fixed unscaled frame delta (repeatable runs and tests); empty to follow the real clock.
  void SetFixedFrameDelta(std::optional<float> seconds) { _fixedFrameDelta = seconds; }

  // Paces Run() to this many frames per real second (0: as fast as possible). Headless runs on the real
  // clock use it so they neither spin the CPU nor run faster than a player would see.
  void SetTargetFrameRate(int framesPerSecond) { _targetFrameRate = framesPerSecond; }

  // Runs one frame.
  void Frame();

  struct RunLimits {
    std::optional<std::int64_t> frames;
    std::optional<double> seconds;  // unscaled seconds of game clock
  };
  // Runs frames until Quit or a limit; returns the exit status.
  int Run(const RunLimits& limits);

  void Quit(int status, std::string reason = {});
  bool quitRequested() const { return _quit; }
  int exitStatus() const { return _exitStatus; }
  const std::string& exitReason() const { return _exitReason; }

  void SetPaused(bool paused);
  bool paused() const { return _paused; }

 private:
  float NextUnscaledDelta();

  static Application* s_instance;
  std::unique_ptr<Scene> _scene;
  std::vector<std::unique_ptr<EngineSystem>> _systems;
  std::optional<float> _fixedFrameDelta;
  std::optional<std::chrono::steady_clock::time_point> _lastFrame;
  double _fixedAccumulator = 0.0;
  int _targetFrameRate = 0;
  bool _quit = false;
  bool _paused = false;
  int _exitStatus = 0;
  std::string _exitReason;
};

}  // namespace platform
