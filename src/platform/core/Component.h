#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace platform {

class GameObject;
class Transform;
class Collider;
struct Collision;
class Scene;

// A handle to a routine started on the engine scheduler.
struct CoroutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

// Behaviour attached to a game object. Every hook is optional. Order of life: Awake (once, when the object is
// first active), OnEnable, Start (before the first FixedUpdate/Update), the per-frame hooks while the
// component is enabled and its object active in the hierarchy, OnDisable, OnDestroy (at the end of the frame
// in which Destroy was called). Exceptions escaping a hook are logged by the engine and the frame goes on.
class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject* gameObject() const { return _gameObject; }
  Transform* transform() const;

  bool enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Runs `routine` on the engine scheduler: the first step runs now, later steps after each frame's Update
  // (or at the end of the frame after `co_yield WaitForEndOfFrame{}`). Stopped when this component is
  // destroyed or its object deactivated.
  CoroutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(CoroutineHandle handle);
  void StopAllCoroutines();

  // Hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}
  virtual void OnAnimatorIK(int /*layerIndex*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}

  // Hooks a component type overrides: the scene calls only the per-frame ones there are, and the physics
  // world hands contacts and triggers only to objects that have a listener.
  enum Hook : std::uint8_t {
    kUpdate = 1,
    kLateUpdate = 2,
    kFixedUpdate = 4,
    kTriggerEnterExit = 8,  // OnTriggerEnter or OnTriggerExit
    kTriggerStay = 16,
    kCollisionEnterExit = 32,  // OnCollisionEnter or OnCollisionExit
    kCollisionStay = 64,
    kContactHooks = kTriggerEnterExit | kTriggerStay | kCollisionEnterExit | kCollisionStay,
  };
  std::uint8_t hooks() const { return _hooks; }
  // Counts the components with contact hooks ever added to an object: whoever caches which objects listen
  // for them looks again when it moves.
  static std::uint64_t contactListenersAdded() { return s_contactListenersAdded; }

 private:
  friend class GameObject;
  friend class Scene;

  GameObject* _gameObject = nullptr;
  bool _enabled = true;
  bool _awoken = false;
  bool _enableDelivered = false;  // OnEnable was called and OnDisable not yet
  bool _started = false;
  bool _destroyQueued = false;
  std::uint8_t _hooks = 0;
  std::int32_t _slot[3] = {-1, -1, -1};  // positions in the scene's per-hook lists

  static inline std::uint64_t s_contactListenersAdded = 0;  // main thread only
};

namespace detail {
// A hook counts as overridden unless we can see that T inherits Component's own (a private override counts,
// and so does an overload set, which cannot be told apart from one).
#define PLATFORM_OVERRIDES_HOOK(T, hook)                                      \
  [] {                                                                        \
    if constexpr (requires { &T::hook; })                                     \
      return !std::is_same_v<decltype(&T::hook), decltype(&Component::hook)>; \
    else                                                                      \
      return true;                                                            \
  }()

template <class T>
constexpr std::uint8_t HookMaskOf() {
  std::uint8_t mask = 0;
  if (PLATFORM_OVERRIDES_HOOK(T, Update)) mask |= Component::kUpdate;
  if (PLATFORM_OVERRIDES_HOOK(T, LateUpdate)) mask |= Component::kLateUpdate;
  if (PLATFORM_OVERRIDES_HOOK(T, FixedUpdate)) mask |= Component::kFixedUpdate;
  if (PLATFORM_OVERRIDES_HOOK(T, OnTriggerEnter) || PLATFORM_OVERRIDES_HOOK(T, OnTriggerExit))
    mask |= Component::kTriggerEnterExit;
  if (PLATFORM_OVERRIDES_HOOK(T, OnTriggerStay)) mask |= Component::kTriggerStay;
  if (PLATFORM_OVERRIDES_HOOK(T, OnCollisionEnter) || PLATFORM_OVERRIDES_HOOK(T, OnCollisionExit))
    mask |= Component::kCollisionEnterExit;
  if (PLATFORM_OVERRIDES_HOOK(T, OnCollisionStay)) mask |= Component::kCollisionStay;
  return mask;
}

#undef PLATFORM_OVERRIDES_HOOK
}  // namespace detail

// Destruction takes effect at the end of the frame; until then the object stays usable.
void Destroy(Object* object);
// Immediate destruction, for tools and tests; never from inside a hook of the destroyed object.
void DestroyImmediate(Object* object);

}  // namespace platform
