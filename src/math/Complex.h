#pragma once

#include <cmath>
#include <string>
#include <type_traits>

#include "math/MathFormat.h"

namespace Vorlan {

// A complex number of float (`Complex`) or double (`ComplexD`) parts. `Create...` return new values; the
// other operations change the value itself.
template <class F>
struct BasicComplex {
  static_assert(std::is_same_v<F, float> || std::is_same_v<F, double>);

  F r = 0;
  F i = 0;

  BasicComplex() = default;
  explicit BasicComplex(F real) : r(real) {}
  BasicComplex(F real, F imaginary) : r(real), i(imaginary) {}

  static BasicComplex CreateConjucate(const BasicComplex& a) { return {a.r, -a.i}; }
  static BasicComplex CreateAdd(const BasicComplex& a, const BasicComplex& b) {
    return {a.r + b.r, a.i + b.i};
  }
  static BasicComplex CreateMul(const BasicComplex& a, const BasicComplex& b) {
    return {a.r * b.r - a.i * b.i, a.r * b.i + a.i * b.r};
  }

  void Conjugate() { i = -i; }
  void Add(const BasicComplex& a) {
    r += a.r;
    i += a.i;
  }
  void Sub(const BasicComplex& a) {
    r -= a.r;
    i -= a.i;
  }
  void Mul(const BasicComplex& a) { *this = CreateMul(*this, a); }
  // Adds the product a * b.
  void Madd(const BasicComplex& a, const BasicComplex& b) { Add(CreateMul(a, b)); }

  F Magnitude() const { return Sqrt(r * r + i * i); }
  F Angle() const { return Round(std::atan2(static_cast<double>(i), static_cast<double>(r))); }

  // Both square roots.
  void Sqrt(BasicComplex& x0, BasicComplex& x1) const {
    const F length = Sqrt(Magnitude());
    const F half = Angle() / F(2);
    x0 = Polar(length, half);
    x1 = Polar(length, half + static_cast<F>(kPi));
  }

  // All three cube roots, the principal one first.
  void CubicRoot(BasicComplex& x0, BasicComplex& x1, BasicComplex& x2) const {
    const F length = CubeRootOfMagnitude();
    const F third = Angle() / F(3);
    x0 = Polar(length, third);
    x1 = Polar(length, third + kTwoThirdsPi);
    x2 = Polar(length, third + F(2) * kTwoThirdsPi);
  }
  void CubicRoot(BasicComplex& x) const { x = Polar(CubeRootOfMagnitude(), Angle() / F(3)); }

  std::string ToString() const {
    return "(" + MathFormat::Fixed(r, 3) + ", " + MathFormat::Fixed(i, 3) + ")";
  }

  bool operator==(const BasicComplex&) const = default;

 private:
  // Both flavours turn by the single-precision pi for the second square root.
  static constexpr float kPi = 3.14159274101257324f;
  static constexpr F kTwoThirdsPi = std::is_same_v<F, float> ? F(2.0943952f) : F(2.0943951023931953);

  // Transcendentals are evaluated in double and rounded once to F.
  static F Round(double value) { return static_cast<F>(value); }
  static F Sqrt(F value) { return Round(std::sqrt(static_cast<double>(value))); }
  static BasicComplex Polar(F length, F angle) {
    return {length * Round(std::cos(static_cast<double>(angle))),
            length * Round(std::sin(static_cast<double>(angle)))};
  }
  F CubeRootOfMagnitude() const {
    if constexpr (std::is_same_v<F, float>) {
      return Round(std::pow(static_cast<double>(Magnitude()), static_cast<double>(0.33333334f)));
    } else {
      return std::pow(Magnitude(), 1.0 / 3.0);
    }
  }
};

using Complex = BasicComplex<float>;
using ComplexD = BasicComplex<double>;

}  // namespace Vorlan
