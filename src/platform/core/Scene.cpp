/*
 * Owns the game objects and drives their components' hooks, routines and destruction. A registered
 * component waits in the start queue until it is awake, active and enabled; the per-frame walks
 * skip it until its Start has run. Hooks can change the scene while a walk is under way, so
 * removals leave null slots, stopped routines are only marked, and compaction follows later.
 * Queued destruction is carried out at the end of EndOfFrame, after the routines waiting for that
 * point. Exceptions escaping hooks and routines are logged here, so one failing component does not
 * stop the rest.
 */
#include "platform/core/Scene.h"

#include <cxxabi.h>
#include <algorithm>
#include <typeinfo>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace platform {

Scene* Scene::s_active = nullptr;

namespace {

// Builds the log location, such as "Awake of Door on 'Gate'". The component may be null, which
// leaves just `where`.
std::string Describe(const char* where, const Component* component) {
  std::string text = where;
  if (component) {
    int status = 0;
    // The demangled name is allocated with malloc, so it is released with std::free; if demangling
    // fails, the raw type name is used.
    char* name = abi::__cxa_demangle(typeid(*component).name(), nullptr, nullptr, &status);
    text += " of ";
    text += status == 0 && name ? name : typeid(*component).name();
    std::free(name);
    if (component->gameObject()) {
      text += " on '";
      text += component->gameObject()->name();
      text += "'";
    }
  }
  return text;
}

void LogEscaped(const char* where, const Component* component) {
  try {
    // Rethrows the exception being handled to sort it by type, so this function must be called
    // from inside a catch block.
    throw;
  } catch (const std::exception& e) {
    Log::Exception(e, Describe(where, component));
  } catch (...) {
    Log::Exception("unknown exception (in " + Describe(where, component) + ")", Log::CaptureStackTrace(2));
  }
}

// Runs one hook of `c`; an exception escaping it is logged and the caller goes on.
template <class Hook>
void CallHook(const char* where, Component* c, Hook&& hook) {
  try {
    hook(*c);
  } catch (...) {
    LogEscaped(where, c);
  }
}

// OnDisable (when enabled) and OnDestroy (when awoken), as a component leaves the scene.
void DeliverTeardown(Component* c, bool& enableDelivered, bool& awoken) {
  // The flags are references to the component's own fields and are cleared before each hook, so a
  // hook that triggers teardown again does not receive the same call twice.
  if (enableDelivered) {
    enableDelivered = false;
    CallHook("OnDisable", c, [](Component& x) { x.OnDisable(); });
  }
  if (awoken) {
    awoken = false;
    CallHook("OnDestroy", c, [](Component& x) { x.OnDestroy(); });
  }
}

}  // namespace

Scene::Scene() {
  // A scene becomes active by itself only when no other is; later ones need MakeActive.
  if (!s_active) s_active = this;
}

Scene::~Scene() {
  // Runs before s_active is reset, so teardown hooks can still reach this scene through active()
  // if it was the active one.
  Clear();
  if (s_active == this) s_active = nullptr;
}

void Scene::Guard(const char* where, const Component* component, const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    LogEscaped(where, component);
  }
}

GameObject* Scene::CreateObject(std::string name, Transform* parent) {
  auto object = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject* raw = object.get();
  // The slot is the object's index in _objects, read before the push: with three objects present,
  // the new one gets slot 3. DestroyNow relies on it to remove objects without a search.
  raw->_sceneSlot = static_cast<std::int32_t>(_objects.size());
  _objects.push_back(std::move(object));
  // Every object starts as a root, even when a parent is given; SetParent then moves it.
  _roots.push_back(raw->_transform);
  if (parent) {
    SuspendActivation();  // a fresh object has no components yet; nothing to deliver
    raw->_transform->SetParent(parent, false);
    // Lowers the counter directly instead of calling ResumeActivation, so no reconcile pass runs.
    --_activationSuspended;
  }
  return raw;
}

GameObject* Scene::Find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  // For "A/B/C", roots named "A" are searched for "B/C". If one lacks that path, the next root of
  // the same name is tried.
  for (Transform* root : _roots) {
    if (root->gameObject()->name() != first) continue;
    if (slash == std::string_view::npos) return root->gameObject();
    if (Transform* t = root->Find(path.substr(slash + 1))) return t->gameObject();
  }
  return nullptr;
}

void Scene::AddRoot(Transform* t) {
  _roots.push_back(t);
}

void Scene::RemoveRoot(Transform* t) {
  auto it = std::find(_roots.begin(), _roots.end(), t);
  if (it != _roots.end()) _roots.erase(it);
}

void Scene::UpdateActiveInHierarchy(GameObject& object) {
  Transform* parent = object._transform->parent();
  // The parent's flag must already be current, which is why the recursion goes downwards. An
  // object whose own flag is true still becomes inactive under an inactive parent. Only flags
  // change here; Reconcile delivers the hooks.
  object._activeInHierarchy = object._activeSelf && (!parent || parent->gameObject()->_activeInHierarchy);
  for (Transform* child : object._transform->children()) UpdateActiveInHierarchy(*child->gameObject());
}

void Scene::ResumeActivation(GameObject* subtree) {
  // Suspensions nest: after two SuspendActivation calls, the first resume delivers nothing and the
  // second reconciles the subtree passed to it.
  if (_activationSuspended > 0) --_activationSuspended;
  if (_activationSuspended == 0 && subtree) Reconcile(*subtree);
}

void Scene::ReconcileObject(GameObject& object) {
  // Index loop: hooks may add components to this object.
  for (std::size_t i = 0; i < object._components.size(); ++i) {
    Component* c = object._components[i].get();
    if (c == object._transform) continue;
    if (object._activeInHierarchy && !c->_awoken) {
      // Set before the hook runs, so a nested reconcile cannot call Awake again, and a throwing
      // Awake is not retried.
      c->_awoken = true;
      CallHook("Awake", c, [](Component& x) { x.Awake(); });
    }
    // _enabled is read after Awake, so a component that clears it there gets no OnEnable.
    if (object._activeInHierarchy && c->_enabled && !c->_enableDelivered) {
      c->_enableDelivered = true;
      CallHook("OnEnable", c, [](Component& x) { x.OnEnable(); });
    } else if ((!object._activeInHierarchy || !c->_enabled) && c->_enableDelivered) {
      c->_enableDelivered = false;
      // Deactivating the object stops the component's routines; disabling just the component
      // leaves them running.
      if (!object._activeInHierarchy) StopCoroutines(*c);
      CallHook("OnDisable", c, [](Component& x) { x.OnDisable(); });
    }
  }
}

void Scene::Reconcile(GameObject& root) {
  ReconcileObject(root);
  // Copy the child list: hooks may re-parent or create children.
  std::vector<Ref<GameObject>> children;
  children.reserve(root._transform->children().size());
  for (Transform* child : root._transform->children()) children.emplace_back(child->gameObject());
  for (auto& child : children) {
    // The handles read empty for children destroyed by an earlier hook, so those are skipped.
    if (child) Reconcile(*child);
  }
}

void Scene::Register(Component* component) {
  for (int list = 0; list < 3; ++list) {
    // Bits 0, 1 and 2 of _hooks select the update, late update and fixed update lists. A value of
    // 5 joins the first and third. The stored slot lets Unregister find the entry directly.
    if (component->_hooks & (1u << list)) {
      component->_slot[list] = static_cast<std::int32_t>(_hookLists[list].size());
      _hookLists[list].push_back(component);
    }
  }
  // Components without any per-frame hook are queued too, since Start is independent of _hooks.
  _pendingStart.push_back(component);
}

void Scene::Unregister(Component* component) {
  for (int list = 0; list < 3; ++list) {
    if (component->_slot[list] >= 0) {
      // Nulled rather than erased, so a walk in progress keeps its indices and the slots of other
      // components stay correct.
      _hookLists[list][static_cast<size_t>(component->_slot[list])] = nullptr;
      component->_slot[list] = -1;
      _listsHaveHoles = true;
    }
  }
  auto it = std::find(_pendingStart.begin(), _pendingStart.end(), component);
  if (it != _pendingStart.end()) *it = nullptr;
  StopCoroutines(*component);
}

void Scene::CompactLists() {
  if (!_listsHaveHoles) return;
  for (int list = 0; list < 3; ++list) {
    auto& v = _hookLists[list];
    std::size_t out = 0;
    for (Component* c : v) {
      if (!c) continue;
      // Survivors keep their order and get new slots: [A, null, B] becomes [A, B], with B's slot
      // going from 2 to 1. Writing in place works because `out` never passes the read position.
      c->_slot[list] = static_cast<std::int32_t>(out);
      v[out++] = c;
    }
    v.resize(out);
  }
  _listsHaveHoles = false;
}

void Scene::RunPendingStarts() {
  // Start hooks may add components (growing the list); walk by index. Components not yet active and enabled
  // stay queued for a later frame.
  for (std::size_t i = 0; i < _pendingStart.size(); ++i) {
    Component* c = _pendingStart[i];
    if (!c || !c->_awoken || !c->isActiveAndEnabled()) continue;
    // The entry is emptied before the hook and erased after the walk, so each component starts
    // once, even if Start throws.
    _pendingStart[i] = nullptr;
    c->_started = true;
    CallHook("Start", c, [](Component& x) { x.Start(); });
  }
  std::erase(_pendingStart, nullptr);
}

template <class Hook>
void Scene::RunHookList(int list, Hook&& hook, const char* where) {
  auto& v = _hookLists[list];
  // Components added during the walk have not started and wait for the next frame.
  const std::size_t count = v.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = v[i];
    // Checked at each component's turn, so one disabled or deactivated by an earlier hook in this
    // walk is already skipped.
    if (!c || !c->_started || !c->_enabled || !c->_gameObject->_activeInHierarchy) continue;
    CallHook(where, c, hook);
  }
}

void Scene::FixedUpdate() {
  RunHookList(
      2, [](Component& c) { c.FixedUpdate(); }, "FixedUpdate");
}

void Scene::Update() {
  RunHookList(
      0, [](Component& c) { c.Update(); }, "Update");
}

void Scene::LateUpdate() {
  RunHookList(
      1, [](Component& c) { c.LateUpdate(); }, "LateUpdate");
}

void Scene::BroadcastApplicationPause(bool paused) {
  // Targets are collected first because hooks may change the object and component lists; the
  // handles drop those destroyed along the way.
  std::vector<Ref<Component>> targets;
  for (auto& object : _objects) {
    if (!object->_activeInHierarchy) continue;
    for (auto& c : object->_components) {
      if (c->_enabled && c.get() != object->_transform) targets.emplace_back(c.get());
    }
  }
  for (auto& c : targets) {
    if (c) CallHook("OnApplicationPause", c.get(), [paused](Component& x) { x.OnApplicationPause(paused); });
  }
}

// ---- engine scheduler ----

CoroutineHandle Scene::StartCoroutine(Component& owner, Routine routine) {
  if (!routine) return {};
  if (!owner._gameObject || !owner._gameObject->_activeInHierarchy) {
    Log::Warning("StartCoroutine: '" + (owner._gameObject ? owner._gameObject->name() : std::string("?")) +
                 "' is inactive; the routine was not started");
    return {};
  }
  auto entry = std::make_unique<ScheduledRoutine>();
  // Ids start at 1, so the 0 returned for a routine that finished or was stopped in its first step
  // matches no entry.
  entry->id = _nextRoutineId++;
  entry->owner = &owner;
  entry->stack.push_back(std::move(routine));
  ScheduledRoutine* raw = entry.get();
  _routines.push_back(std::move(entry));
  // The first step runs now, as the caller expects.
  if (!Step(*raw)) raw->owner = nullptr;
  return CoroutineHandle{raw->owner ? raw->id : 0};
}

bool Scene::Step(ScheduledRoutine& entry) {
  while (!entry.stack.empty()) {
    // A copy, so the coroutine and the value it yielded stay alive while the stack is changed
    // below.
    Routine top = entry.stack.back();
    bool running;
    try {
      running = top.MoveNext();
    } catch (...) {
      LogEscaped("coroutine", entry.owner);
      return false;
    }
    if (!entry.owner) return false;  // stopped from inside its own step
    if (!running) {
      entry.stack.pop_back();
      continue;  // the parent resumes right away
    }
    const RoutineValue& value = top.Current();
    if (value.IsRoutine()) {
      // The nested routine runs within this same call. If P yields C and C yields nothing, the
      // stack stays [P, C] and the next step resumes C; when C ends, P continues in that step.
      entry.stack.push_back(value.routine());
      continue;
    }
    // Any other yielded value simply waits for the next step.
    if (value.Is<WaitForEndOfFrame>()) entry.atEndOfFrame = true;
    return true;
  }
  return false;
}

void Scene::StepCoroutines() {
  // Routines started during the walk have already taken their first step, so they wait for the
  // next pass.
  const std::size_t count = _routines.size();
  for (std::size_t i = 0; i < count; ++i) {
    ScheduledRoutine* entry = _routines[i].get();
    if (!entry->owner || entry->atEndOfFrame) continue;
    if (!Step(*entry)) entry->owner = nullptr;
  }
  // Erased after the walk, so indices hold and no running coroutine is freed.
  std::erase_if(_routines, [](const auto& e) { return e->owner == nullptr; });
}

void Scene::StopCoroutine(CoroutineHandle handle) {
  // Only marked here: the routine may be the one running right now, so its frame is freed after the step.
  for (auto& e : _routines) {
    if (e->id == handle.id) e->owner = nullptr;
  }
}

void Scene::StopCoroutines(const Component& owner) {
  for (auto& e : _routines) {
    if (e->owner == &owner) e->owner = nullptr;
  }
}

std::size_t Scene::coroutineCount() const {
  return static_cast<std::size_t>(
      std::count_if(_routines.begin(), _routines.end(), [](const auto& e) { return e->owner != nullptr; }));
}

void Scene::EndOfFrame() {
  const std::size_t count = _routines.size();
  for (std::size_t i = 0; i < count; ++i) {
    ScheduledRoutine* entry = _routines[i].get();
    if (!entry->owner || !entry->atEndOfFrame) continue;
    // Cleared before the step, so yielding WaitForEndOfFrame again sets it anew, while any other
    // yield returns the routine to StepCoroutines.
    entry->atEndOfFrame = false;
    if (!Step(*entry)) entry->owner = nullptr;
  }
  std::erase_if(_routines, [](const auto& e) { return e->owner == nullptr; });
  FlushDestroyed();
}

// ---- destruction ----

void Scene::QueueDestroy(GameObject* object) {
  if (!object || object->_destroyQueued) return;
  object->_destroyQueued = true;
  _destroyObjects.emplace_back(object);
}

void Scene::QueueDestroy(Component* component) {
  if (!component || component->_destroyQueued) return;
  component->_destroyQueued = true;
  _destroyComponents.emplace_back(component);
}

void Scene::FlushDestroyed() {
  // OnDestroy hooks may destroy more; repeat until nothing is left.
  while (!_destroyObjects.empty() || !_destroyComponents.empty()) {
    // The batch is moved out so that hooks can queue more without disturbing this loop; the
    // additions are handled in the next round.
    auto components = std::move(_destroyComponents);
    _destroyComponents.clear();
    for (auto& c : components) {
      if (c) DestroyNow(c.get());
    }
    auto objects = std::move(_destroyObjects);
    _destroyObjects.clear();
    for (auto& o : objects) {
      // A queued child already freed along with its parent reads as empty here.
      if (o) DestroyNow(o.get());
    }
  }
  CompactLists();
}

void Scene::DestroyNow(Component* component) {
  GameObject* go = component->_gameObject;
  DeliverTeardown(component, component->_enableDelivered, component->_awoken);
  // The hook lists hold raw pointers, so the component must leave them before the erase below
  // frees it.
  Unregister(component);
  auto& list = go->_components;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == component; });
  if (it != list.end()) list.erase(it);
}

void Scene::DestroyTree(GameObject* object) {
  // Hooks first, parents before children, while the whole tree still exists.
  for (auto& c : object->_components) {
    if (c.get() == object->_transform) continue;
    DeliverTeardown(c.get(), c->_enableDelivered, c->_awoken);
  }
  // Copied because teardown hooks may re-parent children while the tree is walked.
  std::vector<Transform*> children = object->_transform->children();
  for (Transform* child : children) DestroyTree(child->gameObject());
}

void Scene::DestroyNow(GameObject* object) {
  Ref<GameObject> guard(object);
  DestroyTree(object);
  // A teardown hook may have destroyed this object itself, in which case nothing is left to free.
  if (!guard) return;
  // Unhook from the surviving hierarchy, then free the subtree children first.
  Transform* t = object->_transform;
  if (t->parent()) {
    t->Detach();
  } else {
    RemoveRoot(t);
  }
  std::vector<GameObject*> order;
  std::vector<GameObject*> stack{object};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    order.push_back(g);
    for (Transform* child : g->_transform->children()) stack.push_back(child->gameObject());
  }
  // `order` lists parents before their children, so walking it backwards frees children first: for
  // A with children B and C it is A, C, B, and B goes first.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    GameObject* g = *it;
    for (auto& c : g->_components) Unregister(c.get());
    const auto slot = static_cast<std::size_t>(g->_sceneSlot);
    auto last = std::move(_objects.back());
    _objects.pop_back();
    if (slot < _objects.size()) {
      // The last object fills the gap: removing slot 1 of five moves the object from slot 4 to 1
      // and updates its index. The doomed object is freed after that, so its destructor runs with
      // _objects consistent.
      last->_sceneSlot = static_cast<std::int32_t>(slot);
      std::unique_ptr<GameObject> doomed = std::move(_objects[slot]);
      _objects[slot] = std::move(last);
      doomed.reset();
    } else {
      last.reset();
    }
  }
}

void Scene::Clear() {
  while (!_roots.empty()) DestroyNow(_roots.back()->gameObject());
  // Handles left in the queues are dropped without running further hooks.
  _destroyObjects.clear();
  _destroyComponents.clear();
  _routines.clear();
  CompactLists();
  _pendingStart.clear();
}

}  // namespace platform
