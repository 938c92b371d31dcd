#pragma once

#include <any>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/core/CoroutineSupport.h"

namespace platform {

class Routine;

// What a routine handed over at its last yield: nothing (resume me next step), a nested routine (run it to
// its end first), or any other value, which each runner treats as it documents.
class RoutineValue {
 public:
  enum class Kind : std::uint8_t { Empty, Nested, Other };

  Kind kind() const { return _kind; }
  bool IsEmpty() const { return _kind == Kind::Empty; }
  bool IsRoutine() const { return _kind == Kind::Nested; }
  bool IsOther() const { return _kind == Kind::Other; }

  // The nested routine; valid only while IsRoutine().
  const Routine& routine() const { return *_nested; }

  template <class T>
  bool Is() const {
    return _kind == Kind::Other && _other.type() == typeid(T);
  }
  template <class T>
  const T* As() const {
    return _kind == Kind::Other ? std::any_cast<T>(&_other) : nullptr;
  }

 private:
  friend class Routine;
  Kind _kind = Kind::Empty;
  const Routine* _nested = nullptr;  // kept alive by the yielding routine's promise
  std::any _other;
};

// A resumable sequence written as a C++20 coroutine:
//
//   Routine CoBlink(Renderer& r) {
//     for (int i = 0; i < 3; ++i) { r.Toggle(); co_yield nullptr; }
//   }
//
// `co_yield nullptr` suspends until the next step, `co_yield OtherRoutine()` nests, `co_yield value` hands
// over any other value. A Routine is a shared reference to one coroutine: copies step the same sequence, and
// the coroutine lives as long as any copy does. Copying and stepping never allocate; only creating a
// coroutine does. Lambdas with captures must not be coroutines (their captures die with the lambda object);
// use functions whose parameters are taken by value.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(std::nullptr_t) {}
  Routine(const Routine& other) : _handle(other._handle) { Retain(); }
  Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
  Routine& operator=(const Routine& other) {
    Routine copy(other);
    std::swap(_handle, copy._handle);
    return *this;
  }
  Routine& operator=(Routine&& other) noexcept {
    Routine moved(std::move(other));
    std::swap(_handle, moved._handle);
    return *this;
  }
  ~Routine() { Release(); }

  // An empty Routine refers to no sequence.
  explicit operator bool() const { return static_cast<bool>(_handle); }
  bool operator==(const Routine& other) const { return _handle == other._handle; }

  // Runs the routine up to its next yield. True if it stopped at a yield, false once it has run to its end
  // (then and on every later call). An exception escaping the routine is rethrown here, once; the routine
  // then counts as finished.
  bool MoveNext();

  // The value of the last yield (empty after the end).
  const RoutineValue& Current() const;

  bool done() const;

 private:
  explicit Routine(Handle handle);
  void Retain();
  void Release();

  Handle _handle;
};

struct Routine::promise_type {
  RoutineValue current;
  Routine nested;  // keeps the yielded routine alive while `current` refers to it
  std::exception_ptr error;
  std::uint32_t refs = 0;

  Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception() noexcept { error = std::current_exception(); }

  std::suspend_always yield_value(std::nullptr_t) noexcept {
    Clear();
    return {};
  }
  std::suspend_always yield_value(Routine routine) noexcept {
    Clear();
    if (routine) {
      nested = std::move(routine);
      current._kind = RoutineValue::Kind::Nested;
      current._nested = &nested;
    }
    return {};
  }
  template <class T>
  requires(!std::is_same_v<std::decay_t<T>, Routine> &&
           !std::is_same_v<std::decay_t<T>, std::nullptr_t>) std::suspend_always yield_value(T&& value) {
    Clear();
    current._kind = RoutineValue::Kind::Other;
    current._other = std::forward<T>(value);
    return {};
  }
  void Clear() noexcept {
    current._kind = RoutineValue::Kind::Empty;
    current._nested = nullptr;
    current._other.reset();
    nested = Routine();
  }
};

inline Routine::Routine(Handle handle) : _handle(handle) {
  Retain();
}
inline void Routine::Retain() {
  if (_handle) ++_handle.promise().refs;
}
inline void Routine::Release() {
  if (_handle && --_handle.promise().refs == 0) _handle.destroy();
  _handle = nullptr;
}
inline bool Routine::done() const {
  return !_handle || _handle.done();
}

// Yielded to the engine scheduler: resume after the frame has been rendered.
struct WaitForEndOfFrame {};

}  // namespace platform
