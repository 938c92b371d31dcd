#pragma once

// Internal to the physics module: this header includes Bullet, so nothing outside src/platform/physics may
// include it; the rest of the engine and the game use the component headers and Physics.h.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

class Scene;
class GameObject;
class Collider;
class Rigidbody;
class CharacterJoint;

inline btVector3 ToBt(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}
inline btQuaternion ToBt(const glm::quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline glm::vec3 ToGlm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline glm::quat ToGlm(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}
inline btTransform ToBt(const glm::vec3& p, const glm::quat& q) {
  return btTransform(ToBt(q), ToBt(p));
}
inline bool IsFinite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool IsFinite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The component's object name in quotes, for log lines.
std::string NameOf(const Component& component);

// What a Bullet collision object stands for (its user pointer). Read for every contact point of every
// step, hence inline.
struct PhysicsLink {
  Rigidbody* body = nullptr;     // the body it moves with; null for a static collider
  Collider* collider = nullptr;  // the one collider of an object of its own; null for a body's object
  // A body's one carried collider (null with none or several): the common case of a contact, answered
  // without reading the body.
  Collider* single = nullptr;
  // A body's own link: its centre-of-mass frame in its transform's frame, and the inverse, made once per
  // build instead of twice per step.
  btTransform principal = btTransform::getIdentity();
  btTransform toPose = btTransform::getIdentity();
  bool principalTurns = false;  // the frame's basis is not the identity (most are only shifted)

  // pose * frame for either of the frames above: a frame that is only shifted leaves the basis as it is
  // (the full product would give the same numbers), so only its origin is carried through.
  btTransform Apply(const btTransform& pose, const btTransform& frame) const {
    return principalTurns ? pose * frame : btTransform(pose.getBasis(), pose(frame.getOrigin()));
  }

  // The collider of a contact or hit on child `index` of this object.
  Collider* ColliderAt(int index) const {
    if (collider) return collider;
    if (single) return single;
    if (!body) return nullptr;
    const auto& carried = body->_carried;
    if (index >= 0 && static_cast<std::size_t>(index) < carried.size())
      return carried[static_cast<std::size_t>(index)];
    return nullptr;
  }
  // Every contact on this object is on the same collider.
  bool OneCollider() const { return collider || single; }
};

// The engine side of a Bullet object (its user pointer); null for an object the engine did not make.
inline const PhysicsLink* LinkOf(const btCollisionObject* object) {
  return object ? static_cast<const PhysicsLink*>(object->getUserPointer()) : nullptr;
}

// One Bullet world for one scene, with the engine's colliders, bodies and joints mirrored into it and the
// contact bookkeeping that turns manifolds into enter, stay and exit callbacks. One class in several files:
// PhysicsWorld.cpp (set-up, registration, pairing rules, the step), PhysicsWorldBodies.cpp (colliders and
// bodies kept in step with components and transforms, poses written back), PhysicsWorldJoints.cpp,
// PhysicsWorldContacts.cpp (trigger sweeps, contact pairs, callbacks) and PhysicsWorldRaycast.cpp.
class PhysicsWorld {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Scene& scene() const { return *_scene; }
  btDiscreteDynamicsWorld& dynamics() { return *_dynamics; }

  // Transforms into bodies, one step of `dt` game seconds, poses back, then callbacks.
  void Step(float dt);
  // Brings shapes, bodies and joints up to date with components and transforms.
  void Refresh();
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::int32_t layerMask);
  void SetGravity(const glm::vec3& gravity);
  // The layer matrix changed: every object is filtered again.
  void Refilter();

  void Add(Collider& collider);
  void Remove(Collider& collider);
  void Add(Rigidbody& body);
  void Remove(Rigidbody& body);
  void Add(CharacterJoint& joint);
  void Remove(CharacterJoint& joint);
  // A collider changed between trigger and solid: its contacts are forgotten, as after re-enabling it.
  void TriggerChanged(Collider& collider);
  void BodyChanged(Rigidbody& body);
  // Something of the component changed (its transform, its object's layer, its parameters): it is looked
  // at again before the next step or query. Only what was touched is looked at.
  void Touch(Collider& collider);
  void Touch(Rigidbody& body);

  PhysicsStats stats() const;
  bool associationDirty() const { return _associationDirty; }

 private:
  struct Pair {
    std::uint64_t a = 0, b = 0;  // instance ids, a < b
    Collider* first = nullptr;   // the collider with id a
    Collider* second = nullptr;
    bool trigger = false;
    std::uint32_t contactBegin = 0, contactEnd = 0;  // into _contacts, this step only
  };
  struct Contact {
    glm::vec3 point, normalOnSecond;
    float separation, impulse;
  };
  enum class EventKind : std::uint8_t { Enter, Stay, Exit };
  struct Event {
    EventKind kind;
    bool trigger;
    Collider* first;  // null once the collider has left the world
    Collider* second;
    std::uint32_t contactBegin, contactEnd;
  };
  struct Sweep {
    Rigidbody* body;
    btTransform from, to;
  };
  // A touching pair of colliders as one manifold shows it (its points found one after another), ordered by
  // id (a < b).
  struct Raw {
    std::uint64_t a, b;
    Collider* first;
    Collider* second;
    std::uint32_t contactBegin, contactEnd;  // into _rawContacts; none for a trigger
    bool trigger;
  };
  struct SweepCallback;

  Rigidbody* FindBody(const Collider& collider) const;
  void Attach(Collider& collider, Rigidbody* body);
  void Detach(Collider& collider);
  void RefreshCollider(Collider& collider);
  void RefreshBody(Rigidbody& body);
  void RefreshJoint(CharacterJoint& joint);
  void RebuildShape(Collider& collider);
  void RebuildBody(Rigidbody& body);
  void BuildJoint(CharacterJoint& joint, Rigidbody& body, Rigidbody* connected);
  void DropJoint(CharacterJoint& joint);
  // Puts the built constraint into the Bullet world or takes it out, as its bodies are animated or not.
  void PlaceJoint(CharacterJoint& joint);
  void ApplyLimits(CharacterJoint& joint);
  void ApplyStepScale(float scale);
  void AddOwnObject(Collider& collider);
  void RemoveOwnObject(Collider& collider);
  void RemoveBodyObject(Rigidbody& body);
  void PlaceFollowers(Rigidbody& body);
  // A moved object's box in the broadphase, so that queries between steps see it where it is.
  void UpdateAabb(btCollisionObject& object);
  void MoveBody(Rigidbody& body, const glm::vec3& position, const glm::quat& rotation);
  void WriteBack();
  void Project();
  void SweepMovers();
  void CollectContacts();
  void Deliver();
  void Purge(std::uint64_t colliderId);
  template <class T>
  static void Unlist(std::vector<T*>& list, T& item);
  // The same for a list with a parallel list of touched flags.
  template <class T>
  static void Unlist(std::vector<T*>& list, std::vector<std::uint8_t>& touched, T& item);
  // The body's shape is to be built again.
  void Reshape(Rigidbody& body);
  // Whether a component on the collider's object or its body's has a hook for such an event (asked for
  // both colliders of every touching pair at every step).
  static bool Listens(Collider& collider, bool trigger, EventKind kind) {
    if (collider._listenersSeen != Component::contactListenersAdded()) SeeListeners(collider);
    const bool stay = kind == EventKind::Stay;
    const std::uint8_t hook = trigger ? (stay ? Component::kTriggerStay : Component::kTriggerEnterExit)
                                      : (stay ? Component::kCollisionStay : Component::kCollisionEnterExit);
    return (collider._listeners & hook) != 0;
  }
  static void SeeListeners(Collider& collider);
  static bool PairAllowed(const btCollisionObject& a, const btCollisionObject& b);
  static btTransform Principal(const Rigidbody& body);
  // Where the body's transform is, from the Bullet body (Bullet's frame sits at the centre of mass).
  static btTransform BodyPose(const Rigidbody& body);
  // The collider's shape relative to its body's transform.
  static btTransform ShapeLocal(const Collider& collider);
  void AddRaw(Collider& first, Collider& second, bool trigger, const btManifoldPoint* point, bool swapped);

  static constexpr float kNominalStep = 0.02f;  // the step the solver's correction rates are tuned for
  static constexpr float kJointErp = 0.6f;
  static constexpr int kSolverIterations = 14;  // 12 lets a landing ragdoll's joints part too far

  Scene* _scene;
  float _stepScale = 1.f;
  bool _stepping = false;  // within Step, before Bullet's own step
  std::unique_ptr<btDefaultCollisionConfiguration> _configuration;
  std::unique_ptr<btCollisionDispatcher> _dispatcher;
  std::unique_ptr<btDbvtBroadphase> _broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
  std::unique_ptr<btDiscreteDynamicsWorld> _dynamics;
  struct Filter;
  std::unique_ptr<Filter> _filter;

  std::vector<Collider*> _colliders;
  std::vector<Rigidbody*> _bodies;
  // Parallel to _colliders and _bodies: kTouched when the next refresh looks at it, kEveryStep when every
  // refresh does. Kept apart from the components so that a refresh with little to do reads little.
  std::vector<std::uint8_t> _colliderTouched;
  std::vector<std::uint8_t> _bodyTouched;
  static constexpr std::uint8_t kTouched = 1, kEveryStep = 2;
  std::vector<CharacterJoint*> _joints;
  std::unordered_map<const GameObject*, Rigidbody*> _bodyByObject;
  bool _associationDirty = false;
  bool _refiltered = false;

  std::vector<Pair> _pairs;  // touching last step, sorted by (a, b)
  std::vector<Pair> _found;  // this step
  std::vector<Contact> _contacts;
  std::vector<Event> _events;
  std::vector<Sweep> _sweeps;
  std::vector<std::pair<Rigidbody*, btTransform>> _ccdBefore;
  std::vector<std::pair<std::int32_t, Rigidbody*>> _written;
  std::vector<Raw> _raws;
  std::vector<std::uint32_t> _rawOrder;  // _raws by pair, as indices (small to move); kept for the next step
  std::vector<Contact> _rawContacts;
  Collision _collision;  // reused for every delivered contact: a resting ragdoll allocates nothing
};

}  // namespace platform
