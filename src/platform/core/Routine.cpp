/*
 * Advances a coroutine one yield at a time and exposes what it yielded.
 */
#include "platform/core/Routine.h"

namespace platform {

namespace {
const RoutineValue kEmptyValue{};
}

bool Routine::MoveNext() {
  if (!_handle || _handle.done()) return false;
  _handle.resume();
  auto& promise = _handle.promise();
  if (promise.error) {
    // Taking the error out makes it surface once; later calls see a finished coroutine and return
    // false.
    auto error = std::exchange(promise.error, nullptr);
    promise.Clear();
    std::rethrow_exception(error);
  }
  if (_handle.done()) {
    promise.Clear();
    return false;
  }
  return true;
}

const RoutineValue& Routine::Current() const {
  if (!_handle) return kEmptyValue;
  return _handle.promise().current;
}

}  // namespace platform
