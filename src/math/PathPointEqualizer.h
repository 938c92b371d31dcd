#pragma once

#include <span>
#include <vector>

#include <glm/vec3.hpp>

// Points at arc lengths 0, stepLength, 2 * stepLength, ... strictly inside the polyline (its last point is
// not added). The walk is bounded at 10000 steps; hitting the bound logs an error and returns what was
// placed.
class PathPointEqualizer {
 public:
  static std::vector<glm::vec3> Equalize(std::span<const glm::vec3> points, float stepLength);
};
