#include "platform/core/Application.h"

#include <thread>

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
  MainThread::Drain();
  Log::DeliverPending();
  for (auto& s : _systems) s->OnFrameStart();

  Time::BeginFrame(NextUnscaledDelta());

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
    for (auto& s : _systems) s->OnFixedStep();
    Time::EndFixedStep();
  }
  if (steps == kMaxFixedStepsPerFrame) _fixedAccumulator = 0.0;

  scene.RunPendingStarts();
  scene.Update();
  scene.StepCoroutines();

  for (auto& s : _systems) s->OnAnimate();
  for (auto& s : _systems) s->OnSolveIk();

  scene.RunPendingStarts();
  scene.LateUpdate();
  for (auto& s : _systems) s->OnAfterLateUpdate();

  for (auto& s : _systems) s->OnRender();
  for (auto& s : _systems) s->OnEndOfFrame();
  scene.EndOfFrame();
}

int Application::Run(const RunLimits& limits) {
  std::int64_t frames = 0;
  const double startTime = Time::unscaledTime();
  auto nextFrame = std::chrono::steady_clock::now();
  while (!_quit) {
    if (limits.frames && frames >= *limits.frames) break;
    if (limits.seconds && Time::unscaledTime() - startTime >= *limits.seconds) break;
    Frame();
    ++frames;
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
