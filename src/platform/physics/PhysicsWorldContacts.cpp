#include "platform/physics/internal/PhysicsWorld.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

// Collects every trigger a fast mover passed through in one step.
struct PhysicsWorld::SweepCallback final : btCollisionWorld::ConvexResultCallback {
  SweepCallback(PhysicsWorld& world, const btCollisionObject& self, Collider& mover)
      : world(world), self(self), mover(mover) {
    m_collisionFilterGroup = self.getBroadphaseHandle()->m_collisionFilterGroup;
    m_collisionFilterMask = self.getBroadphaseHandle()->m_collisionFilterMask;
  }
  // Only triggers are reported, so a solid mover skips solid objects before the costly time of impact:
  // trigger colliders always lie in objects without contact response.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!mover.isTrigger() && other->hasContactResponse()) return false;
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

// ---- contacts ----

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
  const auto at = static_cast<std::uint32_t>(_rawContacts.size());
  Raw raw{first.instanceId(), second.instanceId(), &first, &second, at, at, trigger};
  const bool reversed = raw.a > raw.b;
  if (reversed) {
    std::swap(raw.a, raw.b);
    std::swap(raw.first, raw.second);
  }
  if (point) {
    _rawContacts.push_back(
        {(ToGlm(point->getPositionWorldOnA()) + ToGlm(point->getPositionWorldOnB())) * 0.5f,
         ToGlm(point->m_normalWorldOnB) * (swapped != reversed ? -1.f : 1.f), point->getDistance(),
         point->getAppliedImpulse()});
  }
  // The points of one manifold come one after another: one record holds them all.
  if (!_raws.empty() && _raws.back().a == raw.a && _raws.back().b == raw.b && _raws.back().contactEnd == at) {
    _raws.back().contactEnd = static_cast<std::uint32_t>(_rawContacts.size());
    return;
  }
  raw.contactEnd = static_cast<std::uint32_t>(_rawContacts.size());
  _raws.push_back(raw);
}

void PhysicsWorld::SeeListeners(Collider& c) {
  std::uint8_t hooks = 0;
  auto gather = [&hooks](const GameObject& go) {
    for (const auto& component : go.components()) hooks |= component->hooks();
  };
  gather(*c.gameObject());
  if (c._attached && c._attached->gameObject() != c.gameObject()) gather(*c._attached->gameObject());
  c._listeners = hooks & Component::kContactHooks;
  c._listenersSeen = Component::contactListenersAdded();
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
      // A trigger pair carries no contacts: one point says it all when both objects are one collider each.
      if (trigger && l0->OneCollider() && l1->OneCollider()) break;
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
  // By pair, and a pair's contacts in the order they were found. Bullet keeps its manifolds in the same
  // order from step to step, so the last step's order mostly fits again; the order is total (ties broken
  // by index), so a fitting one is the very order a sort would make.
  const auto before = [this](std::uint32_t i, std::uint32_t k) {
    const Raw& x = _raws[i];
    const Raw& y = _raws[k];
    return x.a != y.a ? x.a < y.a : x.b != y.b ? x.b < y.b : i < k;
  };
  if (_rawOrder.size() != _raws.size() || !std::is_sorted(_rawOrder.begin(), _rawOrder.end(), before)) {
    _rawOrder.resize(_raws.size());
    std::iota(_rawOrder.begin(), _rawOrder.end(), 0u);
    std::sort(_rawOrder.begin(), _rawOrder.end(), before);
  }
  _found.clear();
  _contacts.clear();
  for (const std::uint32_t index : _rawOrder) {
    const Raw& r = _raws[index];
    if (_found.empty() || _found.back().a != r.a || _found.back().b != r.b) {
      const auto at = static_cast<std::uint32_t>(_contacts.size());
      _found.push_back({r.a, r.b, r.first, r.second, r.trigger, at, at});
    }
    _contacts.insert(_contacts.end(), _rawContacts.begin() + r.contactBegin,
                     _rawContacts.begin() + r.contactEnd);
    _found.back().contactEnd = static_cast<std::uint32_t>(_contacts.size());
  }
  _raws.clear();
  _rawContacts.clear();

  // Enter for new pairs, stay for kept ones, exit for lost ones; only where someone listens. A pair is
  // followed all the same, so that a listener added later hears of it from its next step.
  _events.clear();
  std::size_t i = 0, k = 0;
  auto event = [this](EventKind kind, const Pair& p) {
    if (!Listens(*p.first, p.trigger, kind) && !Listens(*p.second, p.trigger, kind)) return;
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
  // Callbacks may switch off or destroy colliders, components and objects. A collider leaving the world
  // clears itself out of the pending events (Remove), and each receiver is looked up afresh by its index,
  // so no step keeps a pointer across a callback without checking it again; no handle is taken per
  // receiver and event.
  for (std::size_t i = 0; i < _events.size(); ++i) {
    for (int side = 0; side < 2; ++side) {
      const Event& e = _events[i];
      auto self = [&e, side] { return side == 0 ? e.first : e.second; };
      auto other = [&e, side] { return side == 0 ? e.second : e.first; };
      // A collider switched off by an earlier callback has forgotten its contacts.
      if (!self() || !other() || self()->_world != this || other()->_world != this) continue;
      if (!Listens(*self(), e.trigger, e.kind)) continue;
      Collider& selfNow = *self();
      Collider& otherNow = *other();
      Collision& collision = _collision;
      collision.contacts.clear();
      collision.impulse = glm::vec3(0.f);
      if (!e.trigger) {
        collision.collider = &otherNow;
        collision.rigidbody = otherNow._attached;
        collision.gameObject = otherNow.gameObject();
        collision.transform = otherNow.transform();
        const glm::vec3 selfVelocity = selfNow._attached ? selfNow._attached->velocity() : glm::vec3(0.f);
        const glm::vec3 otherVelocity = otherNow._attached ? otherNow._attached->velocity() : glm::vec3(0.f);
        collision.relativeVelocity = otherVelocity - selfVelocity;
        const float sign = side == 0 ? 1.f : -1.f;  // normals are kept on the second collider
        for (std::uint32_t k = e.contactBegin; k < e.contactEnd; ++k) {
          const Contact& ct = _contacts[k];
          collision.contacts.push_back(
              {ct.point, ct.normalOnSecond * sign, ct.separation, &selfNow, &otherNow});
          collision.impulse += ct.normalOnSecond * sign * ct.impulse;
        }
      }
      const int kind = static_cast<int>(e.kind);
      const char* where = HookName(e.trigger, kind);
      // The components there are now; one added by a callback hears from the next step on.
      auto deliverTo = [&](GameObject& go, std::size_t count, auto&& stillThere) {
        for (std::size_t k = 0; k < count; ++k) {
          if (!stillThere() || !other()) return;
          const auto& components = go.components();
          if (k >= components.size()) return;
          Component* c = components[k].get();
          if (c == go.transform() || !c->enabled() || !go.activeInHierarchy()) continue;
          Collider& otherCollider = *other();
          Call(*c, where, [&](Component& target) {
            if (e.trigger) {
              if (kind == 0) target.OnTriggerEnter(otherCollider);
              if (kind == 1) target.OnTriggerStay(otherCollider);
              if (kind == 2) target.OnTriggerExit(otherCollider);
            } else {
              if (kind == 0) target.OnCollisionEnter(collision);
              if (kind == 1) target.OnCollisionStay(collision);
              if (kind == 2) target.OnCollisionExit(collision);
            }
          });
        }
      };
      // The collider's own object: its components never destroy it from their hooks.
      GameObject& go = *selfNow.gameObject();
      Rigidbody* body = selfNow._attached;
      GameObject* bodyObject = body && body->gameObject() != &go ? body->gameObject() : nullptr;
      const std::size_t bodyCount = bodyObject ? bodyObject->components().size() : 0;
      deliverTo(go, go.components().size(), [] { return true; });
      // Then the object of the body it belongs to, while the collider is still on that body (a body taken
      // away by a callback has let go of its colliders).
      if (bodyObject && self() && self()->_attached == body)
        deliverTo(*bodyObject, bodyCount, [&] { return self() && self()->_attached == body; });
    }
  }
  _events.clear();
}

}  // namespace platform
