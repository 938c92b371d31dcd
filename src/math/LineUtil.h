#pragma once

#include <vector>

#include <glm/vec3.hpp>

// Polylines of 3D points: resampling at a fixed arc-length spacing and uniform B-spline smoothing.
class LineUtil {
 public:
  // Points every `distance` along the polyline from its first point, plus its last point. Nothing for a
  // non-positive distance or fewer than two inputs.
  static std::vector<glm::vec3> Resample(const std::vector<glm::vec3>& inputs, float distance);
  // Appends to `result` and counts what it already holds when placing the samples; callers pass it empty.
  static void Resample(const std::vector<glm::vec3>& inputs, float distance, std::vector<glm::vec3>& result);

  // div * count + 1 samples of the uniform B-spline whose control point k sits at parameter k. Open curves
  // run from t = -0.5 and repeat their end points; cyclic ones run from 0 to count and close. Degrees other
  // than 1 and 2 give zero vectors. Throws std::invalid_argument for no control points or `div` < 1.
  static std::vector<glm::vec3> BSpline(const std::vector<glm::vec3>& points, int div, int degree,
                                        bool cyclic);
  // Clears `result` first.
  static void BSpline(const std::vector<glm::vec3>& points, int div, int degree, bool cyclic,
                      std::vector<glm::vec3>& result);
  // The weighted sum of the control points around `t` (not normalised by the weights' total).
  static glm::vec3 BSplineEvaluate(const std::vector<glm::vec3>& points, float t, int degree, bool cyclic);

  // The linear hat of support 2 centred at basisT.
  static float BsplineBasisWeight1(float basisT, float t);
  // The uniform quadratic basis of support 3 centred at basisT.
  static float BSplineBasisWeight2(float basisT, float t);
};
