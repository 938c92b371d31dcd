/*
 * Runs nested routines step by step from plain calls, on a stack whose last entry is the innermost
 * routine. A step goes on until a routine yields an empty value, which suspends, or the stack runs
 * out. The wait helpers are routines too, so a running routine can yield them.
 */
#include "core/ManualCoroutine.h"

#include "platform/core/Time.h"

using platform::Time;

ManualCoroutine::ManualCoroutine(Routine coroutine, bool moveNext) {
  _coroutines.reserve(4);
  _coroutines.push_back(std::move(coroutine));
  if (moveNext) MoveNext();
}

bool ManualCoroutine::MoveNext() {
  while (!_coroutines.empty()) {
    // A copy shares the routine (no allocation) and stays valid when a push below grows the stack.
    Routine top = _coroutines.back();
    if (!top) return false;
    if (!top.MoveNext()) {
      _coroutines.pop_back();
      continue;  // the parent resumes in this same call
    }
    const platform::RoutineValue& value = top.Current();
    if (value.IsEmpty()) return true;
    if (value.IsRoutine()) _coroutines.push_back(value.routine());
    // Any other value never suspends: step again at once.
  }
  return false;
}

Routine ManualCoroutine::CoWait(float duration, bool realtime) {
  float elapsed = 0.f;
  // Tested before time is added: a duration of 0.5 at 0.25 per step suspends three times, and 0
  // still suspends once.
  while (!(elapsed > duration)) {
    elapsed += realtime ? Time::unscaledDeltaTime() : Time::deltaTime();
    co_yield nullptr;
  }
}

Routine ManualCoroutine::CoWaitAll(std::span<const Routine> coroutines) {
  // Copied, because the span's storage may be gone before the routine finishes.
  return CoWaitAll(std::vector<Routine>(coroutines.begin(), coroutines.end()));
}

namespace {
Routine CoWaitAllOfList(std::vector<Routine> coroutines) {
  std::vector<std::shared_ptr<ManualCoroutine>> runners;
  runners.reserve(coroutines.size());
  for (auto& routine : coroutines) runners.push_back(std::make_shared<ManualCoroutine>(routine, true));
  co_yield ManualCoroutine::CoWaitAll(std::move(runners));
}
}  // namespace

Routine ManualCoroutine::CoWaitAll(std::vector<Routine> coroutines) {
  return CoWaitAllOfList(std::move(coroutines));
}

Routine ManualCoroutine::CoWaitAll(std::vector<std::shared_ptr<ManualCoroutine>> manualCoroutines) {
  for (;;) {
    bool running = false;
    // No early exit, so all runners advance in each pass. Null runners count as finished, and an
    // empty list ends without suspending.
    for (auto& runner : manualCoroutines) {
      if (runner && runner->MoveNext()) running = true;
    }
    if (!running) co_return;
    co_yield nullptr;
  }
}
