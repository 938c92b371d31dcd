#include "platform/physics/internal/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

namespace {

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

// A transform is only told of a change while it is clean (a dirty one stops the walk down the hierarchy):
// whatever the world has seen of it, it leaves clean, so that the next change reaches it.
void Rearm(const Transform& t) {
  (void)t.localToWorldMatrix();
}

std::int32_t Depth(const Transform* t) {
  std::int32_t depth = 0;
  for (const Transform* p = t->parent(); p; p = p->parent()) ++depth;
  return depth;
}

}  // namespace

// ---- keeping Bullet in step with the components ----

Rigidbody* PhysicsWorld::FindBody(const Collider& c) const {
  for (const Transform* t = c.transform(); t; t = t->parent()) {
    auto it = _bodyByObject.find(t->gameObject());
    if (it != _bodyByObject.end()) return it->second;
  }
  return nullptr;
}

btTransform PhysicsWorld::Principal(const Rigidbody& b) {
  return b._link->principal;
}

btTransform PhysicsWorld::BodyPose(const Rigidbody& b) {
  return b._link->Apply(b._body->getWorldTransform(), b._link->toPose);
}

btTransform PhysicsWorld::ShapeLocal(const Collider& c) {
  btTransform offset;
  offset.setIdentity();
  offset.setOrigin(ToBt(c.Offset(c._builtScale)));
  return ToBt(c._localPosition, c._localRotation) * offset;
}

void PhysicsWorld::Refresh() {
  // A body came or went: every collider looks again for the body it belongs to.
  if (_associationDirty) {
    for (std::uint8_t& touched : _colliderTouched) touched |= kTouched;
  }
  // What was left to do (a shape that could not be built, a pose that was not finite) is tried again at
  // the next refresh.
  for (std::size_t i = 0; i < _colliders.size(); ++i) {
    if (_colliderTouched[i] == 0) continue;
    _colliderTouched[i] &= ~kTouched;
    Collider& c = *_colliders[i];
    RefreshCollider(c);
    Rearm(*c.transform());
    if (c._needsAttach || c._shapeDirty) _colliderTouched[i] |= kTouched;
  }
  _associationDirty = false;
  for (std::size_t i = 0; i < _bodies.size(); ++i) {
    if (_bodyTouched[i] == 0) continue;
    _bodyTouched[i] = 0;
    RefreshBody(*_bodies[i]);
    Rearm(*_bodies[i]->transform());
  }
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
  // A collider on its body's own object belongs to that body for as long as the body is in the world.
  const bool ownBody = body && body->gameObject() == go;
  if (!ownBody && (moved || c._needsAttach || _associationDirty)) body = FindBody(c);
  if (c.NeedsRebuild(body && !body->_isKinematic)) c._shapeDirty = true;
  if (moved && t->scaleStamp() != c._seenScaleStamp) {
    if (!Near(SafeScale(*t), c._builtScale, 1e-6f)) c._shapeDirty = true;
    c._seenScaleStamp = t->scaleStamp();
  }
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
      Reshape(*body);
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
    Reshape(*c._attached);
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
  c._listenersSeen = Collider::kNotSeen;  // the body's object may have listeners
  RemoveOwnObject(c);
  if (Rigidbody* b = c._attached) {
    std::erase(b->_colliders, &c);
    RemoveBodyObject(*b);
    Reshape(*b);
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
    Reshape(*body);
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
      Touch(c);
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

void PhysicsWorld::UpdateAabb(btCollisionObject& object) {
  // In a step, Bullet boxes every active object itself before it looks for contacts.
  if (!_stepping || !object.isActive()) _dynamics->updateSingleAabb(&object);
}

void PhysicsWorld::PlaceFollowers(Rigidbody& b) {
  if (b._carried.size() == b._colliders.size()) return;
  const btTransform pose = BodyPose(b);
  for (Collider* c : b._colliders) {
    if (!c->_object) continue;
    c->_object->setWorldTransform(pose * ShapeLocal(*c));
    UpdateAabb(*c->_object);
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
  const btTransform target = b._link->Apply(ToBt(position, rotation), b._link->principal);
  if (b._isKinematic) {
    // Bullet derives the kinematic velocity from the last step's pose, so the body is carried, not dropped.
    if (b._collisionDetectionMode != CollisionDetectionMode::Discrete) {
      _sweeps.push_back({&b, body->getWorldTransform(), target});
    }
    body->setWorldTransform(target);
  } else {
    body->setWorldTransform(target);
    body->setInterpolationWorldTransform(target);
    // The world inertia follows the new orientation now; Bullet would refresh it only after the next step,
    // whose solver would turn the body with the old one.
    body->updateInertiaTensor();
    body->activate(true);
  }
  UpdateAabb(*body);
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
  b._link->single = b._carried.size() == 1 ? b._carried[0] : nullptr;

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
  b._link->principal = ToBt(principalPosition, principalRotation);
  b._link->toPose = b._link->principal.inverse();
  b._link->principalTurns = !(b._link->principal.getBasis() == btMatrix3x3::getIdentity());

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

// ---- poses back after the step ----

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
  // What the world wrote itself is no news to it. The transforms are left clean: a transform that stays
  // dirty tells nobody when its parent moves.
  for (const auto& [depth, b] : _written) {
    b->_seenStamp = b->transform()->changeStamp();
    Rearm(*b->transform());
    if (!b->_shapeDirty) _bodyTouched[b->_worldIndex] &= ~kTouched;
    for (Collider* c : b->_colliders) {
      c->_seenStamp = c->transform()->changeStamp();
      Rearm(*c->transform());
      if (!c->_needsAttach && !c->_shapeDirty) _colliderTouched[c->_worldIndex] &= ~kTouched;
    }
    PlaceFollowers(*b);
  }
}

}  // namespace platform
