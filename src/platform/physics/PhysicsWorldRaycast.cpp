/*
 * Finds the nearest collider along a ray by running Bullet's ray test and putting the result into
 * the engine's terms. The ray is checked, then shortened to the stretch that can meet anything,
 * while RayCallback decides hit by hit which colliders count by trigger setting and layer mask.
 * The caller's RaycastHit is written only on success, so it keeps its old contents when false
 * comes back.
 */
#include "platform/physics/internal/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace platform {

namespace {

// Distance along a unit ray to where it leaves the box, or a negative value when it misses.
float ExitDistance(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& lo,
                   const glm::vec3& hi) {
  // Starting tNear at 0 rules out what lies behind the origin: a box wholly behind gives a
  // negative tFar, hence a miss. From x = -5 along +x, a box from -1 to 1 gives t1 = 4 and t2 = 6,
  // so 6 is returned if the origin is within the box on the other axes.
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
    // For a compound shape Bullet passes the child's index as the triangle index, and ColliderAt
    // looks it up among the body's carried colliders.
    Collider* c =
        link ? link->ColliderAt(result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1)
             : nullptr;
    // A rejected hit returns the fraction unchanged, so the ray is not shortened and a collider
    // behind this one can still be found.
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

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::int32_t layerMask) {
  const float length = glm::length(ray.direction);
  // The distance test is written as a negation so that a NaN maxDistance is refused too.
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
  // The tested segment is reach long, so a fraction of 0.25 with a reach of 20 is a distance of 5.
  hit.distance = callback.m_closestHitFraction * reach;
  hit.point = ray.GetPoint(hit.distance);
  const glm::vec3 normal = ToGlm(callback.m_hitNormalWorld);
  hit.normal = glm::length(normal) > 1e-6f ? glm::normalize(normal) : -ray.direction;
  hit.collider = callback.collider;
  return true;
}

}  // namespace platform
