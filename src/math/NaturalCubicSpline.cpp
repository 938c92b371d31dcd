/*
 * Builds the intervals of a natural cubic spline through timed points. The constructor filters the
 * points, sets up one equation per remaining point and has LinearEquation solve for the
 * second-order coefficients. CreateInterval then turns each neighbouring pair into a cubic.
 * Evaluation is left to the base class.
 */
#include "math/NaturalCubicSpline.h"

#include <stdexcept>

#include "math/LinearEquation.h"

namespace {

std::vector<float> IndexTimes(std::size_t count) {
  std::vector<float> times(count);
  for (std::size_t i = 0; i < count; ++i) times[i] = static_cast<float>(i);
  return times;
}

}  // namespace

template <class T>
BasicNaturalCubicSpline<T>::BasicNaturalCubicSpline(const std::vector<T>& points,
                                                    const std::vector<float>& times) {
  if (times.size() < points.size())
    throw std::invalid_argument("NaturalCubicSpline: " + std::to_string(points.size()) + " points but " +
                                std::to_string(times.size()) + " times");
  // Keep the points of strictly increasing time.
  std::vector<T> p;
  std::vector<float> t;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Times 0, 1, 1, 3 keep the points at 0, 1 and 3. Every width h is therefore positive and can
    // be divided by.
    if (t.empty() || times[i] > t.back()) {
      p.push_back(points[i]);
      t.push_back(times[i]);
    }
  }
  const std::size_t m = p.size();
  // The base class depends on T, so the member is found only through this.
  auto& intervals = this->_intervals;
  if (m == 0) return;
  if (m == 1) {
    intervals.emplace_back(p[0], 0.f);
    return;
  }

  std::vector<float> h(m - 1);
  for (std::size_t i = 0; i + 1 < m; ++i) h[i] = t[i + 1] - t[i];
  // Rows (sub, diagonal, super | right side); the first and last rows pin the curvature to 0.
  std::vector<float> matrix(3 * m, 0.f);
  std::vector<T> rightSide(m, T{});
  matrix[1] = 1.f;
  matrix[3 * (m - 1) + 1] = 1.f;
  // Each inner row makes the slopes of the two adjoining cubics equal at point i. Values 0, 1, 0
  // at times 0, 1, 2 give the row 1 4 1 | -6, so c[1] = -1.5. The diagonal outweighs its
  // neighbours, which suits a solver without pivoting.
  for (std::size_t i = 1; i + 1 < m; ++i) {
    matrix[3 * i] = h[i - 1];
    matrix[3 * i + 1] = 2.f * (h[i - 1] + h[i]);
    matrix[3 * i + 2] = h[i];
    rightSide[i] = 3.f * ((p[i + 1] - p[i]) / h[i] - (p[i] - p[i - 1]) / h[i - 1]);
  }
  std::vector<T> c(m);
  LinearEquation::SolveTridiagonal(matrix, std::span<const T>(rightSide), std::span<T>(c));

  intervals.reserve(m - 1);
  // Neighbouring intervals share a c value, which keeps the curvature continuous.
  for (std::size_t i = 0; i + 1 < m; ++i)
    intervals.push_back(CreateInterval(p[i], p[i + 1], c[i], c[i + 1], t[i], t[i + 1]));
}

template <class T>
CubicSplineInterval<T> BasicNaturalCubicSpline<T>::CreateInterval(T p0, T p1, T c0, T c1, float t0,
                                                                  float t1) {
  const float h = t1 - t0;
  // These make the cubic in t - t0 reach p1 and c1 at t1, which must differ from t0. In the
  // example above, the first interval gets a3 = -0.5 and a1 = 1.5, and -0.5 + 1.5 = 1.
  const T a3 = (c1 - c0) / (3.f * h);
  const T a1 = (p1 - p0) / h - (2.f * c0 + c1) * h / 3.f;
  return CubicSplineInterval<T>(a3, c0, a1, p0, t0, t1);
}

// The template bodies are in this source file, so another T needs its own instantiation here.
template class BasicNaturalCubicSpline<float>;
template class BasicNaturalCubicSpline<glm::vec3>;

NaturalCubicSpline::NaturalCubicSpline(const std::vector<glm::vec3>& points)
    : BasicNaturalCubicSpline(points, IndexTimes(points.size())) {}
