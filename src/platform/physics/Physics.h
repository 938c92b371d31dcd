#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/physics/PhysicsTypes.h"

namespace platform {

// Scene queries and world settings. Queries run against the physics world of the active scene, brought up
// to date with the transforms first; without an installed physics system they hit nothing.
class Physics {
 public:
  static constexpr std::int32_t kIgnoreRaycastLayer = 2;
  static constexpr std::int32_t kAllLayers = -1;
  static constexpr std::int32_t kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
  // Solid colliders closer than this count as touching for collision callbacks (triggers need overlap).
  static constexpr float kContactOffset = 0.01f;

  // Nearest hit along the ray within maxDistance, on colliders whose object's layer is in layerMask.
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      std::int32_t layerMask = kDefaultRaycastLayers);
  static bool Raycast(const Ray& ray, float maxDistance, std::int32_t layerMask, RaycastHit& hit) {
    return Raycast(ray, hit, maxDistance, layerMask);
  }

  // Whether raycasts report trigger colliders (they do by default).
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool hit);

  static glm::vec3 gravity();
  static void SetGravity(const glm::vec3& gravity);

  // The layer collision matrix, symmetric; every pair collides by default.
  static void IgnoreLayerCollision(std::int32_t layer1, std::int32_t layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(std::int32_t layer1, std::int32_t layer2);
  // Bit i set when `layer` collides with layer i.
  static std::uint32_t CollisionMaskOf(std::int32_t layer);

  // Moves bodies to transforms written since the last step (queries do this themselves).
  static void SyncTransforms();

  // Back to the defaults (tests).
  static void ResetSettings();
};

}  // namespace platform
