#include "platform/physics/internal/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

std::string NameOf(const Component& c) {
  return c.gameObject() ? "'" + c.gameObject()->name() + "'" : std::string("?");
}

template <class T>
void PhysicsWorld::Unlist(std::vector<T*>& list, T& item) {
  const std::size_t index = item._worldIndex;
  if (index >= list.size() || list[index] != &item) return;
  list[index] = list.back();
  list[index]->_worldIndex = index;
  list.pop_back();
}

template <class T>
void PhysicsWorld::Unlist(std::vector<T*>& list, std::vector<std::uint8_t>& touched, T& item) {
  const std::size_t index = item._worldIndex;
  if (index >= list.size() || list[index] != &item) return;
  touched[index] = touched.back();
  touched.pop_back();
  Unlist(list, item);
}

void PhysicsWorld::Touch(Collider& c) {
  if (c._world == this) _colliderTouched[c._worldIndex] |= kTouched;
}

void PhysicsWorld::Touch(Rigidbody& b) {
  if (b._world == this) _bodyTouched[b._worldIndex] |= kTouched;
}

void PhysicsWorld::Reshape(Rigidbody& b) {
  b._shapeDirty = true;
  Touch(b);
}

// Broadphase filter: layers through the proxies' group and mask, then the engine's pairing rules.
struct PhysicsWorld::Filter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0) return false;
    if ((p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) return false;
    return PairAllowed(*static_cast<const btCollisionObject*>(p0->m_clientObject),
                       *static_cast<const btCollisionObject*>(p1->m_clientObject));
  }
};

namespace {

// Bullet empties its list of predictive (continuous collision) contacts at every step with clear(), which
// frees the storage, and fills it again; this world keeps the storage, so that fast bodies allocate nothing.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void createPredictiveContacts(btScalar timeStep) override {
    for (int i = 0; i < m_predictiveManifolds.size(); ++i)
      m_dispatcher1->releaseManifold(m_predictiveManifolds[i]);
    m_predictiveManifolds.resize(0);
    if (m_nonStaticRigidBodies.size() > 0)
      createPredictiveContactsInternal(&m_nonStaticRigidBodies[0], m_nonStaticRigidBodies.size(), timeStep);
  }
};

// The solver's work lists grow to the largest scene they have seen and stay; made roomy for a few
// ragdolls at once from the start, so that a fall or a fight's first contacts allocate nothing.
class ConstraintSolver final : public btSequentialImpulseConstraintSolver {
 public:
  ConstraintSolver() {
    m_tmpSolverBodyPool.reserve(256);
    m_tmpSolverContactConstraintPool.reserve(1024);
    m_tmpSolverNonContactConstraintPool.reserve(1024);
    m_tmpSolverContactFrictionConstraintPool.reserve(2048);
    m_orderTmpConstraintPool.reserve(1024);
    m_orderNonContactConstraintPool.reserve(1024);
    m_orderFrictionConstraintPool.reserve(2048);
    m_tmpConstraintSizesPool.reserve(256);
  }
};

// Room for the contact bookkeeping of a busy scene, for the same reason.
constexpr std::size_t kReservedPairs = 512;

// Bullet's pools of contact manifolds and collision algorithms hold 4096 of each by default, about 4 MiB
// written through at every start. The levels played by the bot need at most 336 manifolds and 322
// algorithms at once (all levels, winning or blocking); past the pools Bullet takes them from the heap.
constexpr int kManifoldPool = 512;
constexpr int kAlgorithmPool = 512;

}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : _scene(&scene) {
  _pairs.reserve(kReservedPairs);
  _found.reserve(kReservedPairs);
  _raws.reserve(kReservedPairs * 2);
  _rawOrder.reserve(kReservedPairs * 2);
  _rawContacts.reserve(kReservedPairs * 2);
  _contacts.reserve(kReservedPairs * 2);
  _events.reserve(kReservedPairs * 2);
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
  _configuration = std::make_unique<btDefaultCollisionConfiguration>(pools);
  _dispatcher = std::make_unique<btCollisionDispatcher>(_configuration.get());
  _broadphase = std::make_unique<btDbvtBroadphase>();
  _solver = std::make_unique<ConstraintSolver>();
  _dynamics = std::make_unique<DynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                              _configuration.get());
  _filter = std::make_unique<Filter>();
  _dynamics->getPairCache()->setOverlapFilterCallback(_filter.get());
  // Static objects are refreshed by hand when they move; only active ones need a new box every step.
  _dynamics->setForceUpdateAllAabbs(false);
  _dynamics->setGravity(ToBt(Physics::gravity()));
  _dynamics->getDispatchInfo().m_allowedCcdPenetration = 0.001f;
  btContactSolverInfo& solver = _dynamics->getSolverInfo();
  // Penetration is always pushed out with pseudo velocities that do not survive the step; otherwise a
  // millimetre of overlap becomes metres per second when a step lasts a slow-motion instant.
  solver.m_splitImpulse = 1;
  solver.m_splitImpulsePenetrationThreshold = 0.f;
  solver.m_numIterations = kSolverIterations;
  ApplyStepScale(1.f);
}

void PhysicsWorld::ApplyStepScale(float scale) {
  // Joint drift is corrected at a rate per second of game time, not per step, so a resting ragdoll stays
  // at rest however short the steps become (the error-correction velocity is error x bias / step).
  _stepScale = scale;
  _dynamics->getSolverInfo().m_erp = kJointErp * scale;
}

PhysicsWorld::~PhysicsWorld() {
  for (CharacterJoint* j : _joints) {
    DropJoint(*j);
    j->_world = nullptr;
  }
  for (Collider* c : _colliders) {
    RemoveOwnObject(*c);
    if (Transform* t = c->watched()) t->Unwatch(*c);
    c->_world = nullptr;
    c->_attached = nullptr;
  }
  for (Rigidbody* b : _bodies) {
    if (Transform* t = b->watched()) t->Unwatch(*b);
    RemoveBodyObject(*b);
    b->_colliders.clear();
    b->_carried.clear();
    b->_link->single = nullptr;
    b->_body.reset();
    b->_world = nullptr;
  }
}

PhysicsStats PhysicsWorld::stats() const {
  PhysicsStats stats;
  stats.touchingPairs = _pairs.size();
  stats.manifolds = _dispatcher->getNumManifolds();
  stats.solvedJoints = _dynamics->getNumConstraints();
  const btCollisionObjectArray& objects = _dynamics->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    if (!objects[i]->isStaticOrKinematicObject() && objects[i]->isActive()) ++stats.awakeBodies;
  }
  return stats;
}

// ---- pairing rules ----

bool PhysicsWorld::PairAllowed(const btCollisionObject& a, const btCollisionObject& b) {
  const PhysicsLink* la = LinkOf(&a);
  const PhysicsLink* lb = LinkOf(&b);
  if (!la || !lb) return false;
  if (!la->body && !lb->body) return false;  // two static colliders never meet
  if (la->body && la->body == lb->body) return false;
  const bool trigger =
      ((a.getCollisionFlags() | b.getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
  auto dynamic = [](const PhysicsLink& l) { return l.body && !l.collider && !l.body->_isKinematic; };
  if (!trigger && !dynamic(*la) && !dynamic(*lb)) return false;  // nothing would move, nothing is reported
  if (la->body && lb->body && la->body->_body && lb->body->_body &&
      !la->body->_body->checkCollideWith(lb->body->_body.get())) {
    return false;  // joined without collision
  }
  return true;
}

// ---- registration ----

void PhysicsWorld::Add(Collider& c) {
  c._world = this;
  c._worldIndex = _colliders.size();
  _colliders.push_back(&c);
  _colliderTouched.push_back(c._checkedEveryStep ? kTouched | kEveryStep : kTouched);
  if (!c._link) c._link = std::make_unique<PhysicsLink>();
  c._needsAttach = true;
  c._seenStamp = 0;
  c._seenScaleStamp = 0;
  c._seenLayer = -1;
  c._listenersSeen = Collider::kNotSeen;
  c.transform()->Watch(c);
}

void PhysicsWorld::Remove(Collider& c) {
  Purge(c.instanceId());
  for (Event& e : _events) {  // events still to be delivered in this step
    if (e.first == &c) e.first = nullptr;
    if (e.second == &c) e.second = nullptr;
  }
  Detach(c);
  if (Transform* t = c.watched()) t->Unwatch(c);
  Unlist(_colliders, _colliderTouched, c);
  c._world = nullptr;
}

void PhysicsWorld::Add(Rigidbody& b) {
  if (!_bodyByObject.emplace(b.gameObject(), &b).second) {
    Log::Warning("Rigidbody: " + NameOf(b) + " already has a Rigidbody; the second one is ignored");
    return;
  }
  b._world = this;
  b._worldIndex = _bodies.size();
  _bodies.push_back(&b);
  _bodyTouched.push_back(kTouched);
  if (!b._link) b._link = std::make_unique<PhysicsLink>();
  b._link->body = &b;
  b._shapeDirty = true;
  _associationDirty = true;
  b.transform()->Watch(b);
}

void PhysicsWorld::Remove(Rigidbody& b) {
  for (CharacterJoint* j : _joints) {
    if (j->_builtConnected == &b && j->_constraint) {
      // Remember where the partner was, in case it is gone for good.
      const btTransform w = j->_constraint->getRigidBodyB().getWorldTransform() * j->_constraint->getBFrame();
      j->_fallbackPosition = ToGlm(w.getOrigin());
      j->_fallbackRotation = ToGlm(w.getRotation());
      j->_hasFallback = true;
    }
    if (j->_builtBody == &b || j->_builtConnected == &b) {
      DropJoint(*j);
      j->_dirty = true;
    }
  }
  RemoveBodyObject(b);
  if (b._body) {
    b._velocity = ToGlm(b._body->getLinearVelocity());
    b._angularVelocity = ToGlm(b._body->getAngularVelocity());
  }
  for (Collider* c : b._colliders) {
    RemoveOwnObject(*c);
    c->_attached = nullptr;
    c->_needsAttach = true;
  }
  b._colliders.clear();
  b._carried.clear();
  b._link->single = nullptr;
  auto it = _bodyByObject.find(b.gameObject());
  if (it != _bodyByObject.end() && it->second == &b) _bodyByObject.erase(it);
  if (Transform* t = b.watched()) t->Unwatch(b);
  Unlist(_bodies, _bodyTouched, b);
  b._world = nullptr;
  b._body.reset();
  b._compound.reset();
  b._placeholder.reset();
  _associationDirty = true;
}

void PhysicsWorld::Add(CharacterJoint& j) {
  j._world = this;
  j._worldIndex = _joints.size();
  _joints.push_back(&j);
  j._dirty = true;
}

void PhysicsWorld::Remove(CharacterJoint& j) {
  DropJoint(j);
  Unlist(_joints, j);
  j._world = nullptr;
}

void PhysicsWorld::TriggerChanged(Collider& c) {
  Purge(c.instanceId());
  c._needsAttach = true;
  Touch(c);
}

void PhysicsWorld::BodyChanged(Rigidbody& b) {
  Reshape(b);
  for (Collider* c : b._colliders) {
    if (c->NeedsRebuild(!b._isKinematic)) {
      c->_shapeDirty = true;
      Touch(*c);
    }
  }
}

void PhysicsWorld::Refilter() {
  for (Collider* c : _colliders) c->_needsAttach = true;
  for (Rigidbody* b : _bodies) b->_shapeDirty = true;
  for (std::uint8_t& touched : _colliderTouched) touched |= kTouched;
  for (std::uint8_t& touched : _bodyTouched) touched |= kTouched;
}

void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
  _dynamics->setGravity(ToBt(gravity));
  for (Rigidbody* b : _bodies) b->ApplyMaterialSettings();
}

// ---- the step ----

void PhysicsWorld::Step(float dt) {
  const bool steps = std::isfinite(dt) && dt > 0.f;
  _stepping = steps;
  Refresh();
  _stepping = false;
  const float scale = std::isfinite(dt) ? std::clamp(dt / kNominalStep, 0.f, 1.f) : 1.f;
  if (scale != _stepScale) ApplyStepScale(scale);
  _ccdBefore.clear();
  for (Rigidbody* b : _bodies) {
    if (!b->_inWorld || b->_isKinematic) continue;
    btRigidBody& body = *b->_body;
    const btScalar spin = body.getAngularVelocity().length();
    if (spin > b->_maxAngularVelocity && spin > 0.f) {
      body.setAngularVelocity(body.getAngularVelocity() * (b->_maxAngularVelocity / spin));
    }
    if (b->_collisionDetectionMode != CollisionDetectionMode::Discrete)
      _ccdBefore.emplace_back(b, body.getWorldTransform());
  }
  // One fixed substep of exactly dt: tiny slow-motion steps stay steps, never rounded to nothing.
  if (steps) _dynamics->stepSimulation(dt, 1, dt);
  Project();
  WriteBack();
  for (const auto& [body, before] : _ccdBefore)
    _sweeps.push_back({body, before, body->_body->getWorldTransform()});
  SweepMovers();
  CollectContacts();
  Deliver();
}

}  // namespace platform
