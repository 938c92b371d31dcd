#pragma once

#include <cstdint>

namespace platform {

// The engine clock. The Application advances it once per frame; everything reads it.
// Game time runs at `timeScale` and is limited by `maximumDeltaTime`; unscaled time is the real (or fixed)
// frame delta. Inside a fixed step `deltaTime()` answers the fixed delta, as physics code expects.
class Time {
 public:
  static float timeScale() { return s.timeScale; }
  static void SetTimeScale(float scale) { s.timeScale = scale < 0.f ? 0.f : scale; }

  static float deltaTime() { return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime; }
  static float unscaledDeltaTime() { return s.unscaledDeltaTime; }
  static float fixedDeltaTime() { return s.fixedDeltaTime; }
  static void SetFixedDeltaTime(float seconds);
  static float maximumDeltaTime() { return s.maximumDeltaTime; }
  static void SetMaximumDeltaTime(float seconds) { s.maximumDeltaTime = seconds; }

  static std::int32_t frameCount() { return s.frameCount; }
  // Game seconds since start (the fixed-step clock while inside a fixed step).
  static double time() { return s.inFixedStep ? s.fixedTime : s.time; }
  static double unscaledTime() { return s.unscaledTime; }
  static double fixedTime() { return s.fixedTime; }
  // Real seconds since start, read from the clock at the moment of the call.
  static double realtimeSinceStartup();
  static bool inFixedTimeStep() { return s.inFixedStep; }

  // Engine side.
  static void BeginFrame(float unscaledDelta);
  static void BeginFixedStep();
  static void EndFixedStep();
  // Back to the state of a freshly started program (tests).
  static void Reset();

 private:
  struct State {
    float timeScale = 1.f;
    float deltaTime = 0.f;
    float unscaledDeltaTime = 0.f;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.f / 3.f;
    std::int32_t frameCount = 0;
    double time = 0.0;
    double unscaledTime = 0.0;
    double fixedTime = 0.0;
    bool inFixedStep = false;
  };
  static State s;
};

}  // namespace platform
