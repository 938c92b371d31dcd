#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

bool IsFinite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

Collider* PhysicsLink::ColliderAt(int index) const {
  if (collider) return collider;
  if (!body) return nullptr;
  const auto& carried = body->_carried;
  if (carried.size() == 1) return carried[0];
  if (index >= 0 && static_cast<std::size_t>(index) < carried.size())
    return carried[static_cast<std::size_t>(index)];
  return nullptr;
}

namespace {

const PhysicsLink* LinkOf(const btCollisionObject* object) {
  return object ? static_cast<const PhysicsLink*>(object->getUserPointer()) : nullptr;
}

std::string NameOf(const Component& c) {
  return c.gameObject() ? "'" + c.gameObject()->name() + "'" : std::string("?");
}

// The transform's world pose, or false (and a logged error, once until it recovers) when it is not finite.
bool PoseOf(const Transform& t, glm::vec3& position, glm::quat& rotation, bool& logged) {
  position = t.position();
  rotation = t.rotation();
  if (IsFinite(position) && IsFinite(rotation)) {
    logged = false;
    return true;
  }
  if (!logged) {
    logged = true;
    Log::Error("Physics: the transform of " + NameOf(t) +
               " is not finite; its physics object keeps its last valid pose");
  }
  return false;
}

glm::vec3 SafeScale(const Transform& t) {
  glm::vec3 s = glm::abs(t.lossyScale());
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(s[i])) s[i] = 1.f;
  }
  return s;
}

bool Near(const glm::vec3& a, const glm::vec3& b, float tolerance) {
  return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(tolerance)));
}

bool Near(const glm::quat& a, const glm::quat& b, float tolerance) {
  return std::abs(glm::dot(a, b)) >= 1.f - tolerance;
}

// The half size of the smallest side of a shape's box: how far it may move in a step without skipping
// through something as thin as itself.
float InnerRadius(const btCollisionShape& shape) {
  if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE)
    return static_cast<const btSphereShape&>(shape).getRadius();
  btVector3 lo, hi;
  btTransform identity;
  identity.setIdentity();
  shape.getAabb(identity, lo, hi);
  const btVector3 half = (hi - lo) * 0.5f;
  return half[half.minAxis()];
}

std::int32_t Depth(const Transform* t) {
  std::int32_t depth = 0;
  for (const Transform* p = t->parent(); p; p = p->parent()) ++depth;
  return depth;
}

// Distance along a unit ray to where it leaves the box, or a negative value when it misses.
float ExitDistance(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& lo,
                   const glm::vec3& hi) {
  float tNear = 0.f, tFar = kInfinity;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(direction[i]) < 1e-12f) {
      if (origin[i] < lo[i] || origin[i] > hi[i]) return -1.f;
      continue;
    }
    const float t1 = (lo[i] - origin[i]) / direction[i];
    const float t2 = (hi[i] - origin[i]) / direction[i];
    tNear = std::max(tNear, std::min(t1, t2));
    tFar = std::min(tFar, std::max(t1, t2));
    if (tNear > tFar) return -1.f;
  }
  return tFar;
}

struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, std::int32_t layerMask, bool hitTriggers)
      : ClosestRayResultCallback(from, to), layerMask(layerMask), hitTriggers(hitTriggers) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return LinkOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)) != nullptr;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    const PhysicsLink* link = LinkOf(result.m_collisionObject);
    Collider* c =
        link ? link->ColliderAt(result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1)
             : nullptr;
    if (!c || (c->isTrigger() && !hitTriggers)) return m_closestHitFraction;
    const std::int32_t layer = c->gameObject()->layer();
    if ((static_cast<std::uint32_t>(layerMask) & (1u << layer)) == 0) return m_closestHitFraction;
    collider = c;
    return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
  }
  std::int32_t layerMask;
  bool hitTriggers;
  Collider* collider = nullptr;
};

}  // namespace

template <class T>
void PhysicsWorld::Unlist(std::vector<T*>& list, T& item) {
  const std::size_t index = item._worldIndex;
  if (index >= list.size() || list[index] != &item) return;
  list[index] = list.back();
  list[index]->_worldIndex = index;
  list.pop_back();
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

// Collects every trigger a fast mover passed through in one step.
struct PhysicsWorld::SweepCallback final : btCollisionWorld::ConvexResultCallback {
  SweepCallback(PhysicsWorld& world, const btCollisionObject& self, Collider& mover)
      : world(world), self(self), mover(mover) {
    m_collisionFilterGroup = self.getBroadphaseHandle()->m_collisionFilterGroup;
    m_collisionFilterMask = self.getBroadphaseHandle()->m_collisionFilterMask;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return other != &self && ConvexResultCallback::needsCollision(proxy) && PairAllowed(self, *other);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                           bool /*normalInWorldSpace*/) override {
    const PhysicsLink* link = LinkOf(result.m_hitCollisionObject);
    Collider* hit =
        link ? link->ColliderAt(result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1)
             : nullptr;
    if (hit && hit != &mover && (hit->isTrigger() || mover.isTrigger())) {
      world.AddRaw(mover, *hit, true, nullptr, false);
    }
    return m_closestHitFraction;  // keep looking: every trigger on the way counts
  }
  PhysicsWorld& world;
  const btCollisionObject& self;
  Collider& mover;
};

PhysicsWorld::PhysicsWorld(Scene& scene) : _scene(&scene) {
  _configuration = std::make_unique<btDefaultCollisionConfiguration>();
  _dispatcher = std::make_unique<btCollisionDispatcher>(_configuration.get());
  _broadphase = std::make_unique<btDbvtBroadphase>();
  _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  _dynamics = std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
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
  for (CharacterJoint* j : _joints) {
    if (j->_constraint) ApplyLimits(*j);
  }
}

PhysicsWorld::~PhysicsWorld() {
  for (CharacterJoint* j : _joints) {
    DropJoint(*j);
    j->_world = nullptr;
  }
  for (Collider* c : _colliders) {
    RemoveOwnObject(*c);
    c->_world = nullptr;
    c->_attached = nullptr;
  }
  for (Rigidbody* b : _bodies) {
    RemoveBodyObject(*b);
    b->_colliders.clear();
    b->_carried.clear();
    b->_body.reset();
    b->_world = nullptr;
  }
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
  if (!c._link) c._link = std::make_unique<PhysicsLink>();
  c._needsAttach = true;
  c._seenStamp = 0;
  c._seenLayer = -1;
}

void PhysicsWorld::Remove(Collider& c) {
  Purge(c.instanceId());
  Detach(c);
  Unlist(_colliders, c);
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
  if (!b._link) b._link = std::make_unique<PhysicsLink>();
  b._link->body = &b;
  b._shapeDirty = true;
  _associationDirty = true;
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
  auto it = _bodyByObject.find(b.gameObject());
  if (it != _bodyByObject.end() && it->second == &b) _bodyByObject.erase(it);
  Unlist(_bodies, b);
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
}

void PhysicsWorld::BodyChanged(Rigidbody& b) {
  b._shapeDirty = true;
  for (Collider* c : b._colliders) {
    if (c->NeedsRebuild(!b._isKinematic)) c->_shapeDirty = true;
  }
}

void PhysicsWorld::Refilter() {
  for (Collider* c : _colliders) c->_needsAttach = true;
  for (Rigidbody* b : _bodies) b->_shapeDirty = true;
}

void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
  _dynamics->setGravity(ToBt(gravity));
  for (Rigidbody* b : _bodies) b->ApplyMaterialSettings();
}

// ---- keeping Bullet in step with the components ----

Rigidbody* PhysicsWorld::FindBody(const Collider& c) const {
  for (const Transform* t = c.transform(); t; t = t->parent()) {
    auto it = _bodyByObject.find(t->gameObject());
    if (it != _bodyByObject.end()) return it->second;
  }
  return nullptr;
}

btTransform PhysicsWorld::Principal(const Rigidbody& b) {
  return ToBt(b._principalPosition, b._principalRotation);
}

btTransform PhysicsWorld::BodyPose(const Rigidbody& b) {
  return b._body->getWorldTransform() * Principal(b).inverse();
}

btTransform PhysicsWorld::ShapeLocal(const Collider& c) {
  btTransform offset;
  offset.setIdentity();
  offset.setOrigin(ToBt(c.Offset(c._builtScale)));
  return ToBt(c._localPosition, c._localRotation) * offset;
}

void PhysicsWorld::Refresh() {
  for (std::size_t i = 0; i < _colliders.size(); ++i) RefreshCollider(*_colliders[i]);
  _associationDirty = false;
  for (std::size_t i = 0; i < _bodies.size(); ++i) RefreshBody(*_bodies[i]);
  for (std::size_t i = 0; i < _joints.size(); ++i) RefreshJoint(*_joints[i]);
}

void PhysicsWorld::RefreshCollider(Collider& c) {
  GameObject* go = c.gameObject();
  Transform* t = go->transform();
  const std::uint64_t stamp = t->changeStamp();
  const bool moved = stamp != c._seenStamp;
  if (go->layer() != c._seenLayer) {
    c._seenLayer = go->layer();
    c._needsAttach = true;
  }
  Rigidbody* body = c._attached;
  if (moved || c._needsAttach || _associationDirty) body = FindBody(c);
  if (c.NeedsRebuild(body && !body->_isKinematic)) c._shapeDirty = true;
  if (moved && !Near(SafeScale(*t), c._builtScale, 1e-6f)) c._shapeDirty = true;
  if (c._shapeDirty) RebuildShape(c);
  if (c._needsAttach || body != c._attached) {
    Attach(c, body);
  } else if (moved && body && body->gameObject() != go) {
    // A child collider that moved against its body changes the body's shape.
    const glm::quat inverse = glm::inverse(body->transform()->rotation());
    const glm::vec3 p = inverse * (t->position() - body->transform()->position());
    const glm::quat q = glm::normalize(inverse * t->rotation());
    if (IsFinite(p) && IsFinite(q) &&
        (!Near(p, c._localPosition, 1e-5f) || !Near(q, c._localRotation, 1e-7f))) {
      c._localPosition = p;
      c._localRotation = q;
      body->_shapeDirty = true;
    }
  }
  if (moved && !c._attached && c._object) {
    glm::vec3 p;
    glm::quat q;
    if (PoseOf(*t, p, q, c._nonFiniteLogged)) {
      c._localPosition = p;
      c._localRotation = q;
      c._object->setWorldTransform(ShapeLocal(c));
      _dynamics->updateSingleAabb(c._object.get());
    }
  }
  c._seenStamp = stamp;
}

void PhysicsWorld::RebuildShape(Collider& c) {
  if (c._attached) {
    RemoveBodyObject(*c._attached);  // its shape may hold the old one
    c._attached->_shapeDirty = true;
  }
  RemoveOwnObject(c);
  c._builtScale = SafeScale(*c.transform());
  c._shape = c.BuildShape(c._builtScale);
  c._shapeDirty = false;
  c._needsAttach = true;
  if (!c._shape)
    Log::Warning("Collider on " + NameOf(c) + " describes no shape (no geometry); it takes no part");
}

void PhysicsWorld::Detach(Collider& c) {
  RemoveOwnObject(c);
  if (Rigidbody* b = c._attached) {
    std::erase(b->_colliders, &c);
    RemoveBodyObject(*b);
    b->_shapeDirty = true;
  }
  c._attached = nullptr;
}

void PhysicsWorld::Attach(Collider& c, Rigidbody* body) {
  Detach(c);
  c._needsAttach = false;
  c._link->collider = &c;
  if (body) {
    c._attached = body;
    body->_colliders.push_back(&c);
    body->_shapeDirty = true;
    Transform* t = c.transform();
    Transform* bt = body->transform();
    if (t == bt) {
      c._localPosition = glm::vec3(0.f);
      c._localRotation = glm::quat(1.f, 0.f, 0.f, 0.f);
    } else {
      const glm::quat inverse = glm::inverse(bt->rotation());
      c._localPosition = inverse * (t->position() - bt->position());
      c._localRotation = glm::normalize(inverse * t->rotation());
    }
    return;
  }
  AddOwnObject(c);
}

void PhysicsWorld::AddOwnObject(Collider& c) {
  if (!c._shape) return;
  Rigidbody* body = c._attached;
  btTransform pose;
  if (body) {
    pose = BodyPose(*body) * ShapeLocal(c);
  } else {
    glm::vec3 p;
    glm::quat q;
    if (!PoseOf(*c.transform(), p, q, c._nonFiniteLogged)) {
      c._needsAttach = true;  // tried again once the transform is valid
      return;
    }
    c._localPosition = p;
    c._localRotation = q;
    pose = ShapeLocal(c);
  }
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(c._shape.get());
  c._link->body = body;
  c._link->collider = &c;
  object->setUserPointer(c._link.get());
  int flags = body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (c._isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  object->setCollisionFlags(flags);
  object->setFriction(0.6f);
  object->setWorldTransform(pose);
  const std::int32_t layer = c.gameObject()->layer();
  _dynamics->addCollisionObject(object.get(), static_cast<int>(1u << layer),
                                static_cast<int>(Physics::CollisionMaskOf(layer)));
  object->forceActivationState(body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  c._object = std::move(object);
}

void PhysicsWorld::RemoveOwnObject(Collider& c) {
  if (!c._object) return;
  _dynamics->removeCollisionObject(c._object.get());
  c._object.reset();
}

void PhysicsWorld::RemoveBodyObject(Rigidbody& b) {
  for (Collider* c : b._colliders) RemoveOwnObject(*c);
  if (!b._inWorld) return;
  _dynamics->removeRigidBody(b._body.get());
  b._inWorld = false;
}

void PhysicsWorld::PlaceFollowers(Rigidbody& b) {
  if (b._carried.size() == b._colliders.size()) return;
  const btTransform pose = BodyPose(b);
  for (Collider* c : b._colliders) {
    if (!c->_object) continue;
    c->_object->setWorldTransform(pose * ShapeLocal(*c));
    _dynamics->updateSingleAabb(c->_object.get());
  }
}

void PhysicsWorld::RefreshBody(Rigidbody& b) {
  if (b.gameObject()->layer() != b._seenLayer) b._shapeDirty = true;
  if (b._shapeDirty) {
    RebuildBody(b);
    return;
  }
  Transform* t = b.transform();
  const std::uint64_t stamp = t->changeStamp();
  if (stamp == b._seenStamp) return;
  b._seenStamp = stamp;
  glm::vec3 p;
  glm::quat q;
  if (PoseOf(*t, p, q, b._nonFiniteLogged)) MoveBody(b, p, q);
}

void PhysicsWorld::MoveBody(Rigidbody& b, const glm::vec3& position, const glm::quat& rotation) {
  btRigidBody* body = b._body.get();
  const btTransform target = ToBt(position, rotation) * Principal(b);
  if (b._isKinematic) {
    // Bullet derives the kinematic velocity from the last step's pose, so the body is carried, not dropped.
    if (b._collisionDetectionMode != CollisionDetectionMode::Discrete) {
      _sweeps.push_back({&b, body->getWorldTransform(), target});
    }
    body->setWorldTransform(target);
  } else {
    body->setWorldTransform(target);
    body->setInterpolationWorldTransform(target);
    body->activate(true);
  }
  _dynamics->updateSingleAabb(body);
  PlaceFollowers(b);
}

void PhysicsWorld::RebuildBody(Rigidbody& b) {
  RemoveBodyObject(b);
  Transform* t = b.transform();
  glm::vec3 position(0.f);
  glm::quat rotation(1.f, 0.f, 0.f, 0.f);
  if (!PoseOf(*t, position, rotation, b._nonFiniteLogged) && b._body) {
    const btTransform last = BodyPose(b);
    position = ToGlm(last.getOrigin());
    rotation = ToGlm(last.getRotation());
  }
  if (!std::isfinite(b._mass) || b._mass <= 0.f) b._mass = 1.f;

  // Solid colliders make the body's shape; its triggers then ride along as objects of their own. A body
  // of triggers only is itself a trigger.
  std::vector<Collider*> shaped;
  for (Collider* c : b._colliders) {
    if (c->_shape) shaped.push_back(c);
  }
  b._carried.clear();
  for (Collider* c : shaped) {
    if (!c->_isTrigger) b._carried.push_back(c);
  }
  b._triggerOnly = b._carried.empty() && !shaped.empty();
  if (b._triggerOnly) b._carried = shaped;

  btCollisionShape* shape = nullptr;
  btTransform principal;
  principal.setIdentity();
  btVector3 inertia(0.f, 0.f, 0.f);
  b._compound.reset();
  float inner = kInfinity;
  if (b._carried.empty()) {
    if (!b._placeholder) b._placeholder = std::make_unique<btSphereShape>(0.05f);
    shape = b._placeholder.get();
    inertia = btVector3(0.1f, 0.1f, 0.1f) * b._mass;
    inner = 0.05f;
  } else if (b._carried.size() == 1) {
    Collider& c = *b._carried[0];
    principal = ShapeLocal(c);
    shape = c._shape.get();
    shape->calculateLocalInertia(b._mass, inertia);
    inner = InnerRadius(*shape);
  } else {
    b._compound = std::make_unique<btCompoundShape>(b._carried.size() > 8);
    std::vector<btScalar> masses;
    float total = 0.f;
    for (Collider* c : b._carried) total += c->Volume(c->_builtScale);
    for (Collider* c : b._carried) {
      b._compound->addChildShape(ShapeLocal(*c), c->_shape.get());
      const float share =
          total > 0.f ? c->Volume(c->_builtScale) / total : 1.f / static_cast<float>(b._carried.size());
      masses.push_back(b._mass * share);
      inner = std::min(inner, InnerRadius(*c->_shape));
    }
    b._compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    const btTransform toPrincipal = principal.inverse();
    for (int i = 0; i < b._compound->getNumChildShapes(); ++i) {
      b._compound->updateChildTransform(i, toPrincipal * ShapeLocal(*b._carried[static_cast<std::size_t>(i)]),
                                        false);
    }
    b._compound->recalculateLocalAabb();
    shape = b._compound.get();
  }
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(inertia[i]) || inertia[i] <= 0.f) inertia[i] = 1e-4f * b._mass;
  }
  b._innerRadius = std::isfinite(inner) ? inner : 0.f;

  const glm::vec3 principalPosition = ToGlm(principal.getOrigin());
  const glm::quat principalRotation = glm::normalize(ToGlm(principal.getRotation()));
  const bool created = !b._body;
  if (created) {
    btRigidBody::btRigidBodyConstructionInfo info(b._mass, nullptr, shape, inertia);
    b._body = std::make_unique<btRigidBody>(info);
    b._body->setLinearVelocity(ToBt(b._velocity));
    b._body->setAngularVelocity(ToBt(b._angularVelocity));
    b._body->setUserPointer(b._link.get());
    b._body->setFriction(0.6f);
  } else {
    b._body->setCollisionShape(shape);
  }
  if (created || !Near(principalPosition, b._principalPosition, 1e-6f) ||
      !Near(principalRotation, b._principalRotation, 1e-9f)) {
    ++b._revision;  // joints rebuild their frames
  }
  b._principalPosition = principalPosition;
  b._principalRotation = principalRotation;

  btRigidBody* body = b._body.get();
  int flags = body->getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (b._isKinematic) {
    body->setMassProps(0.f, btVector3(0.f, 0.f, 0.f));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  } else {
    body->setMassProps(b._mass, inertia);
  }
  if (b._triggerOnly) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  body->setCollisionFlags(flags);
  body->updateInertiaTensor();
  const btTransform world = ToBt(position, rotation) * principal;
  body->setWorldTransform(world);
  body->setInterpolationWorldTransform(world);
  body->setInterpolationLinearVelocity(body->getLinearVelocity());
  body->setInterpolationAngularVelocity(body->getAngularVelocity());
  b.ApplyMaterialSettings();

  const std::int32_t layer = b.gameObject()->layer();
  const int mask = b._carried.empty() ? 0 : static_cast<int>(Physics::CollisionMaskOf(layer));
  _dynamics->addRigidBody(body, static_cast<int>(1u << layer), mask);
  b.ApplyMaterialSettings();  // adding resets gravity
  if (b._isKinematic) {
    body->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    body->forceActivationState(ACTIVE_TAG);
    body->activate(true);
  }
  b._inWorld = true;
  b._shapeDirty = false;
  b._seenStamp = t->changeStamp();
  b._seenLayer = layer;
  for (Collider* c : shaped) {
    if (std::find(b._carried.begin(), b._carried.end(), c) == b._carried.end()) AddOwnObject(*c);
  }
}

// ---- joints ----

void PhysicsWorld::RefreshJoint(CharacterJoint& j) {
  Rigidbody* body = j.gameObject()->GetComponent<Rigidbody>();
  if (!body || body->_world != this || !body->_inWorld) {
    if (!body && !j._warned) {
      j._warned = true;
      Log::Warning("CharacterJoint on " + NameOf(j) +
                   " needs a Rigidbody on the same object; it does nothing");
    }
    DropJoint(j);
    return;
  }
  Rigidbody* connected = j._connectedBody.get();
  if (connected == body) {
    if (!j._warned) {
      j._warned = true;
      Log::Warning("CharacterJoint on " + NameOf(j) + " is connected to its own body; it does nothing");
    }
    DropJoint(j);
    return;
  }
  if (connected && (connected->_world != this || !connected->_inWorld)) {
    DropJoint(j);  // the partner is inactive: no joint until it is back
    return;
  }
  if (j._constraint && !j._dirty && body == j._builtBody && connected == j._builtConnected &&
      body->_revision == j._builtRevision &&
      (!connected || connected->_revision == j._builtConnectedRevision)) {
    return;
  }
  BuildJoint(j, *body, connected);
}

void PhysicsWorld::DropJoint(CharacterJoint& j) {
  if (j._constraint) {
    _dynamics->removeConstraint(j._constraint.get());
    j._constraint.reset();
  }
  j._builtBody = nullptr;
  j._builtConnected = nullptr;
}

namespace {

// Orthonormal joint frame: x along the twist axis, z along the swing axis made perpendicular to it.
glm::quat JointBasis(const glm::vec3& axis, const glm::vec3& swingAxis) {
  glm::vec3 x = glm::length(axis) > 1e-6f ? glm::normalize(axis) : glm::vec3(1.f, 0.f, 0.f);
  glm::vec3 z = swingAxis - x * glm::dot(swingAxis, x);
  if (glm::length(z) < 1e-4f) {
    z = std::abs(x.y) < 0.9f ? glm::cross(x, glm::vec3(0.f, 1.f, 0.f))
                             : glm::cross(x, glm::vec3(1.f, 0.f, 0.f));
  }
  z = glm::normalize(z);
  const glm::vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

struct JointSpans {
  float swing1, swing2, twist, twistMiddle;  // radians
};

JointSpans SpansOf(const CharacterJoint& j) {
  auto degrees = [](float v) { return std::isfinite(v) ? v : 0.f; };
  float low = std::clamp(degrees(j.lowTwistLimit().limit), -177.f, 177.f);
  float high = std::clamp(degrees(j.highTwistLimit().limit), -177.f, 177.f);
  if (low > high) std::swap(low, high);
  return {glm::radians(std::clamp(degrees(j.swing1Limit().limit), 0.f, 177.f)),
          glm::radians(std::clamp(degrees(j.swing2Limit().limit), 0.f, 177.f)),
          glm::radians((high - low) * 0.5f), glm::radians((high + low) * 0.5f)};
}

}  // namespace

void PhysicsWorld::BuildJoint(CharacterJoint& j, Rigidbody& body, Rigidbody* connected) {
  DropJoint(j);
  const btTransform poseA = BodyPose(body);
  const glm::vec3 anchor = j._anchor * body.transform()->lossyScale();
  const btTransform frameLocalA =
      ToBt(IsFinite(anchor) ? anchor : glm::vec3(0.f), JointBasis(j._axis, j._swingAxis));
  if (!connected && j._frameInBodySpace) {
    // The partner is gone: hold the joint where it last was.
    j._hasConnectedFrame = j._hasFallback;
    j._connectedPosition = j._fallbackPosition;
    j._connectedRotation = j._fallbackRotation;
    j._frameInBodySpace = false;
  }
  if (!j._hasConnectedFrame) {
    const btTransform world = poseA * frameLocalA;
    const btTransform local = connected ? BodyPose(*connected).inverse() * world : world;
    j._connectedPosition = ToGlm(local.getOrigin());
    j._connectedRotation = ToGlm(local.getRotation());
    j._hasConnectedFrame = true;
    j._frameInBodySpace = connected != nullptr;
    j._hasFallback = false;
  }
  // The twist range is centred on the frame, so the frame turns to the middle of the authored range.
  btTransform twistMiddle;
  twistMiddle.setIdentity();
  twistMiddle.setRotation(btQuaternion(btVector3(1.f, 0.f, 0.f), SpansOf(j).twistMiddle));
  const btTransform frameLocalB = ToBt(j._connectedPosition, j._connectedRotation) * twistMiddle;
  const btTransform frameA = Principal(body).inverse() * frameLocalA;
  const btTransform frameB = connected ? Principal(*connected).inverse() * frameLocalB : frameLocalB;
  btRigidBody& rbB = connected ? *connected->_body : btTypedConstraint::getFixedBody();
  j._constraint = std::make_unique<btConeTwistConstraint>(*body._body, rbB, frameA, frameB);
  ApplyLimits(j);
  _dynamics->addConstraint(j._constraint.get(), !j._enableCollision);
  j._builtBody = &body;
  j._builtConnected = connected;
  j._builtRevision = body._revision;
  j._builtConnectedRevision = connected ? connected->_revision : 0;
  j._dirty = false;
  // Pairs made before the bodies were joined would keep their stale contacts.
  auto clean = [this](Rigidbody& b) {
    if (b._inWorld)
      _dynamics->getPairCache()->cleanProxyFromPairs(b._body->getBroadphaseHandle(), _dispatcher.get());
    for (Collider* c : b._colliders) {
      if (c->_object)
        _dynamics->getPairCache()->cleanProxyFromPairs(c->_object->getBroadphaseHandle(), _dispatcher.get());
    }
  };
  if (!j._enableCollision) {
    clean(body);
    if (connected) clean(*connected);
  }
}

void PhysicsWorld::ApplyLimits(CharacterJoint& j) {
  const JointSpans spans = SpansOf(j);
  j._constraint->setLimit(spans.swing1, spans.swing2, spans.twist, 1.f, kLimitBias * _stepScale, 1.f);
}

void PhysicsWorld::Project() {
  for (CharacterJoint* j : _joints) {
    if (!j->_enableProjection || !j->_constraint || !j->_builtBody || j->_builtBody->_isKinematic) continue;
    btRigidBody& a = *j->_builtBody->_body;
    const btTransform& frameA = j->_constraint->getAFrame();
    const btTransform fb = j->_constraint->getRigidBodyB().getWorldTransform() * j->_constraint->getBFrame();
    btTransform ta = a.getWorldTransform();
    bool changed = false;
    if (j->_projectionAngle < 180.f) {
      const JointSpans spans = SpansOf(*j);
      const float slack = glm::radians(j->_projectionAngle);
      glm::quat q = glm::normalize(ToGlm(fb.getRotation().inverse() * (ta * frameA).getRotation()));
      if (q.w < 0.f) q = -q;
      // Swing-twist split about the frame's x axis.
      const float twistLength = std::sqrt(q.w * q.w + q.x * q.x);
      const glm::quat twist = twistLength > 1e-6f ? glm::quat(q.w / twistLength, q.x / twistLength, 0.f, 0.f)
                                                  : glm::quat(1.f, 0.f, 0.f, 0.f);
      const glm::quat swing = q * glm::inverse(twist);
      const float twistAngle = 2.f * std::atan2(twist.x, twist.w);
      const float twistLimit = spans.twist + slack;
      const float newTwist = std::clamp(twistAngle, -twistLimit, twistLimit);
      const float swingAngle = 2.f * std::acos(std::clamp(std::abs(swing.w), 0.f, 1.f));
      glm::vec3 swingAxis(0.f, swing.y, swing.z);
      float newSwing = swingAngle;
      if (glm::length(swingAxis) > 1e-6f) {
        swingAxis = glm::normalize(swingAxis) * (swing.w < 0.f ? -1.f : 1.f);
        const float s1 = std::max(spans.swing1, 1e-3f), s2 = std::max(spans.swing2, 1e-3f);
        const float ellipse = 1.f / std::sqrt((swingAxis.y / s2) * (swingAxis.y / s2) +
                                              (swingAxis.z / s1) * (swingAxis.z / s1));
        newSwing = std::min(swingAngle, ellipse + slack);
      }
      if (newTwist != twistAngle || newSwing != swingAngle) {
        const glm::quat fixedTwist = glm::angleAxis(newTwist, glm::vec3(1.f, 0.f, 0.f));
        const glm::quat fixedSwing =
            glm::length(swingAxis) > 1e-6f ? glm::angleAxis(newSwing, swingAxis) : swing;
        const btQuaternion frameRotation = fb.getRotation() * ToBt(fixedSwing * fixedTwist);
        const btVector3 anchor = (ta * frameA).getOrigin();
        ta.setRotation(frameRotation * frameA.getRotation().inverse());
        ta.setOrigin(anchor - ta.getBasis() * frameA.getOrigin());
        changed = true;
      }
    }
    const btVector3 gap = fb.getOrigin() - (ta * frameA).getOrigin();
    const float length = gap.length();
    if (length > j->_projectionDistance && std::isfinite(length)) {
      ta.setOrigin(ta.getOrigin() + gap * (1.f - j->_projectionDistance / length));
      changed = true;
    }
    if (changed) {
      a.setWorldTransform(ta);
      a.setInterpolationWorldTransform(ta);
    }
  }
}

// ---- the step ----

void PhysicsWorld::Step(float dt) {
  Refresh();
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
  if (std::isfinite(dt) && dt > 0.f) _dynamics->stepSimulation(dt, 1, dt);
  Project();
  WriteBack();
  for (const auto& [body, before] : _ccdBefore)
    _sweeps.push_back({body, before, body->_body->getWorldTransform()});
  SweepMovers();
  CollectContacts();
  Deliver();
}

void PhysicsWorld::WriteBack() {
  _written.clear();
  for (Rigidbody* b : _bodies) {
    if (b->_inWorld && !b->_isKinematic && b->_body->isActive())
      _written.emplace_back(Depth(b->transform()), b);
  }
  // Parents first: a child's world pose is written relative to its parent's new one.
  std::sort(_written.begin(), _written.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (const auto& [depth, b] : _written) {
    const btTransform pose = BodyPose(*b);
    const glm::vec3 p = ToGlm(pose.getOrigin());
    const glm::quat q = glm::normalize(ToGlm(pose.getRotation()));
    if (!IsFinite(p) || !IsFinite(q)) {
      Log::Error("Physics: the body of " + NameOf(*b) + " left the finite range; it is put back at rest");
      glm::vec3 tp;
      glm::quat tq;
      if (PoseOf(*b->transform(), tp, tq, b->_nonFiniteLogged)) {
        const btTransform back = ToBt(tp, tq) * Principal(*b);
        b->_body->setWorldTransform(back);
        b->_body->setInterpolationWorldTransform(back);
      }
      b->_body->setLinearVelocity(btVector3(0.f, 0.f, 0.f));
      b->_body->setAngularVelocity(btVector3(0.f, 0.f, 0.f));
      continue;
    }
    b->transform()->SetPositionAndRotation(p, q);
  }
  for (const auto& [depth, b] : _written) {
    b->_seenStamp = b->transform()->changeStamp();
    for (Collider* c : b->_colliders) c->_seenStamp = c->transform()->changeStamp();
    PlaceFollowers(*b);
  }
}

void PhysicsWorld::SweepMovers() {
  for (const Sweep& s : _sweeps) {
    Rigidbody& b = *s.body;
    if (b._world != this || !b._inWorld) continue;
    const float distance = (s.to.getOrigin() - s.from.getOrigin()).length();
    if (!(distance > 0.5f * std::max(b._innerRadius, 1e-3f))) continue;
    const btTransform toPose = Principal(b).inverse();
    for (Collider* c : b._colliders) {
      if (!c->_shape || !c->_shape->isConvex()) continue;
      const btCollisionObject& self = c->_object ? *c->_object : *b._body;
      if (!self.getBroadphaseHandle()) continue;
      const btTransform local = toPose * ShapeLocal(*c);
      SweepCallback callback(*this, self, *c);
      _dynamics->convexSweepTest(static_cast<const btConvexShape*>(c->_shape.get()), s.from * local,
                                 s.to * local, callback);
    }
  }
  _sweeps.clear();
}

void PhysicsWorld::AddRaw(Collider& first, Collider& second, bool trigger, const btManifoldPoint* point,
                          bool swapped) {
  Raw raw{first.instanceId(), second.instanceId(), &first, &second, trigger, point != nullptr, {}};
  if (point) {
    raw.contact.point = (ToGlm(point->getPositionWorldOnA()) + ToGlm(point->getPositionWorldOnB())) * 0.5f;
    raw.contact.normalOnSecond = ToGlm(point->m_normalWorldOnB) * (swapped ? -1.f : 1.f);
    raw.contact.separation = point->getDistance();
    raw.contact.impulse = point->getAppliedImpulse();
  }
  if (raw.a > raw.b) {
    std::swap(raw.a, raw.b);
    std::swap(raw.first, raw.second);
    raw.contact.normalOnSecond = -raw.contact.normalOnSecond;
  }
  _raws.push_back(raw);
}

void PhysicsWorld::CollectContacts() {
  const int manifolds = _dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = _dispatcher->getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const PhysicsLink* l0 = LinkOf(m->getBody0());
    const PhysicsLink* l1 = LinkOf(m->getBody1());
    if (!l0 || !l1) continue;
    for (int k = 0; k < points; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      Collider* c0 = l0->ColliderAt(pt.m_index0);
      Collider* c1 = l1->ColliderAt(pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const bool trigger = c0->_isTrigger || c1->_isTrigger;
      if (pt.getDistance() > (trigger ? 0.f : Physics::kContactOffset)) continue;
      AddRaw(*c0, *c1, trigger, trigger ? nullptr : &pt, false);
    }
    // Bullet keeps contact points from earlier steps while they drift along the normal, so a collider that
    // passed through a trigger would stay "inside" it. Triggers have no response to warm-start: their
    // points are dropped and found afresh in the next step, unless nothing of the pair moves (asleep).
    const int flags = m->getBody0()->getCollisionFlags() | m->getBody1()->getCollisionFlags();
    if ((flags & btCollisionObject::CF_NO_CONTACT_RESPONSE) &&
        (m->getBody0()->isActive() || m->getBody1()->isActive())) {
      m->clearManifold();
    }
  }
  std::sort(_raws.begin(), _raws.end(),
            [](const Raw& x, const Raw& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; });
  _found.clear();
  _contacts.clear();
  for (const Raw& r : _raws) {
    if (_found.empty() || _found.back().a != r.a || _found.back().b != r.b) {
      const auto at = static_cast<std::uint32_t>(_contacts.size());
      _found.push_back({r.a, r.b, r.first, r.second, r.trigger, at, at});
    }
    if (r.hasContact) {
      _contacts.push_back(r.contact);
      _found.back().contactEnd = static_cast<std::uint32_t>(_contacts.size());
    }
  }
  _raws.clear();

  // Enter for new pairs, stay for kept ones, exit for lost ones.
  _events.clear();
  std::size_t i = 0, k = 0;
  auto event = [this](EventKind kind, const Pair& p) {
    _events.push_back({kind, p.trigger, p.first, p.second, p.contactBegin, p.contactEnd});
  };
  while (i < _pairs.size() || k < _found.size()) {
    if (k == _found.size() ||
        (i < _pairs.size() &&
         (_pairs[i].a < _found[k].a || (_pairs[i].a == _found[k].a && _pairs[i].b < _found[k].b)))) {
      Pair lost = _pairs[i++];
      lost.contactBegin = lost.contactEnd = 0;
      event(EventKind::Exit, lost);
    } else if (i == _pairs.size() || _found[k].a != _pairs[i].a || _found[k].b != _pairs[i].b) {
      event(EventKind::Enter, _found[k++]);
    } else {
      event(EventKind::Stay, _found[k++]);
      ++i;
    }
  }
  _pairs.swap(_found);
}

void PhysicsWorld::Purge(std::uint64_t id) {
  std::erase_if(_pairs, [id](const Pair& p) { return p.a == id || p.b == id; });
}

namespace {

template <class Hook>
void Call(Component& c, const char* where, Hook&& hook) {
  try {
    hook(c);
  } catch (const std::exception& e) {
    Log::Exception(e, std::string(where) + " on " + NameOf(c));
  } catch (...) {
    Log::Exception("unknown exception in " + std::string(where) + " on " + NameOf(c),
                   Log::CaptureStackTrace());
  }
}

const char* HookName(bool trigger, int kind) {
  static const char* const names[2][3] = {{"OnCollisionEnter", "OnCollisionStay", "OnCollisionExit"},
                                          {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"}};
  return names[trigger ? 1 : 0][kind];
}

}  // namespace

void PhysicsWorld::Deliver() {
  for (const Event& e : _events) {
    for (int side = 0; side < 2; ++side) {
      const Ref<Collider>& selfRef = side == 0 ? e.first : e.second;
      const Ref<Collider>& otherRef = side == 0 ? e.second : e.first;
      Collider* self = selfRef.get();
      Collider* other = otherRef.get();
      // A collider switched off by an earlier callback has forgotten its contacts.
      if (!self || !other || self->_world != this || other->_world != this) continue;
      _receivers.clear();
      GameObject* go = self->gameObject();
      for (const auto& c : go->components()) {
        if (c.get() != go->transform()) _receivers.emplace_back(c.get());
      }
      if (Rigidbody* body = self->_attached; body && body->gameObject() != go) {
        for (const auto& c : body->gameObject()->components()) {
          if (c.get() != body->transform()) _receivers.emplace_back(c.get());
        }
      }
      Collision& collision = _collision;
      collision.contacts.clear();
      collision.impulse = glm::vec3(0.f);
      if (!e.trigger) {
        collision.collider = other;
        collision.rigidbody = other->_attached;
        collision.gameObject = other->gameObject();
        collision.transform = other->transform();
        const glm::vec3 selfVelocity = self->_attached ? self->_attached->velocity() : glm::vec3(0.f);
        const glm::vec3 otherVelocity = other->_attached ? other->_attached->velocity() : glm::vec3(0.f);
        collision.relativeVelocity = otherVelocity - selfVelocity;
        const float sign = side == 0 ? 1.f : -1.f;  // normals are kept on the second collider
        for (std::uint32_t k = e.contactBegin; k < e.contactEnd; ++k) {
          const Contact& ct = _contacts[k];
          collision.contacts.push_back({ct.point, ct.normalOnSecond * sign, ct.separation, self, other});
          collision.impulse += ct.normalOnSecond * sign * ct.impulse;
        }
      }
      const int kind = static_cast<int>(e.kind);
      const char* where = HookName(e.trigger, kind);
      for (const Ref<Component>& ref : _receivers) {
        Component* c = ref.get();
        other = otherRef.get();
        if (!c || !other || !c->enabled() || !c->gameObject()->activeInHierarchy()) continue;
        Call(*c, where, [&](Component& target) {
          if (e.trigger) {
            if (kind == 0) target.OnTriggerEnter(*other);
            if (kind == 1) target.OnTriggerStay(*other);
            if (kind == 2) target.OnTriggerExit(*other);
          } else {
            if (kind == 0) target.OnCollisionEnter(collision);
            if (kind == 1) target.OnCollisionStay(collision);
            if (kind == 2) target.OnCollisionExit(collision);
          }
        });
      }
    }
  }
  _events.clear();
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::int32_t layerMask) {
  const float length = glm::length(ray.direction);
  if (!IsFinite(ray.origin) || !IsFinite(ray.direction) || std::abs(length - 1.f) > 1e-3f ||
      !(maxDistance > 0.f)) {
    return false;
  }
  if (_colliders.empty()) return false;
  // An unlimited ray is cut where it leaves everything there is, so hit distances keep their precision.
  btVector3 lo, hi;
  _broadphase->getBroadphaseAabb(lo, hi);
  const float exit =
      ExitDistance(ray.origin, ray.direction, ToGlm(lo) - glm::vec3(1.f), ToGlm(hi) + glm::vec3(1.f));
  if (exit < 0.f) return false;
  const float reach = std::min(maxDistance, exit);
  const btVector3 from = ToBt(ray.origin);
  const btVector3 to = ToBt(ray.origin + ray.direction * reach);
  RayCallback callback(from, to, layerMask, Physics::queriesHitTriggers());
  _dynamics->rayTest(from, to, callback);
  if (!callback.hasHit() || !callback.collider) return false;
  hit.distance = callback.m_closestHitFraction * reach;
  hit.point = ray.GetPoint(hit.distance);
  const glm::vec3 normal = ToGlm(callback.m_hitNormalWorld);
  hit.normal = glm::length(normal) > 1e-6f ? glm::normalize(normal) : -ray.direction;
  hit.collider = callback.collider;
  return true;
}

}  // namespace platform
