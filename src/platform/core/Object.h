#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace platform {

class Object;

namespace detail {
// Shared between an object and every handle to it; the object clears it when it dies.
struct Liveness {
  Object* object = nullptr;
};
}  // namespace detail

// Base of everything that lives in a scene (game objects and components).
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  std::uint64_t instanceId() const { return _instanceId; }

  const std::shared_ptr<detail::Liveness>& liveness() const { return _liveness; }

 protected:
  std::string _name;

 private:
  std::shared_ptr<detail::Liveness> _liveness;
  std::uint64_t _instanceId;
};

// A checked reference to a scene object or component: reads as empty once the object has been destroyed,
// never dangles. Cheap to copy; holding one does not keep the object alive.
template <class T>
class Ref {
  static_assert(!std::is_pointer_v<T>);

 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // Implicit, so that a plain pointer (`this`, a look-up's result) can be stored in or passed as a handle
  // directly; the handle shares the object's liveness record and so learns of its destruction.
  Ref(T* object) {  // NOLINT(google-explicit-constructor)
    if (object) _liveness = static_cast<const Object*>(object)->liveness();
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const {
    if (!_liveness || !_liveness->object) return nullptr;
    if constexpr (std::is_same_v<std::remove_cv_t<T>, Object>) {
      return _liveness->object;
    } else {
      return static_cast<T*>(_liveness->object);
    }
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  operator T*() const { return get(); }  // NOLINT(google-explicit-constructor)

  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

  void Reset() { _liveness.reset(); }

 private:
  std::shared_ptr<detail::Liveness> _liveness;
};

}  // namespace platform
