#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "math/IntervalSpline.h"
#include "math/SplineInterval.h"

// A quadratic fit through points at index times: each interval starts at its first point with the central-
// difference tangent there and ends at its last point; steps are merged as for CubicSpline.
class QuadSpline : public IntervalSpline<glm::vec3, QuadSplineInterval3d> {
 public:
  // Throws std::runtime_error when the fit stops advancing.
  QuadSpline(const std::vector<glm::vec3>& points, float maxError);
};
