#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "math/IntervalSpline.h"
#include "math/SplineInterval.h"

// The natural cubic spline (zero curvature at both ends) through timed points. Only points whose time exceeds
// every earlier time are used; the caller's lists are left as they are. Throws std::invalid_argument when
// there are fewer times than points.
template <class T>
class BasicNaturalCubicSpline : public IntervalSpline<T, CubicSplineInterval<T>> {
 public:
  BasicNaturalCubicSpline(const std::vector<T>& points, const std::vector<float>& times);

  // The interval from p0 at t0 to p1 at t1 with second-order coefficients c0, c1 at its ends.
  static CubicSplineInterval<T> CreateInterval(T p0, T p1, T c0, T c1, float t0, float t1);
};

class NaturalCubicSpline : public BasicNaturalCubicSpline<glm::vec3> {
 public:
  // Point i at time i.
  explicit NaturalCubicSpline(const std::vector<glm::vec3>& points);
  NaturalCubicSpline(const std::vector<glm::vec3>& points, const std::vector<float>& times)
      : BasicNaturalCubicSpline(points, times) {}
};

class NaturalCubicSpline1 : public BasicNaturalCubicSpline<float> {
 public:
  NaturalCubicSpline1(const std::vector<float>& points, const std::vector<float>& times)
      : BasicNaturalCubicSpline(points, times) {}
};
