#pragma once

#include <glm/glm.hpp>

namespace platform {

// A half line in world space; `direction` is of unit length when made by the engine.
struct Ray {
  glm::vec3 origin{0.f};
  glm::vec3 direction{0.f, 0.f, 1.f};

  Ray() = default;
  Ray(const glm::vec3& o, const glm::vec3& d) : origin(o), direction(d) {}
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace platform
