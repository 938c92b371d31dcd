/*
 * Solves polynomials up to degree three, handing an equation down to the next lower degree when
 * its leading coefficient vanishes. Both cubic entry points share one Cardano template, which
 * works in complex numbers because three real roots can require complex intermediate values. Roots
 * fill the output slots from the first, and the rest are set to NoRoot.
 */
#include "math/Equations.h"

#include <cmath>

#include "math/Complex.h"

namespace Vorlan {

namespace {

template <class F>
int SolveCardano(float& x0, float& x1, float& x2, F a, F b, F c, F d, F epsilon) {
  using C = BasicComplex<F>;
  const F B = b / a;
  const F Cn = c / a;
  const F D = d / a;
  // Substituting x = y - B/3 removes the square term and leaves y^3 + 3Py + q = 0. For x^3 - 6x^2
  // + 11x - 6, q is 0 and P is -1/3, so y is -1, 0 or 1 and the shift of 2 gives 1, 2 and 3.
  const F q = D - B * Cn / F(3) + F(2) * B * B * B / F(27);
  const F P = (Cn - B * B / F(3)) / F(3);

  C s0, s1;
  C((q / F(2)) * (q / F(2)) + P * P * P).Sqrt(s0, s1);
  const C U = C::CreateAdd(C(-q / F(2)), s0);
  const C V = C::CreateAdd(C(-q / F(2)), s1);
  C u[3], w[3];
  U.CubicRoot(u[0], u[1], u[2]);
  V.CubicRoot(w[0], w[1], w[2]);

  // The cube roots pair up so that their sum is (nearly) real; a later pair wins only when strictly better.
  constexpr int kPairs[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
  const C* chosenU = &u[0];
  const C* chosenW = &w[0];
  F best = std::fabs(C::CreateAdd(u[0], w[0]).i);
  for (const auto& pair : kPairs) {
    const F imaginary = std::fabs(C::CreateAdd(u[pair[0]], w[pair[1]]).i);
    if (imaginary < best) {
      best = imaginary;
      chosenU = &u[pair[0]];
      chosenW = &w[pair[1]];
    }
  }

  // A cube root of unity: turning one part by it and the other by its conjugate keeps their
  // product, so the sums are the other two roots.
  const C omega(F(-0.5), std::is_same_v<F, float> ? F(-0.8660254f) : F(-0.8660254037844385));
  const C omegaBar = C::CreateConjucate(omega);
  C z1 = C::CreateMul(omega, *chosenU);
  z1.Madd(omegaBar, *chosenW);
  C z2 = C::CreateMul(omegaBar, *chosenU);
  z2.Madd(omega, *chosenW);
  const C candidates[3] = {C::CreateAdd(*chosenU, *chosenW), z1, z2};

  const F shift = -B / F(3);
  float* slots[3] = {&x0, &x1, &x2};
  x0 = x1 = x2 = Equations::NoRoot;
  int found = 0;
  for (const C& z : candidates) {
    // Rounding leaves small imaginary parts, so epsilon decides what counts as real. A double root
    // is stored twice.
    if (std::fabs(z.i) < epsilon) *slots[found++] = static_cast<float>(shift + z.r);
  }
  return found;
}

}  // namespace

bool Equations::SolveLinear(float& x, float a, float b) {
  if (a != 0.f) {
    x = -b / a;
    return true;
  }
  x = NoRoot;
  return false;
}

int Equations::SolveQuadratic(float& x0, float& x1, float a, float b, float c) {
  if (a == 0.f) {
    x1 = NoRoot;
    if (b != 0.f) {
      x0 = -c / b;
      return 1;
    }
    x0 = NoRoot;
    return 0;
  }
  const float discriminant = b * b - 4.f * a * c;
  if (discriminant < 0.f) {
    x0 = x1 = NoRoot;
    return 0;
  }
  // For x^2 - 5x + 6, s is 1, x0 is (1 + 5) / 2 = 3 and x1 is 6 / 3 = 2. A zero discriminant still
  // returns 2, with equal roots.
  const float s = std::sqrt(discriminant);
  // The root of larger magnitude first, without cancellation; the other from the product of the roots.
  x0 = b < 0.f ? (s - b) / (2.f * a) : (-s - b) / (2.f * a);
  // Both roots are 0 when x0 is (then c is 0 too); the product rule would divide 0 by 0.
  x1 = x0 == 0.f ? 0.f : c / (x0 * a);
  return 2;
}

int Equations::SolveCubic(float& x0, float& x1, float& x2, float a, float b, float c, float d,
                          float epsilon) {
  if (std::fabs(a) < epsilon) {
    x2 = NoRoot;
    return SolveQuadratic(x0, x1, b, c, d);
  }
  return SolveCardano<float>(x0, x1, x2, a, b, c, d, epsilon);
}

int Equations::SolveCubicD(float& x0, float& x1, float& x2, float a, float b, float c, float d,
                           float epsilon) {
  if (a == 0.f) {
    x2 = NoRoot;
    return SolveQuadratic(x0, x1, b, c, d);
  }
  // Here epsilon only judges whether a root is real, not whether a is negligible.
  return SolveCardano<double>(x0, x1, x2, a, b, c, d, epsilon);
}

}  // namespace Vorlan
