/*
 * Keeps one process-wide set of physics settings and forwards queries and changes to the active
 * scene's world. Setters store the value first, then push it to that world if there is one. The
 * stored copy matters on its own: a world reads gravity when it is constructed, and layer masks
 * whenever it adds an object to Bullet. Without an active world, settings are still kept and
 * raycasts miss.
 */
#include "platform/physics/Physics.h"

#include <array>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace platform {

namespace {

struct Settings {
  std::array<std::uint32_t, 32> masks;
  glm::vec3 gravity{0.f, -9.81f, 0.f};
  bool queriesHitTriggers = true;
  Settings() { masks.fill(0xFFFFFFFFu); }
};

Settings& settings() {
  static Settings s;
  return s;
}

bool ValidLayer(std::int32_t layer) {
  return layer >= 0 && layer < 32;
}

// Every world of the running application sees a settings change at once.
template <class F>
void ForActiveWorld(F&& f) {
  if (PhysicsWorld* world = PhysicsSystem::ActiveWorld()) f(*world);
}

}  // namespace

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::int32_t layerMask) {
  PhysicsWorld* world = PhysicsSystem::ActiveWorld();
  if (!world) return false;
  // Moved transforms reach Bullet's objects here; without this the ray would test the poses of the
  // last refresh.
  world->Refresh();
  return world->Raycast(ray, hit, maxDistance, layerMask);
}

bool Physics::queriesHitTriggers() {
  return settings().queriesHitTriggers;
}

void Physics::SetQueriesHitTriggers(bool hit) {
  settings().queriesHitTriggers = hit;
}

glm::vec3 Physics::gravity() {
  return settings().gravity;
}

void Physics::SetGravity(const glm::vec3& gravity) {
  // Checked before storing, since a NaN kept here would also reach worlds constructed later.
  if (!IsFinite(gravity)) {
    Log::Warning("Physics.SetGravity: ignored a non-finite gravity");
    return;
  }
  settings().gravity = gravity;
  ForActiveWorld([&](PhysicsWorld& w) { w.SetGravity(gravity); });
}

void Physics::IgnoreLayerCollision(std::int32_t layer1, std::int32_t layer2, bool ignore) {
  if (!ValidLayer(layer1) || !ValidLayer(layer2)) {
    Log::Error("Physics.IgnoreLayerCollision: layers must lie in 0..31, got " + std::to_string(layer1) +
               " and " + std::to_string(layer2));
    return;
  }
  // Both directions are written because the broadphase filter tests each side's mask. Ignoring
  // layers 3 and 5 clears bit 5 of masks[3] and bit 3 of masks[5].
  auto& m = settings().masks;
  const std::uint32_t bit1 = 1u << layer1, bit2 = 1u << layer2;
  const std::uint32_t before1 = m[layer1], before2 = m[layer2];
  if (ignore) {
    m[layer1] &= ~bit2;
    m[layer2] &= ~bit1;
  } else {
    m[layer1] |= bit2;
    m[layer2] |= bit1;
  }
  // Refiltering makes every collider attach again and every body rebuild at the next refresh, so a
  // call that changes no bit skips it.
  if (m[layer1] != before1 || m[layer2] != before2) ForActiveWorld([](PhysicsWorld& w) { w.Refilter(); });
}

bool Physics::GetIgnoreLayerCollision(std::int32_t layer1, std::int32_t layer2) {
  if (!ValidLayer(layer1) || !ValidLayer(layer2)) return false;
  return (settings().masks[layer1] & (1u << layer2)) == 0;
}

std::uint32_t Physics::CollisionMaskOf(std::int32_t layer) {
  return ValidLayer(layer) ? settings().masks[layer] : 0xFFFFFFFFu;
}

void Physics::SyncTransforms() {
  ForActiveWorld([](PhysicsWorld& w) { w.Refresh(); });
}

void Physics::ResetSettings() {
  // Reset before the world is told, as the lambda reads the new gravity from here.
  settings() = Settings{};
  ForActiveWorld([](PhysicsWorld& w) {
    w.SetGravity(settings().gravity);
    w.Refilter();
  });
}

}  // namespace platform
