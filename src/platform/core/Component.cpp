/*
 * Passes a component's requests on to its game object and that object's scene, which does the
 * actual work of activation, routines and destruction. The two free destroy functions sort an
 * Object by its dynamic type and hand it to the matching scene call.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace platform {

Transform* Component::transform() const {
  return _gameObject ? _gameObject->transform() : nullptr;
}

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  // Before the component is attached, or while the scene has activation suspended, only the flag
  // changes here.
  if (_gameObject && !_gameObject->scene().activationSuspended())
    _gameObject->scene().ReconcileObject(*_gameObject);
}

bool Component::isActiveAndEnabled() const {
  return _enabled && _gameObject && _gameObject->activeInHierarchy();
}

// Unlike transform(), the tag and coroutine calls need an attached component: they use the game
// object without a null check.
const std::string& Component::tag() const {
  return _gameObject->tag();
}
bool Component::CompareTag(std::string_view tag) const {
  return _gameObject->CompareTag(tag);
}

CoroutineHandle Component::StartCoroutine(Routine routine) {
  return _gameObject->scene().StartCoroutine(*this, std::move(routine));
}

void Component::StopCoroutine(CoroutineHandle handle) {
  _gameObject->scene().StopCoroutine(handle);
}
void Component::StopAllCoroutines() {
  _gameObject->scene().StopCoroutines(*this);
}

// Null is accepted, and an object that is neither a game object nor a component is ignored.
void Destroy(Object* object) {
  if (!object) return;
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    go->scene().QueueDestroy(go);
  } else if (auto* component = dynamic_cast<Component*>(object)) {
    if (dynamic_cast<Transform*>(component)) {
      Log::Error("Destroy: a Transform cannot be destroyed on its own; destroy its game object");
      return;
    }
    component->gameObject()->scene().QueueDestroy(component);
  }
}

void DestroyImmediate(Object* object) {
  if (!object) return;
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    go->scene().DestroyNow(go);
  } else if (auto* component = dynamic_cast<Component*>(object)) {
    // Refused as in Destroy, but without a log line.
    if (dynamic_cast<Transform*>(component)) return;
    component->gameObject()->scene().DestroyNow(component);
  }
}

}  // namespace platform
