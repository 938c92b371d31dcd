#pragma once

#include <glm/vec3.hpp>

class RaycastUtil {
 public:
  // Where the line origin + t * direction meets the plane through planePosition with normal planeUp (of any
  // length). t may be negative. A direction parallel to the plane gives non-finite coordinates; callers pass
  // rays that cross it.
  static glm::vec3 Plane(glm::vec3 origin, glm::vec3 direction, glm::vec3 planePosition, glm::vec3 planeUp);
};
