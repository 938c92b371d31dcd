/*
 * Advances one static clock state by adding up deltas, with the frame totals and the fixed-step
 * total kept apart.
 */
#include "platform/core/Time.h"

#include <algorithm>
#include <chrono>

namespace platform {

Time::State Time::s{};

namespace {
const auto kStart = std::chrono::steady_clock::now();
}

void Time::SetFixedDeltaTime(float seconds) {
  // A zero or negative step would make the fixed-step loop spin for ever.
  s.fixedDeltaTime = std::max(seconds, 1e-7f);
}

double Time::realtimeSinceStartup() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - kStart).count();
}

void Time::BeginFrame(float unscaledDelta) {
  s.unscaledDeltaTime = std::max(unscaledDelta, 0.f);
  // Scaled first, then limited: with the default limit and timeScale 1, a 0.5 s frame adds 0.5 to
  // unscaledTime but only 1/3 to time.
  s.deltaTime = std::min(s.unscaledDeltaTime * s.timeScale, s.maximumDeltaTime);
  s.unscaledTime += s.unscaledDeltaTime;
  s.time += s.deltaTime;
  ++s.frameCount;
}

void Time::BeginFixedStep() {
  s.inFixedStep = true;
}

void Time::EndFixedStep() {
  s.inFixedStep = false;
  s.fixedTime += s.fixedDeltaTime;
}

void Time::Reset() {
  s = State{};
}

}  // namespace platform
