#pragma once

#include <chrono>

namespace platform {

// The local date and time. Tests may move it forward to exercise pacing rules without waiting.
class WallClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  static TimePoint Now();
  static void Advance(std::chrono::duration<double> by);
  static void ResetOffset();
  // Seconds between two points, as a double.
  static double SecondsBetween(TimePoint from, TimePoint to);
};

}  // namespace platform
