#include "platform/core/Application.h"

#include <algorithm>
#include <thread>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Time.h"

namespace platform {

Application* Application::s_instance = nullptr;

namespace {
// The most fixed steps one frame may take; the game delta is already limited, this only guards against a
// tiny fixed delta turning one frame into millions of steps.
constexpr int kMaxFixedStepsPerFrame = 64;
}  // namespace

Application::Application() {
  s_instance = this;
  Log::BindMainThread();
  Time::Reset();
  _scene = std::make_unique<Scene>();
  _scene->MakeActive();
}

Application::~Application() {
  // Objects go first (their OnDestroy hooks may still talk to systems), then the systems.
  _scene->Clear();
  _systems.clear();
  _scene.reset();
  if (s_instance == this) s_instance = nullptr;
}

float Application::NextUnscaledDelta() {
  if (_fixedFrameDelta) return *_fixedFrameDelta;
  const auto now = std::chrono::steady_clock::now();
  float delta = 1.f / 60.f;
  if (_lastFrame) delta = std::chrono::duration<float>(now - *_lastFrame).count();
  _lastFrame = now;
  return delta;
}

void Application::Frame() {
  Scene& scene = *_scene;
  // 1. Platform events: work handed to the main thread, log lines of other threads, then the systems'
  //    frame start (SDL events, input state, UI delivery), so every hook below sees this frame's input.
  MainThread::Drain();
  Log::DeliverPending();
  RunPhase(&EngineSystem::OnFrameStart);

  // 2. Time: the unscaled delta (real clock or fixed), the game delta, the frame count.
  Time::BeginFrame(NextUnscaledDelta());

  // 3. Fixed steps while the game-time accumulator holds one: FixedUpdate hooks, then physics.
  _fixedAccumulator += Time::deltaTime();
  int steps = 0;
  // A step is due when the accumulator holds it up to float rounding: five frames of 0.025 s make 0.125 s,
  // which must give five steps although 0.025f is a hair above 0.025.
  while (_fixedAccumulator >= Time::fixedDeltaTime() * (1.0 - 1e-5) && steps < kMaxFixedStepsPerFrame) {
    _fixedAccumulator -= Time::fixedDeltaTime();
    ++steps;
    scene.RunPendingStarts();
    Time::BeginFixedStep();
    scene.FixedUpdate();
    RunPhase(&EngineSystem::OnFixedStep);
    Time::EndFixedStep();
  }
  if (steps == kMaxFixedStepsPerFrame) _fixedAccumulator = 0.0;

  // 4. Update hooks, then the engine scheduler's routines.
  scene.RunPendingStarts();
  scene.Update();
  scene.StepCoroutines();

  // 5. Animation: timelines set their tracks, then animators pose and run their IK pass.
  RunPhase(&EngineSystem::OnAnimate);
  // 6. Full-body IK on the animated pose.
  RunPhase(&EngineSystem::OnSolveIk);

  // 7. LateUpdate hooks, then camera brains in automatic mode.
  scene.RunPendingStarts();
  scene.LateUpdate();
  RunPhase(&EngineSystem::OnAfterLateUpdate);

  // 8. Render, the end-of-frame hooks (audio, SDK timers, saving), end-of-frame routines and deferred
  //    destruction.
  RunPhase(&EngineSystem::OnRender);
  RunPhase(&EngineSystem::OnEndOfFrame);
  scene.EndOfFrame();
}

void Application::Insert(std::unique_ptr<EngineSystem> system) {
  const SystemOrder order = system->order();
  const auto at = std::upper_bound(_systems.begin(), _systems.end(), order,
                                   [](SystemOrder o, const auto& s) { return o < s->order(); });
  _systems.insert(at, std::move(system));
}

void Application::RunPhase(void (EngineSystem::*hook)()) {
  for (auto& s : _systems) (s.get()->*hook)();
}

bool Application::RunFrame(const RunLimits& limits, std::int64_t& frames, double startTime) {
  if (_quit) return false;
  if (limits.frames && frames >= *limits.frames) return false;
  if (limits.seconds && Time::unscaledTime() - startTime >= *limits.seconds) return false;
  // Component hooks and routines are guarded where they are called; what escapes a frame is a fault of an
  // engine system, and the run ends with it rather than going on in an unknown state.
  try {
    Frame();
  } catch (...) {
    EndWithFailure();
    return false;
  }
  ++frames;
  return true;
}

int Application::Run(const RunLimits& limits) {
  std::int64_t frames = 0;
  const double startTime = Time::unscaledTime();
  auto nextFrame = std::chrono::steady_clock::now();
  while (RunFrame(limits, frames, startTime)) {
    if (_targetFrameRate > 0) {
      nextFrame += std::chrono::nanoseconds(1'000'000'000 / _targetFrameRate);
      const auto now = std::chrono::steady_clock::now();
      if (nextFrame > now) {
        std::this_thread::sleep_until(nextFrame);
      } else {
        nextFrame = now;  // running late: don't try to catch up with a burst of frames
      }
    }
  }
  return _exitStatus;
}

struct Application::BrowserRun {
  RunLimits limits;
  std::int64_t frames = 0;
  double startTime = 0.0;
  std::function<void(int)> finished;
};

#if defined(__EMSCRIPTEN__)
void Application::RunInBrowser(const RunLimits& limits, std::function<void(int status)> finished) {
  _browserRun =
      std::make_unique<BrowserRun>(BrowserRun{limits, 0, Time::unscaledTime(), std::move(finished)});
  // 0 frames per second: at the browser's display refresh. The browser paces the frames, not a sleep.
  emscripten_set_main_loop_arg(
      [](void* self) {
        auto& app = *static_cast<Application*>(self);
        BrowserRun& run = *app._browserRun;
        if (app.RunFrame(run.limits, run.frames, run.startTime)) return;
        emscripten_cancel_main_loop();
        if (run.finished) run.finished(app._exitStatus);
      },
      this, 0, 1);
}
#endif

void Application::EndWithFailure() {
  std::string what = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Exception(e, "a frame");
    what = e.what();
  } catch (...) {
    Log::Exception("unknown exception in a frame", Log::CaptureStackTrace());
  }
  // A failure is reported as one even when a quit was already asked for in this frame.
  _quit = true;
  _exitStatus = 1;
  _exitReason = "the frame failed: " + what;
}

void Application::Quit(int status, std::string reason) {
  if (_quit) return;
  _quit = true;
  _exitStatus = status;
  _exitReason = std::move(reason);
}

void Application::SetPaused(bool paused) {
  if (_paused == paused) return;
  _paused = paused;
  for (auto& s : _systems) s->OnPause(paused);
  _scene->BroadcastApplicationPause(paused);
}

}  // namespace platform
