/*
 * Steps a clock once per resume, maps the elapsed fraction through a curve and passes the result
 * to the callback. The public routines differ only in the curve and clock they give CoEase.
 */
#include "math/EaseUtil.h"

#include <utility>

#include "platform/core/Time.h"

platform::Routine EaseUtil::CoEase(float duration, Callback onUpdate, float (*curve)(float), bool realTime) {
  float time = 0.f;
  if (!(duration > 0.f)) {
    if (onUpdate) onUpdate(1.f);
    co_return;
  }
  while (time < duration) {
    // Time advances before the callback, so the first value is already past the start: 0.4 s
    // frames over 1 s with Linear give 0.4, 0.8, 1.
    time += realTime ? platform::Time::unscaledDeltaTime() : platform::Time::deltaTime();
    if (onUpdate) {
      float t = time / duration;
      // Clamping an overshooting last frame makes every curve end on exactly 1.
      if (t > 1.f) t = 1.f;
      onUpdate(curve(t));
    }
    co_yield nullptr;
  }
}

platform::Routine EaseUtil::CoLerp(float duration, Callback onUpdate, bool realTime) {
  return CoEase(duration, std::move(onUpdate), &Linear, realTime);
}
platform::Routine EaseUtil::CoInCubic(float duration, Callback onUpdate) {
  return CoEase(duration, std::move(onUpdate), &InCubic, false);
}
platform::Routine EaseUtil::CoOutCubic(float duration, Callback onUpdate) {
  return CoEase(duration, std::move(onUpdate), &OutCubic, false);
}
platform::Routine EaseUtil::CoInQuint(float duration, Callback onUpdate) {
  return CoEase(duration, std::move(onUpdate), &InQuint, false);
}
platform::Routine EaseUtil::CoOutQuint(float duration, Callback onUpdate) {
  return CoEase(duration, std::move(onUpdate), &OutQuint, false);
}
