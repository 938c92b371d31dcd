#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Scene.h"

namespace platform {

// Where a system stands inside each phase of the frame it takes part in. Systems run in this order whatever
// order they were added in; only systems of the same order (the program's own) keep the order of adding.
enum class SystemOrder : std::uint8_t {
  Window,      // the SDL event pump: window events, touches, mouse and keys
  Input,       // this frame's input state, from those events
  Ui,          // UI press, release, click and drag, on that input state
  Physics,     // the physics step, then trigger and collision callbacks
  Timeline,    // timelines advance and set their tracks...
  Animator,    // ...before animators pose from them and run their IK pass
  FullBodyIk,  // full-body solvers on the animated pose
  CameraRig,   // camera brains, after LateUpdate has moved what they follow
  Render,
  Audio,
  Sdk,      // the desktop SDKs' timers and callbacks
  Program,  // the program's own systems (scripted input, saving, progress, run limits)
};

// An engine service that takes part in the frame through the hooks below, one hook a phase, at the place
// its order() names. Application::Frame lists the phases in the order they run.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual SystemOrder order() const { return SystemOrder::Program; }

  virtual void OnFrameStart() {}  // platform events: window, input, UI delivery
  virtual void OnFixedStep() {}   // after the FixedUpdate hooks of a fixed step: physics, then contacts
  virtual void OnAnimate() {}     // after Update and routines: timelines, then animators with their IK pass
  virtual void OnSolveIk() {}     // full-body IK on the animated pose
  virtual void OnAfterLateUpdate() {}  // camera brains in automatic mode
  virtual void OnRender() {}
  virtual void OnEndOfFrame() {}  // after rendering, before end-of-frame routines and deferred destruction
  virtual void OnPause(bool /*paused*/) {}
};

// The frame loop, identical for windowed and headless runs; Frame() names its steps in order.
class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application* instance() { return s_instance; }

  Scene& scene() { return *_scene; }

  // Adds a system at the place its order() names.
  template <class T, class... Args>
  T& AddSystem(Args&&... args) {
    auto system = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *system;
    Insert(std::move(system));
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
  // Runs frames until Quit or a limit; returns the exit status. An exception that escapes a frame (from an
  // engine system: component hooks and routines are guarded) is logged and ends the run with status 1.
  int Run(const RunLimits& limits);
  // The browser build's way of Run (defined there only): the page calls one frame per display refresh, and
  // this call does not return (the caller's stack is left behind, so what the run uses must live elsewhere).
  // When the run ends, `finished` is called with the exit status.
  void RunInBrowser(const RunLimits& limits, std::function<void(int status)> finished);

  void Quit(int status, std::string reason = {});
  bool quitRequested() const { return _quit; }
  int exitStatus() const { return _exitStatus; }
  const std::string& exitReason() const { return _exitReason; }

  void SetPaused(bool paused);
  bool paused() const { return _paused; }

 private:
  float NextUnscaledDelta();
  void Insert(std::unique_ptr<EngineSystem> system);
  // Logs the exception in flight and ends the run with status 1 and its message.
  void EndWithFailure();
  // One frame of Run, unless the run is over: false once Quit was asked for, a limit is reached or the
  // frame failed.
  bool RunFrame(const RunLimits& limits, std::int64_t& frames, double startTime);
  // Calls one phase's hook of every system, in system order.
  void RunPhase(void (EngineSystem::*hook)());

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
  struct BrowserRun;
  std::unique_ptr<BrowserRun> _browserRun;
};

}  // namespace platform
