/*
 * Builds scene nodes and passes changes in them on to the owning scene. Construction puts the
 * Transform in as the first component. Later changes to components, activity or parent update the
 * object first and then the scene's records, and they skip reconciling while the scene has
 * activation suspended.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace platform {

GameObject* GameObject::Create(std::string name, Transform* parent) {
  Scene* scene = Scene::active();
  if (!scene) throw std::logic_error("GameObject::Create: no active scene");
  return scene->CreateObject(std::move(name), parent);
}

GameObject::GameObject(Scene& scene, std::string name) : _scene(&scene) {
  _name = std::move(name);
  auto transform = std::make_unique<Transform>();
  // Taken before the move below. The pointer stays valid because moving a unique_ptr does not move
  // the object it owns.
  _transform = transform.get();
  _transform->_gameObject = this;
  _transform->_awoken = true;  // a transform has no hooks to deliver
  _components.push_back(std::move(transform));
}

GameObject::~GameObject() {
  // Components in reverse order of addition, the Transform last, so a component's destructor can still
  // read its transform.
  while (!_components.empty()) _components.pop_back();
}

void GameObject::SetLayer(std::int32_t layer) {
  // Clamping comes before the comparison, so asking for 40 on an object already in layer 31
  // changes and notifies nothing.
  layer = std::clamp<std::int32_t>(layer, 0, 31);
  if (layer == _layer) return;
  _layer = layer;
  _transform->NotifyLayerChanged();
}

void GameObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  _activeSelf = active;
  // Runs even while activation is suspended; only the Reconcile call is left out then.
  _scene->UpdateActiveInHierarchy(*this);
  if (!_scene->activationSuspended()) _scene->Reconcile(*this);
}

void GameObject::AttachComponent(std::unique_ptr<Component> component, std::uint8_t hookMask) {
  Component* raw = component.get();
  raw->_gameObject = this;
  raw->_hooks = hookMask;
  if (hookMask & Component::kContactHooks) ++Component::s_contactListenersAdded;
  _components.push_back(std::move(component));
  _scene->Register(raw);
  if (!_scene->activationSuspended()) _scene->ReconcileObject(*this);
}

void GameObject::OnParentChanged(bool wasRoot) {
  const bool isRoot = _transform->parent() == nullptr;
  // A move from one parent to another matches neither case and leaves the root list alone.
  if (wasRoot && !isRoot) _scene->RemoveRoot(_transform);
  if (!wasRoot && isRoot) _scene->AddRoot(_transform);
  _scene->UpdateActiveInHierarchy(*this);
  if (!_scene->activationSuspended()) _scene->Reconcile(*this);
}

// Linear search; for an object that is not a root the result is the number of roots, not -1.
std::int32_t GameObject::RootIndex() const {
  const auto& roots = _scene->roots();
  return static_cast<std::int32_t>(std::find(roots.begin(), roots.end(), _transform) - roots.begin());
}

}  // namespace platform
