#pragma once

#include <glm/glm.hpp>

namespace platform {

// A half line in world space: origin + t * direction for t >= 0. The direction is normalised on
// construction (a zero direction stays zero).
struct Ray {
  Ray() = default;
  Ray(const glm::vec3& o, const glm::vec3& d) : origin(o) {
    const float len = glm::length(d);
    direction = len > 1e-20f ? d / len : glm::vec3(0.f);
  }
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }

  glm::vec3 origin{0.f};
  glm::vec3 direction{0.f, 0.f, 1.f};
};

}  // namespace platform
