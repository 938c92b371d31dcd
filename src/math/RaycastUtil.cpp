/*
 * Solves dot(origin + t * direction, planeUp) = dot(planePosition, planeUp) for t, so the length
 * of planeUp cancels out.
 */
#include "math/RaycastUtil.h"

#include <glm/geometric.hpp>

glm::vec3 RaycastUtil::Plane(glm::vec3 origin, glm::vec3 direction, glm::vec3 planePosition,
                             glm::vec3 planeUp) {
  const float t =
      (glm::dot(planePosition, planeUp) - glm::dot(origin, planeUp)) / glm::dot(direction, planeUp);
  return origin + direction * t;
}
