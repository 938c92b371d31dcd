#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace platform {

class Scene;

// A node of the scene: name, tag, layer, active flag, one Transform and an ordered list of components.
// Game objects belong to their scene; hold them beyond the current call through Ref<GameObject>.
class GameObject final : public Object {
 public:
  // Creates an active object in the active scene, at the root or under `parent` (keeping local placement).
  static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
  ~GameObject() override;

  Transform* transform() const { return _transform; }
  Scene& scene() const { return *_scene; }

  const std::string& tag() const { return _tag; }
  void SetTag(std::string tag) { _tag = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return _tag == tag; }
  std::int32_t layer() const { return _layer; }
  void SetLayer(std::int32_t layer);

  bool activeSelf() const { return _activeSelf; }
  bool activeInHierarchy() const { return _activeInHierarchy; }
  void SetActive(bool active);

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T> && !std::is_same_v<T, Transform>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    AttachComponent(std::move(component), detail::HookMaskOf<T>());
    return raw;
  }
  // Used by the component registry, which knows the hook mask of each registered type.
  Component* AddComponent(std::unique_ptr<Component> component, std::uint8_t hookMask) {
    Component* raw = component.get();
    AttachComponent(std::move(component), hookMask);
    return raw;
  }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : _components) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : _components) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    GetComponents(out);
    return out;
  }
  // Depth first in hierarchy order, this object first. Inactive objects are skipped unless asked for.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    Walk(includeInactive, [&](const GameObject& go) {
      found = go.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    Walk(includeInactive, [&](const GameObject& go) {
      go.GetComponents(out);
      return true;
    });
    return out;
  }
  // This object, then its ancestors.
  template <class T>
  T* GetComponentInParent() const {
    for (Transform* t = _transform; t; t = t->parent()) {
      if (T* c = t->gameObject()->GetComponent<T>()) return c;
    }
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return _components; }
  bool destroyQueued() const { return _destroyQueued; }

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;

  GameObject(Scene& scene, std::string name);
  void AttachComponent(std::unique_ptr<Component> component, std::uint8_t hookMask);
  void OnParentChanged(bool wasRoot);
  std::int32_t RootIndex() const;
  // Visits this object and its descendants depth first; the visitor returns false to stop.
  template <class F>
  bool Walk(bool includeInactive, F&& visit) const {
    if (!includeInactive && !_activeInHierarchy) return true;
    if (!visit(*this)) return false;
    for (Transform* child : _transform->children()) {
      if (!child->gameObject()->Walk(includeInactive, visit)) return false;
    }
    return true;
  }

  Scene* _scene;
  Transform* _transform = nullptr;
  std::vector<std::unique_ptr<Component>> _components;  // the Transform first
  std::string _tag = "Untagged";
  std::int32_t _layer = 0;
  bool _activeSelf = true;
  bool _activeInHierarchy = true;
  bool _destroyQueued = false;
  std::int32_t _sceneSlot = -1;
};

template <class T>
T* Component::GetComponent() const {
  return _gameObject->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return _gameObject->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return _gameObject->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return _gameObject->GetComponentInParent<T>();
}

}  // namespace platform
