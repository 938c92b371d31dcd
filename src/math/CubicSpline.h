#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "math/IntervalSpline.h"
#include "math/SplineInterval.h"

// A cubic Hermite fit through points at index times (point i at t = i) with central-difference tangents.
// Neighbouring steps are merged into one interval while the points between stay within maxError of it, so a
// maxError below the point spacing gives a Catmull-Rom curve through every point.
class CubicSpline : public IntervalSpline<glm::vec3, CubicSplineInterval3d> {
 public:
  // Throws std::runtime_error when the fit stops advancing.
  CubicSpline(const std::vector<glm::vec3>& points, float maxError);

  // The cubic from P0 at t0 to P1 at t1 with tangents T0, T1 (per unit of t), for s = t - t0.
  static CubicSplineInterval3d CreateInterval(glm::vec3 P0, glm::vec3 P1, glm::vec3 T0, glm::vec3 T1,
                                              float t0, float t1);
};
