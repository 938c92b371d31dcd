#include <stdexcept>

#include "math/CubicSpline.h"
#include "math/QuadSpline.h"

namespace {

// Point k of the sequence, extended past both ends by reflecting the neighbour.
glm::vec3 Extended(const std::vector<glm::vec3>& p, int k) {
  const int last = static_cast<int>(p.size()) - 1;
  if (k < 0) return 2.f * p[0] - p[1];
  if (k > last) return 2.f * p[last] - p[last - 1];
  return p[static_cast<std::size_t>(k)];
}

glm::vec3 CentralTangent(const std::vector<glm::vec3>& p, int k) {
  return (Extended(p, k + 1) - Extended(p, k - 1)) / 2.f;
}

// Greedy fit: grow the interval from start s to end e while the points inside stay within maxError of the
// candidate; when one does not, keep the last good candidate and start the next interval at its end.
template <class I, class Make>
std::vector<I> Fit(const std::vector<glm::vec3>& points, float maxError, Make makeCandidate) {
  std::vector<I> intervals;
  const int count = static_cast<int>(points.size());
  if (count == 1) {
    intervals.emplace_back(points[0], 0.f);
    return intervals;
  }
  I accepted{};
  int acceptedEnd = 0;
  int s = 0;
  int e = 1;
  while (e < count) {
    const I candidate = makeCandidate(s, e);
    if (e > s + 1 && maxError < SplineUtility::EvaluateMaxError(candidate, points, s, e)) {
      intervals.push_back(accepted);
      if (acceptedEnd <= s) throw std::runtime_error("馬鹿な!!進んでない!! ");
      s = acceptedEnd;
      continue;
    }
    accepted = candidate;
    acceptedEnd = e;
    ++e;
  }
  if (intervals.empty() || intervals.back().t1 != static_cast<float>(count - 1))
    intervals.push_back(accepted);
  return intervals;
}

}  // namespace

CubicSplineInterval3d CubicSpline::CreateInterval(glm::vec3 P0, glm::vec3 P1, glm::vec3 T0, glm::vec3 T1,
                                                  float t0, float t1) {
  // The Hermite cubic over a unit parameter u = s / d (tangents scaled by d), re-expressed in s so that
  // intervals spanning several steps evaluate at their own times. For d = 1 this is exactly the unit-step
  // cubic.
  const float d = t1 - t0;
  const glm::vec3 a2 = 3.f * (P1 - P0) - 2.f * d * T0 - d * T1;
  const glm::vec3 a3 = 2.f * (P0 - P1) + d * T0 + d * T1;
  return CubicSplineInterval3d(a3 / (d * d * d), a2 / (d * d), T0, P0, t0, t1);
}

CubicSpline::CubicSpline(const std::vector<glm::vec3>& points, float maxError) {
  _intervals = Fit<CubicSplineInterval3d>(points, maxError, [&](int s, int e) {
    return CreateInterval(points[static_cast<std::size_t>(s)], points[static_cast<std::size_t>(e)],
                          CentralTangent(points, s), CentralTangent(points, e), static_cast<float>(s),
                          static_cast<float>(e));
  });
}

QuadSpline::QuadSpline(const std::vector<glm::vec3>& points, float maxError) {
  _intervals = Fit<QuadSplineInterval3d>(points, maxError, [&](int s, int e) {
    const glm::vec3 a0 = points[static_cast<std::size_t>(s)];
    const glm::vec3 a1 = CentralTangent(points, s);
    // Reaches points[e] at s = d; for d = 1 this is points[e] - a1 - a0.
    const float d = static_cast<float>(e) - static_cast<float>(s);
    const glm::vec3 a2 = (points[static_cast<std::size_t>(e)] - a1 * d - a0) / (d * d);
    return QuadSplineInterval3d(a2, a1, a0, static_cast<float>(s), static_cast<float>(e),
                                static_cast<float>(s));
  });
}
