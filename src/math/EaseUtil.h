#pragma once

#include <functional>

#include "platform/core/Routine.h"

// Routines that drive a value from 0 to 1 over `duration` seconds and hand each eased value to `onUpdate`.
// Nothing happens until the routine is first stepped; every step yields empty. The last callback always
// carries exactly 1, and the routine finishes on the step after it. A non-positive duration jumps straight
// to 1.
class EaseUtil {
 public:
  using Callback = std::function<void(float)>;

  // Linear; on unscaled time when `realTime`, else on game time.
  static platform::Routine CoLerp(float duration, Callback onUpdate, bool realTime);
  // The curved ones always run on game time, so they stop with the time scale.
  static platform::Routine CoInCubic(float duration, Callback onUpdate);
  static platform::Routine CoOutCubic(float duration, Callback onUpdate);
  static platform::Routine CoInQuint(float duration, Callback onUpdate);
  static platform::Routine CoOutQuint(float duration, Callback onUpdate);

  // The curves, in this exact order of float operations.
  static float Linear(float t) { return t; }
  static float InCubic(float t) { return t * (t * t); }
  static float OutCubic(float t) {
    const float u = 1.f - t;
    return 1.f - u * (u * u);
  }
  static float InQuint(float t) { return t * (t * (t * (t * t))); }
  static float OutQuint(float t) {
    const float u = 1.f - t;
    return 1.f - u * (u * (u * (u * u)));
  }

 private:
  static platform::Routine CoEase(float duration, Callback onUpdate, float (*curve)(float), bool realTime);
};
