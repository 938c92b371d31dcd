#pragma once

#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Log.h"

// Sampling, fit error and dumps of a spline held as an ordered list of intervals (see SplineInterval.h).
struct SplineUtility {
  template <class I>
  using ValueOf = std::decay_t<decltype(std::declval<const I&>().Evaluate(0.f))>;

  static float Distance(float a, float b) { return std::fabs(a - b); }
  static float Distance(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b); }

  // Before the second interval's start the first interval answers at time 0; after the end the last interval
  // answers at its end time. No intervals: zero.
  template <class I>
  static ValueOf<I> Evaluate(const std::vector<I>& intervals, float t) {
    if (intervals.empty()) return ValueOf<I>{};
    for (std::size_t k = 0; k < intervals.size(); ++k) {
      if (intervals[k].t0 > t) return k == 0 ? intervals[0].Evaluate(0.f) : intervals[k - 1].Evaluate(t);
    }
    const I& last = intervals.back();
    return last.Evaluate(t > last.t1 ? last.t1 : t);
  }

  // Samples at t = 0, stepT, 2 stepT, ... up to the last interval's end, each from the first interval that
  // has not ended before it.
  template <class I>
  static void Evaluate(const std::vector<I>& intervals, std::vector<ValueOf<I>>& outputPoints, float stepT) {
    CheckStep(stepT);
    outputPoints.clear();
    if (intervals.empty()) return;
    const float end = intervals.back().t1;
    std::size_t k = 0;
    for (float t = 0.f; t <= end; t = Advance(t, stepT)) {
      while (intervals[k].t1 < t) ++k;
      outputPoints.push_back(intervals[k].Evaluate(t));
    }
  }

  // The largest distance between the interval and the points strictly between the two indices, each point at
  // its index as time.
  template <class I>
  static float EvaluateMaxError(const I& interval, const std::vector<ValueOf<I>>& points, int beginIndex,
                                int endIndex) {
    float error = 0.f;
    for (int i = beginIndex + 1; i < endIndex; ++i) {
      const float d = Distance(interval.Evaluate(static_cast<float>(i)), points[static_cast<std::size_t>(i)]);
      if (d > error) error = d;
    }
    return error;
  }

  template <class I>
  static void Dump(const std::vector<I>& intervals) {
    std::string text;
    for (std::size_t k = 0; k < intervals.size(); ++k) {
      if (k > 0) text += '\n';
      text += std::to_string(k) + "\t " + intervals[k].ToString();
    }
    platform::Log::Info(text);
  }

  static void CheckStep(float stepT) {
    if (!(stepT > 0.f)) throw std::invalid_argument("stepT must > 0.");
  }
  // t + stepT, refusing a step too small to move t (the sampling would never end).
  static float Advance(float t, float stepT) {
    const float next = t + stepT;
    if (next == t) throw std::invalid_argument("stepT is too small to advance the time " + std::to_string(t));
    return next;
  }
};
