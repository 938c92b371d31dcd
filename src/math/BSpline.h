#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "math/ISpline.h"

// A clamped B-spline of degree `order` through timed points: the inputs padded at both ends (by repetition,
// or by wrapping round with `loop`) are the control points, and the knots are the times (odd orders) or their
// midpoints (even orders), repeated at both ends. A single point makes an order-0 spline. Throws
// std::invalid_argument for a negative order or fewer times than points.
template <class T>
class BSplineBase : public ISpline<T> {
 public:
  BSplineBase(const std::vector<T>& inputPoints, const std::vector<float>& times, int order, bool loop);

  float BeginTime() const override { return knots.empty() ? 0.f : knots.front(); }
  float EndTime() const override { return knots.empty() ? 0.f : knots.back(); }
  int IntervalCount() const override { return static_cast<int>(knots.size()); }

  // Cox-de Boor basis function j of degree `order` (or p) at t.
  float CalcBasis(int j, float t) const { return CalcBasis(j, order, t); }
  float CalcBasis(int j, int p, float t) const;

  // t is clamped to [BeginTime, EndTime].
  T Evaluate(float t) const override;
  // Samples from BeginTime every stepT while before EndTime, then the value at EndTime itself.
  void Evaluate(std::vector<T>& outputPoints, float stepT) const override;
  void Dump() const override;
  void DumpKnots() const;

  int order = 0;
  std::vector<T> points;
  std::vector<float> knots;

 private:
  // The last knot span of positive length; it alone owns its closing knot, so that the curve reaches its end.
  int _endSpan = 0;
};

class BSpline1d : public BSplineBase<float> {
 public:
  using BSplineBase::BSplineBase;
};

class BSpline3d : public BSplineBase<glm::vec3> {
 public:
  using BSplineBase::BSplineBase;
};
