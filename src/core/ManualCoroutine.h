#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/core/Routine.h"

using platform::Routine;

// Steps routines explicitly, once per call, so the game decides in which order its sequences advance within a
// frame. A nested routine yielded by the top of the stack runs first; an empty yield suspends the runner
// until the next call; any other yielded value is stepped past at once. Errors raised by a routine reach the
// caller.
class ManualCoroutine {
 public:
  ManualCoroutine(Routine coroutine, bool moveNext);

  // True while the root routine is still running.
  bool MoveNext();

  // Waits `duration` seconds of game time, or of unscaled time when `realtime` is set. The comparison is
  // strict: CoWait(0, ...) still takes one frame.
  static Routine CoWait(float duration, bool realtime);
  // Runs all routines side by side (each gets its own runner, stepped once at creation) and finishes when all
  // have finished.
  static Routine CoWaitAll(std::span<const Routine> coroutines);
  static Routine CoWaitAll(std::vector<Routine> coroutines);
  // Steps the given runners side by side, all of them at every step, until none of them is still running.
  static Routine CoWaitAll(std::vector<std::shared_ptr<ManualCoroutine>> manualCoroutines);

 private:
  std::vector<Routine> _coroutines;  // bottom: the root; above it, the nested routines still running
};
