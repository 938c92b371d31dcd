#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Bounds.h"
#include "platform/core/Ray.h"

namespace platform {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct RaycastHit {
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};
  float distance = 0.f;
  Collider* collider = nullptr;  // valid during the current call only
  Rigidbody* rigidbody() const;
  Transform* transform() const;
};

enum class ForceMode : std::uint8_t {
  Force,           // mass-dependent, spread over the next step
  Impulse,         // mass-dependent, at once
  VelocityChange,  // mass-independent, at once
  Acceleration,    // mass-independent, spread over the next step
};

enum class CollisionDetectionMode : std::uint8_t {
  Discrete,
  Continuous,
  ContinuousDynamic,
  ContinuousSpeculative,
};

struct ContactPoint {
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};  // points from the other collider towards this one
  float separation = 0.f;
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What a collision callback is told about the other side. Pointers are valid during the callback only.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // the other collider's rigidbody, or null
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  glm::vec3 relativeVelocity{0.f};  // velocity of the other side minus this side's
  glm::vec3 impulse{0.f};           // total impulse that resolved the contact in the last step
  std::vector<ContactPoint> contacts;
  std::int32_t contactCount() const { return static_cast<std::int32_t>(contacts.size()); }
};

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

}  // namespace platform
