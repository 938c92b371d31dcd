/*
 * Builds the padded control points and the knot vector once, in the constructor, and evaluates the
 * curve as the sum of control points weighted by recursive basis functions. The sampling overload
 * calls the single-time one, which calls CalcBasis for every control point. The knots must not
 * decrease, so the times have to be given in ascending order. An empty input leaves the knots
 * empty, and evaluation then gives a zero value.
 */
#include "math/BSpline.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "math/MathFormat.h"
#include "math/SplineUtility.h"
#include "platform/core/Log.h"

namespace {

std::string KnotsText(const std::vector<float>& knots) {
  std::string text = "Knots:";
  for (std::size_t i = 0; i < knots.size(); ++i)
    text += "\n" + std::to_string(i) + " " + MathFormat::Default(knots[i]);
  return text;
}

}  // namespace

template <class T>
BSplineBase<T>::BSplineBase(const std::vector<T>& inputPoints, const std::vector<float>& times, int order_,
                            bool loop)
    : order(order_) {
  if (order < 0) throw std::invalid_argument("BSpline: negative order " + std::to_string(order));
  const int n = static_cast<int>(inputPoints.size());
  if (static_cast<int>(times.size()) < n)
    throw std::invalid_argument("BSpline: " + std::to_string(n) + " points but " +
                                std::to_string(times.size()) + " times");
  if (n == 0) return;
  if (n == 1) order = 0;

  const int pad = std::max(0, order - 1);
  points.resize(static_cast<std::size_t>(n + 2 * pad));
  for (int i = 0; i < n; ++i)
    points[static_cast<std::size_t>(pad + i)] = inputPoints[static_cast<std::size_t>(i)];
  // Wrapped indices stay in range even when there are fewer points than the order.
  auto wrapped = [&](int i) { return inputPoints[static_cast<std::size_t>(((i % n) + n) % n)]; };
  for (int i = 0; i < pad; ++i) {
    points[static_cast<std::size_t>(i)] = loop ? wrapped(n - order + i) : inputPoints.front();
    points[static_cast<std::size_t>(pad + n + i)] = loop ? wrapped(i) : inputPoints.back();
  }

  const int knotCount = n + 2 * pad + order + 1;
  knots.resize(static_cast<std::size_t>(knotCount));
  const bool odd = order % 2 == 1;
  // Count of equal knots at each end, chosen so that both ends and the middle fill the vector
  // exactly. Four points at times 0, 1, 2, 3 with order 3 give pad 2, 12 knots and h 4, leaving 4
  // places for the times; order 2 gives pad 1, 9 knots and h 3, leaving 3 places for the midpoints
  // 0.5, 1.5, 2.5.
  const int h = odd ? pad + (order + 1) / 2 : pad + order / 2 + 1;
  for (int k = 0; k < h; ++k) {
    knots[static_cast<std::size_t>(k)] = times.front();
    // Uses the time of the last point, not times.back(), because more times than points are
    // accepted and the surplus is ignored.
    knots[static_cast<std::size_t>(knotCount - 1 - k)] = times[static_cast<std::size_t>(n - 1)];
  }
  if (odd) {
    for (int i = 0; i < n; ++i) knots[static_cast<std::size_t>(h + i)] = times[static_cast<std::size_t>(i)];
  } else {
    for (int i = 0; i + 1 < n; ++i)
      knots[static_cast<std::size_t>(h + i)] =
          (times[static_cast<std::size_t>(i)] + times[static_cast<std::size_t>(i + 1)]) / 2.f;
  }
  // Repeated end knots form zero-length spans, so the last rising one has to be searched for.
  for (int j = 0; j + 1 < knotCount; ++j)
    if (knots[static_cast<std::size_t>(j)] < knots[static_cast<std::size_t>(j + 1)]) _endSpan = j;
}

template <class T>
float BSplineBase<T>::CalcBasis(int j, int p, float t) const {
  const auto knot = [&](int k) { return knots[static_cast<std::size_t>(k)]; };
  // Basis j is zero outside its p + 1 spans, which also ends the recursion early.
  if (t < knot(j) || t > knot(j + p + 1)) return 0.f;
  if (p == 0) {
    // Spans are half-open so that neighbouring spans never both claim a knot (which would count the curve
    // twice there); only the closing span includes its end.
    return t < knot(j + 1) || (j == _endSpan && t == knot(j + 1)) ? 1.f : 0.f;
  }
  float value = 0.f;
  // With repeated knots a denominator can be zero; that term counts as 0 instead of dividing 0 by
  // 0.
  if (knot(j + p) != knot(j)) value += (t - knot(j)) * CalcBasis(j, p - 1, t) / (knot(j + p) - knot(j));
  if (knot(j + p + 1) != knot(j + 1))
    value += (knot(j + p + 1) - t) * CalcBasis(j + 1, p - 1, t) / (knot(j + p + 1) - knot(j + 1));
  return value;
}

template <class T>
T BSplineBase<T>::Evaluate(float t) const {
  T sum{};
  if (knots.empty()) return sum;
  t = std::clamp(t, BeginTime(), EndTime());
  for (std::size_t i = 0; i < points.size(); ++i) sum += points[i] * CalcBasis(static_cast<int>(i), t);
  return sum;
}

template <class T>
void BSplineBase<T>::Evaluate(std::vector<T>& outputPoints, float stepT) const {
  SplineUtility::CheckStep(stepT);
  outputPoints.clear();
  const float end = EndTime();
  for (float t = BeginTime(); t < end; t = SplineUtility::Advance(t, stepT))
    outputPoints.push_back(Evaluate(t));
  // The end is added separately because the steps rarely hit it: 0 to 1 by 0.4 samples 0, 0.4, 0.8
  // and then 1.
  outputPoints.push_back(Evaluate(end));
}

template <class T>
void BSplineBase<T>::Dump() const {
  std::string text = "Points:";
  for (std::size_t i = 0; i < points.size(); ++i)
    text += "\n\t" + std::to_string(i) + " " + MathFormat::Default(points[i]);
  platform::Log::Info(text + "\n" + KnotsText(knots));
}

template <class T>
void BSplineBase<T>::DumpKnots() const {
  platform::Log::Info(KnotsText(knots));
}

// The template bodies live in this source file, so another point type needs its own instantiation
// here to link.
template class BSplineBase<float>;
template class BSplineBase<glm::vec3>;
