/*
 * Holds the polynomial pieces a spline is built from, of degree one to three, for scalar and
 * vector values. A fit fills in the coefficients, and code such as SplineUtility then picks the
 * piece for a time and evaluates it. Times passed in are absolute; a piece subtracts its own
 * origin first, so its coefficients are relative to that origin. No piece clamps the time, so one
 * outside its range extrapolates the polynomial.
 */
#pragma once

#include <string>

#include <glm/vec3.hpp>

#include "math/MathFormat.h"

// One polynomial piece of a spline over the times [BeginT, EndT].
template <class T>
class ISplineInterval {
 public:
  virtual ~ISplineInterval() = default;
  virtual float BeginT() const = 0;
  virtual float EndT() const = 0;
  virtual T Evaluate(float t) const = 0;
  virtual T EvaluateDerivative(float t) const = 0;
};

// a0 + a1 * s, s = t - t0.
template <class T>
struct LinearSplineInterval : ISplineInterval<T> {
  T a1{};
  T a0{};
  float t0 = 0.f;
  float t1 = 0.f;

  LinearSplineInterval() = default;
  LinearSplineInterval(T a1_, T a0_, float t0_, float t1_) : a1(a1_), a0(a0_), t0(t0_), t1(t1_) {}
  // The constant p at the single time t.
  LinearSplineInterval(T p, float t) : a0(p), t0(t), t1(t) {}

  float BeginT() const override { return t0; }
  float EndT() const override { return t1; }
  T Evaluate(float t) const override {
    const float s = t - t0;
    return a0 + a1 * s;
  }
  T EvaluateDerivative(float) const override { return a1; }
  // The t in the printed text is the offset from t0, while the leading range is in absolute times.
  std::string ToString() const {
    return MathFormat::Fixed(t0, 1) + "-" + MathFormat::Fixed(t1, 1) + " " + MathFormat::Fixed(a1, 3) +
           "t + " + MathFormat::Fixed(a0, 3);
  }
};

// a0 + s * (a1 + a2 * s), s = t - tCenter.
template <class T>
struct QuadSplineInterval : ISplineInterval<T> {
  T a2{};
  T a1{};
  T a0{};
  float t0 = 0.f;
  float t1 = 0.f;
  // Where s is zero: a0 is the value and a1 the slope at this time, which may differ from t0.
  float tCenter = 0.f;

  QuadSplineInterval() = default;
  QuadSplineInterval(T a2_, T a1_, T a0_, float t0_, float t1_, float tCenter_)
      : a2(a2_), a1(a1_), a0(a0_), t0(t0_), t1(t1_), tCenter(tCenter_) {}
  // One point at one time: a1 and a2 stay zero, so the value is p whatever time is asked for.
  QuadSplineInterval(T p, float t) : a0(p), t0(t), t1(t), tCenter(t) {}

  float BeginT() const override { return t0; }
  float EndT() const override { return t1; }
  T Evaluate(float t) const override {
    const float s = t - tCenter;
    return a0 + s * (a1 + a2 * s);
  }
  T EvaluateDerivative(float t) const override {
    // With a2 = 1, a1 = 2 and tCenter = 4, time 6 gives s = 2 and a slope of 2 + 2 * 2 = 6.
    const float s = t - tCenter;
    return a1 + s * (2.f * a2);
  }
  std::string ToString() const {
    return MathFormat::Fixed(t0, 1) + "-" + MathFormat::Fixed(t1, 1) + " " + MathFormat::Fixed(a2, 3) +
           "t^2 + " + MathFormat::Fixed(a1, 3) + "t + " + MathFormat::Fixed(a0, 3);
  }
};

// a0 + s * (a1 + s * (a2 + s * a3)), s = t - t0.
template <class T>
struct CubicSplineInterval : ISplineInterval<T> {
  T a3{};
  T a2{};
  T a1{};
  T a0{};
  float t0 = 0.f;
  float t1 = 0.f;

  CubicSplineInterval() = default;
  CubicSplineInterval(T a3_, T a2_, T a1_, T a0_, float t0_, float t1_)
      : a3(a3_), a2(a2_), a1(a1_), a0(a0_), t0(t0_), t1(t1_) {}
  CubicSplineInterval(T p, float t) : a0(p), t0(t), t1(t) {}

  float BeginT() const override { return t0; }
  float EndT() const override { return t1; }
  T Evaluate(float t) const override {
    const float s = t - t0;
    // With a3 = 1, the other coefficients zero and t0 = 1, time 3 gives s = 2 and the value 8.
    return a0 + s * (a1 + s * (a2 + s * a3));
  }
  T EvaluateDerivative(float t) const override {
    const float s = t - t0;
    return a1 + s * (2.f * a2 + s * (3.f * a3));
  }
  std::string ToString() const {
    return MathFormat::Fixed(t0, 1) + "-" + MathFormat::Fixed(t1, 1) + " " + MathFormat::Fixed(a3, 3) +
           "t^3 + " + MathFormat::Fixed(a2, 3) + "t^2 + " + MathFormat::Fixed(a1, 3) + "t + " +
           MathFormat::Fixed(a0, 3);
  }
};

using LinearSplineInterval1d = LinearSplineInterval<float>;
using LinearSplineInterval3d = LinearSplineInterval<glm::vec3>;
using QuadSplineInterval1d = QuadSplineInterval<float>;
using QuadSplineInterval3d = QuadSplineInterval<glm::vec3>;
using CubicSplineInterval1d = CubicSplineInterval<float>;
using CubicSplineInterval3d = CubicSplineInterval<glm::vec3>;
