/*
 * Turns a polyline into evenly spaced samples or a smoothed curve. Resample walks the segments
 * while tracking arc length. BSpline steps a parameter along the control points and lets
 * BSplineEvaluate blend the few points near it, using the basis weight functions. The overloads
 * that return a list pass an empty one to those that fill the caller's.
 */
#include "math/LineUtil.h"

#include <cmath>
#include <stdexcept>

#include <glm/geometric.hpp>

#include "platform/core/MathUtil.h"

std::vector<glm::vec3> LineUtil::Resample(const std::vector<glm::vec3>& inputs, float distance) {
  std::vector<glm::vec3> result;
  Resample(inputs, distance, result);
  return result;
}

void LineUtil::Resample(const std::vector<glm::vec3>& inputs, float distance,
                        std::vector<glm::vec3>& result) {
  // Written as a negation so that a NaN distance is rejected too.
  if (!(distance > 0.f) || inputs.size() < 2) return;
  result.push_back(inputs[0]);
  float walked = 0.f;
  for (std::size_t i = 0; i + 1 < inputs.size(); ++i) {
    const glm::vec3 a = inputs[i];
    const glm::vec3 b = inputs[i + 1];
    const glm::vec3 ab = b - a;
    const float length = glm::length(ab);
    // The next sample's distance from a follows from how many samples the list holds, so that sample k lies
    // at arc length k * distance whatever rounding earlier segments had.
    const float placed = static_cast<float>(static_cast<long long>(result.size()) - 1) * distance;
    // With distance 1 and two segments of 1.5, the first places the sample at 1. The second starts
    // with f = 1 - (1.5 - 1) = 0.5 and places those at 2 and 3.
    float f = distance - (walked - placed);
    while (f <= length) {
      // Rounding can leave f slightly below 0 at the start of a segment; the clamp then puts the
      // sample on a.
      result.push_back(a + ab * platform::math::Clamp01(f / length));
      f += distance;
    }
    walked += length;
  }
  const glm::vec3 gap = result.back() - inputs.back();
  // The end point is added unless the last sample already lies within about 1e-5 of it, so the
  // final spacing may be shorter than distance.
  if (!(glm::dot(gap, gap) < 1e-10f)) result.push_back(inputs.back());
}

std::vector<glm::vec3> LineUtil::BSpline(const std::vector<glm::vec3>& points, int div, int degree,
                                         bool cyclic) {
  std::vector<glm::vec3> result;
  BSpline(points, div, degree, cyclic, result);
  return result;
}

void LineUtil::BSpline(const std::vector<glm::vec3>& points, int div, int degree, bool cyclic,
                       std::vector<glm::vec3>& result) {
  if (points.empty()) throw std::invalid_argument("LineUtil.BSpline: no control points");
  if (div < 1) throw std::invalid_argument("LineUtil.BSpline: div must be at least 1");
  // Must be a different list from points, which would otherwise be emptied here. The checks above
  // throw before result is touched.
  result.clear();
  const float offset = cyclic ? 0.f : -0.5f;
  const long long samples = static_cast<long long>(div) * static_cast<long long>(points.size());
  result.reserve(static_cast<std::size_t>(samples) + 1);
  for (long long i = 0; i <= samples; ++i) {
    // Computed from i and not accumulated, so rounding does not build up. Three open points with
    // div 2 give t = -0.5, 0, ... 2.5.
    const float t = offset + static_cast<float>(i) / static_cast<float>(div);
    result.push_back(BSplineEvaluate(points, t, degree, cyclic));
  }
}

glm::vec3 LineUtil::BSplineEvaluate(const std::vector<glm::vec3>& points, float t, int degree, bool cyclic) {
  if (points.empty()) throw std::invalid_argument("LineUtil.BSplineEvaluate: no control points");
  glm::vec3 sum(0.f);
  // Only the two implemented bases have weight; other degrees add nothing.
  if (degree != 1 && degree != 2) return sum;
  // Every weight of a non-finite or astronomically far parameter is 0 as well; this also keeps the index
  // arithmetic below in range.
  if (!(std::fabs(t) < 1e18f)) return sum;
  const long long count = static_cast<long long>(points.size());
  // The first control point whose support can reach t. For degree 2 and t = 1.2 this is ceil(-0.3)
  // = 0, so points 0, 1 and 2 get the weights 0.045, 0.71 and 0.245.
  const long long start = static_cast<long long>(std::ceil(t - static_cast<float>(degree + 1) * 0.5f));
  for (int j = 0; j <= degree; ++j) {
    long long index = start + j;
    const float basisT = static_cast<float>(index);
    // The weight needs the index before it is wrapped or clamped. At t = -0.5, points -1 and 0
    // weigh 0.5 each and both clamp to point 0, so an open curve starts exactly there.
    const float w = degree == 2 ? BSplineBasisWeight2(basisT, t) : BsplineBasisWeight1(basisT, t);
    if (cyclic) {
      index %= count;
      // The remainder of a negative index is negative or 0: with 4 points, -1 stays -1 and becomes
      // 3 here.
      if (index < 0) index += count;
    } else if (index < 0) {
      index = 0;
    } else if (index >= count) {
      index = count - 1;
    }
    sum += points[static_cast<std::size_t>(index)] * w;
  }
  return sum;
}

float LineUtil::BsplineBasisWeight1(float basisT, float t) {
  if (t < basisT - 1.f) return 0.f;
  if (t < basisT) return t - (basisT - 1.f);
  if (t < basisT + 1.f) return (basisT + 1.f) - t;
  return 0.f;
}

// The pieces meet without a jump: 0 at a distance of 1.5, 0.5 at a distance of 0.5, and a peak of
// 0.75 at basisT.
float LineUtil::BSplineBasisWeight2(float basisT, float t) {
  if (t < basisT - 1.5f) return 0.f;
  if (t < basisT - 0.5f) {
    const float u = t - (basisT - 1.5f);
    return 0.5f * (u * u);
  }
  if (t < basisT + 0.5f) {
    const float u = t - basisT;
    return 0.75f - u * u;
  }
  if (t < basisT + 1.5f) {
    const float u = t - (basisT + 1.5f);
    return 0.5f * (u * u);
  }
  return 0.f;
}
