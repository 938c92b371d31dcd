#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace platform {

class GameObject;
class Transform;

// All game objects of the running game, the per-frame hook lists, the engine's routine scheduler and the
// deferred destruction queue. One scene is active at a time; GameObject::Create puts objects there.
class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  static Scene* active() { return s_active; }
  void MakeActive() { s_active = this; }

  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  const std::vector<Transform*>& roots() const { return _roots; }
  std::size_t objectCount() const { return _objects.size(); }
  // The first object with this name at the root, or by path from a root ("Root/Child").
  GameObject* Find(std::string_view path) const;

  // While suspended, new components get no Awake/OnEnable; Resume delivers them for the given subtree.
  // Template instantiation builds a whole tree this way so every field is set before any hook runs.
  void SuspendActivation() { ++_activationSuspended; }
  void ResumeActivation(GameObject* subtree);
  bool activationSuspended() const { return _activationSuspended > 0; }

  // Frame phases, called by the Application.
  void RunPendingStarts();
  void FixedUpdate();
  void Update();
  void LateUpdate();
  void StepCoroutines();
  void EndOfFrame();  // end-of-frame routines, then deferred destruction
  void FlushDestroyed();
  void BroadcastApplicationPause(bool paused);

  // Calls `fn` and logs an exception escaping it; `where` names the hook for the log line.
  static void Guard(const char* where, const Component* component, const std::function<void()>& fn);

  // Engine scheduler.
  CoroutineHandle StartCoroutine(Component& owner, Routine routine);
  void StopCoroutine(CoroutineHandle handle);
  void StopCoroutines(const Component& owner);
  std::size_t coroutineCount() const;

  void QueueDestroy(GameObject* object);
  void QueueDestroy(Component* component);
  void DestroyNow(GameObject* object);
  void DestroyNow(Component* component);
  // Destroys every object (with their OnDisable/OnDestroy hooks).
  void Clear();

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  struct ScheduledRoutine {
    std::uint64_t id = 0;
    Component* owner = nullptr;  // null once stopped
    std::vector<Routine> stack;
    bool atEndOfFrame = false;
  };

  void Register(Component* component);
  void Unregister(Component* component);
  void Reconcile(GameObject& root);  // delivers Awake/OnEnable/OnDisable so hook state matches the flags
  void ReconcileObject(GameObject& object);
  void UpdateActiveInHierarchy(GameObject& object);
  void AddRoot(Transform* t);
  void RemoveRoot(Transform* t);
  template <class Hook>
  void RunHookList(int list, Hook&& hook, const char* where);
  // Steps one scheduled routine until it suspends; false when it has finished (or failed).
  bool Step(ScheduledRoutine& routine);
  void CompactLists();
  void DestroyTree(GameObject* object);

  static Scene* s_active;

  std::vector<std::unique_ptr<GameObject>> _objects;
  std::vector<Transform*> _roots;
  std::vector<Component*> _hookLists[3];  // update, late update, fixed update; null slots are compacted
  bool _listsHaveHoles = false;
  std::vector<Component*> _pendingStart;
  std::vector<std::unique_ptr<ScheduledRoutine>> _routines;  // boxed: steps may start more routines
  std::uint64_t _nextRoutineId = 1;
  std::vector<Ref<GameObject>> _destroyObjects;
  std::vector<Ref<Component>> _destroyComponents;
  int _activationSuspended = 0;
};

}  // namespace platform
