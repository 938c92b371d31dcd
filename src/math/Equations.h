#pragma once

#include <limits>

namespace Vorlan {

// Closed-form roots of polynomials in one variable. A slot that receives no root holds `NoRoot`.
class Equations {
 public:
  static constexpr float NoRoot = std::numeric_limits<float>::lowest();

  // a*x + b = 0.
  static bool SolveLinear(float& x, float a, float b);
  // a*x^2 + b*x + c = 0; returns how many roots were written. x0 is the root of larger magnitude.
  static int SolveQuadratic(float& x0, float& x1, float a, float b, float c);
  // a*x^3 + b*x^2 + c*x + d = 0 by Cardano in floats; |a| < epsilon counts as a quadratic. Returns the number
  // of real roots, written to x0, x1, x2 in that order.
  static int SolveCubic(float& x0, float& x1, float& x2, float a, float b, float c, float d, float epsilon);
  // The same computed in doubles; only a == 0 counts as a quadratic.
  static int SolveCubicD(float& x0, float& x1, float& x2, float a, float b, float c, float d, float epsilon);
};

}  // namespace Vorlan
