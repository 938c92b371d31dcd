/*
 * Adds one process-wide offset to the system clock, atomic so that a thread may shift it while
 * another reads.
 */
#include "platform/core/WallClock.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<std::int64_t> gOffsetMicros{0};
}

WallClock::TimePoint WallClock::Now() {
  return std::chrono::system_clock::now() + std::chrono::microseconds(gOffsetMicros.load());
}

void WallClock::Advance(std::chrono::duration<double> by) {
  // Successive calls add up; fractions of a microsecond are cut off.
  gOffsetMicros += std::chrono::duration_cast<std::chrono::microseconds>(by).count();
}

void WallClock::ResetOffset() {
  gOffsetMicros = 0;
}

double WallClock::SecondsBetween(TimePoint from, TimePoint to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace platform
