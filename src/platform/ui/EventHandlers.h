#pragma once

#include "platform/ui/PointerEventData.h"

namespace platform {

// A component receives pointer notifications by implementing these. The event system finds the handler on
// the hit object or its nearest ancestor that has one, and calls every enabled component of that object that
// implements it.
class IPointerDownHandler {
 public:
  static constexpr const char* kEvent = "OnPointerDown";
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
 public:
  static constexpr const char* kEvent = "OnPointerUp";
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler {
 public:
  static constexpr const char* kEvent = "OnPointerClick";
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IInitializePotentialDragHandler {
 public:
  static constexpr const char* kEvent = "OnInitializePotentialDrag";
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
 public:
  static constexpr const char* kEvent = "OnBeginDrag";
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler {
 public:
  static constexpr const char* kEvent = "OnDrag";
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
 public:
  static constexpr const char* kEvent = "OnEndDrag";
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

namespace events {

// True when `object` has an enabled, active component implementing H.
template <class H>
bool HasHandler(const GameObject* object) {
  if (!object || !object->activeInHierarchy()) return false;
  for (const auto& c : object->components()) {
    if (c->enabled() && dynamic_cast<H*>(c.get())) return true;
  }
  return false;
}

// The object at or above `object` that handles H, or null.
template <class H>
GameObject* GetEventHandler(GameObject* object) {
  for (Transform* t = object ? object->transform() : nullptr; t; t = t->parent()) {
    if (HasHandler<H>(t->gameObject())) return t->gameObject();
  }
  return nullptr;
}

// Calls `call(handler)` on every enabled component of `object` implementing H; true if there was one.
// An exception escaping a handler is logged and the others still run.
void LogHandlerException(const char* handler, const GameObject& object);
template <class H, class F>
bool Execute(GameObject* object, F&& call) {
  if (!HasHandler<H>(object)) return false;
  const auto& components = object->components();
  for (std::size_t i = 0; i < components.size(); ++i) {  // by index: a handler may add components
    Component* c = components[i].get();
    H* handler = c->enabled() && c->gameObject()->activeInHierarchy() ? dynamic_cast<H*>(c) : nullptr;
    if (!handler) continue;
    try {
      call(*handler);
    } catch (...) {
      LogHandlerException(H::kEvent, *object);
    }
  }
  return true;
}

// Execute on the first object at or above `object` that handles H; returns that object.
template <class H, class F>
GameObject* ExecuteHierarchy(GameObject* object, F&& call) {
  GameObject* target = GetEventHandler<H>(object);
  if (target) Execute<H>(target, call);
  return target;
}

}  // namespace events
}  // namespace platform
