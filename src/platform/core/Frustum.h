#pragma once

#include <array>

#include <glm/glm.hpp>

#include "platform/core/Bounds.h"

namespace platform {

// A view volume as six planes with unit normals pointing inwards, taken from a view-projection matrix
// whose clip space runs from -w to w on every axis.
struct Frustum {
  std::array<glm::vec4, 6> planes{};

  static Frustum FromViewProjection(const glm::mat4& m) {
    const glm::mat4 t = glm::transpose(m);
    Frustum f;
    f.planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (glm::vec4& plane : f.planes) {
      const float length = glm::length(glm::vec3(plane));
      // A degenerate matrix gives a plane without a direction: it keeps everything.
      plane = length > 0.f ? plane / length : glm::vec4(0.f, 0.f, 0.f, 1.f);
    }
    return f;
  }

  // False when the box lies wholly on the outer side of one plane. Conservative: a box just off a corner
  // of the volume may still count as inside.
  bool Intersects(const Bounds& b) const {
    for (const glm::vec4& p : planes) {
      const glm::vec3 n(p);
      const float reach = glm::dot(glm::abs(n), b.extents);
      if (glm::dot(n, b.center) + p.w < -reach) return false;
    }
    return true;
  }
};

}  // namespace platform
