/*
 * Supplies the ISpline operations over a vector of intervals that derived classes fill. The time
 * range runs from the first interval's t0 to the last one's t1, so the list must be kept in time
 * order. While it is empty, both times are 0.
 */
#pragma once

#include <vector>

#include "math/ISpline.h"
#include "math/SplineUtility.h"

// A spline that is an ordered list of intervals of type I.
template <class T, class I>
class IntervalSpline : public ISpline<T> {
 public:
  float BeginTime() const override { return _intervals.empty() ? 0.f : _intervals.front().t0; }
  float EndTime() const override { return _intervals.empty() ? 0.f : _intervals.back().t1; }
  int IntervalCount() const override { return static_cast<int>(_intervals.size()); }
  T Evaluate(float t) const override { return SplineUtility::Evaluate(_intervals, t); }
  void Evaluate(std::vector<T>& outputPoints, float stepT) const override {
    SplineUtility::Evaluate(_intervals, outputPoints, stepT);
  }
  void Dump() const override { SplineUtility::Dump(_intervals); }

  const std::vector<I>& intervals() const { return _intervals; }

 protected:
  std::vector<I> _intervals;
};
