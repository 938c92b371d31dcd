/*
 * Maps each scene to its physics world, found by the scene's address and created on first request.
 * The static lookups go through the installed system, so they return null or zeroed numbers
 * without one.
 */
#include "platform/physics/PhysicsSystem.h"

#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace platform {

PhysicsSystem* PhysicsSystem::s_instance = nullptr;

struct PhysicsSystem::Entry {
  Scene* scene;
  std::unique_ptr<PhysicsWorld> world;
};

PhysicsSystem::PhysicsSystem() {
  s_instance = this;
}

PhysicsSystem::~PhysicsSystem() {
  // Worlds let go of the components still registered with them.
  _worlds.clear();
  // A system constructed later may have taken over the pointer; it must stay installed.
  if (s_instance == this) s_instance = nullptr;
}

void PhysicsSystem::OnFixedStep() {
  const float dt = Time::fixedDeltaTime();
  // Indexed on purpose: a callback run by Step may request another scene's world, and that
  // push_back would invalidate iterators.
  for (std::size_t i = 0; i < _worlds.size(); ++i) _worlds[i]->world->Step(dt);
}

PhysicsWorld* PhysicsSystem::WorldFor(Scene& scene) {
  if (!s_instance) return nullptr;
  for (auto& e : s_instance->_worlds) {
    if (e->scene == &scene) return e->world.get();
  }
  auto entry = std::make_unique<Entry>(Entry{&scene, std::make_unique<PhysicsWorld>(scene)});
  PhysicsWorld* world = entry->world.get();
  s_instance->_worlds.push_back(std::move(entry));
  return world;
}

PhysicsWorld* PhysicsSystem::ActiveWorld() {
  Scene* scene = Scene::active();
  return scene ? WorldFor(*scene) : nullptr;
}

PhysicsStats PhysicsSystem::ActiveStats() {
  const PhysicsWorld* world = ActiveWorld();
  return world ? world->stats() : PhysicsStats{};
}

}  // namespace platform
