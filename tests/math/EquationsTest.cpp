/*
 * Checks the closed-form equation solvers, the two complex number types and the tridiagonal solver
 * against small cases worked out by hand. The polynomial tests read a solver's result twice: from
 * its return value, and from the output slots, where an unused slot must hold the no-root marker.
 * The cubic test feeds one table to both the float and the double solver, and the complex test is
 * compiled once per type. The tridiagonal tests share one 3 by 3 band matrix, for solving as well
 * as for dumping.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "math/Complex.h"
#include "math/Equations.h"
#include "math/LinearEquation.h"
#include "support/SceneFixture.h"

namespace {

using Vorlan::Equations;

// The marker is a finite number, so an isfinite or NaN check does not detect a missing root.
// Callers have to compare with this value or use the returned count.
constexpr float kNoRoot = -3.4028235e38f;

TEST(Equations, NoRootIsTheLowestFiniteFloat) {
  EXPECT_EQ(Equations::NoRoot, kNoRoot);
}

TEST(Equations, Linear) {
  float x = 0.f;
  EXPECT_TRUE(Equations::SolveLinear(x, 2.f, -4.f));
  EXPECT_EQ(x, 2.f);
  // With a = 0 there is nothing to divide by. The solver returns false and still overwrites x, so
  // the 2 from the call before does not survive.
  EXPECT_FALSE(Equations::SolveLinear(x, 0.f, 1.f));
  EXPECT_EQ(x, kNoRoot);
}

TEST(Equations, Quadratic) {
  struct Case {
    float a, b, c;
    int count;
    float x0, x1;
  };
  // In the two rows with distinct real roots the one of larger magnitude comes first: 2 before 1,
  // and -2 before -1. Code that relies on the order of x0 and x1 depends on this.
  const Case cases[] = {
      {1.f, -3.f, 2.f, 2, 2.f, 1.f},         // larger root first
      {1.f, 3.f, 2.f, 2, -2.f, -1.f},        //
      {1.f, 2.f, 1.f, 2, -1.f, -1.f},        // a double root counts twice
      {1.f, 0.f, 0.f, 2, 0.f, 0.f},          // both roots 0, not 0 / 0
      {1.f, 0.f, 1.f, 0, kNoRoot, kNoRoot},  // complex roots
      {0.f, 2.f, -4.f, 1, 2.f, kNoRoot},     // linear
      {0.f, 0.f, 1.f, 0, kNoRoot, kNoRoot},  // no equation
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
    // Both start at 5, which is neither a root nor the marker in the table, so a slot the solver
    // forgot to write would fail the comparison.
    float x0 = 5.f, x1 = 5.f;
    EXPECT_EQ(Equations::SolveQuadratic(x0, x1, c.a, c.b, c.c), c.count);
    EXPECT_EQ(x0, c.x0);
    EXPECT_EQ(x1, c.x1);
  }
}

// Returns the first count slots in ascending order, because the cubic tests do not fix the order
// in which roots are delivered. It relies on the solver filling its slots from x0 upwards; the
// resize drops the unused ones, whose marker would otherwise sort to the front.
std::vector<float> Roots(int count, float x0, float x1, float x2) {
  std::vector<float> roots = {x0, x1, x2};
  roots.resize(static_cast<std::size_t>(count));
  std::sort(roots.begin(), roots.end());
  return roots;
}

TEST(Equations, CubicInFloatsAndDoubles) {
  struct Case {
    float a, b, c, d, epsilon;
    std::vector<float> roots;
  };
  const Case cases[] = {
      {1.f, -6.f, 11.f, -6.f, 1e-4f, {1.f, 2.f, 3.f}},
      {2.f, -12.f, 22.f, -12.f, 1e-4f, {1.f, 2.f, 3.f}},
      {1.f, 0.f, -3.f, 2.f, 1e-4f, {-2.f, 1.f, 1.f}},  // double root
      {1.f, 0.f, 0.f, 1.f, 1e-4f, {-1.f}},
      {1.f, -1.f, 1.f, -1.f, 1e-4f, {1.f}},  // x = 1 and +-i
  };
  // Both solvers have the same signature, with float parameters and results, so one function
  // pointer can run through the whole table.
  for (auto solve : {&Equations::SolveCubic, &Equations::SolveCubicD}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << (solve == &Equations::SolveCubic ? "float " : "double ") << c.a
                                      << " " << c.b << " " << c.c << " " << c.d);
      float x0 = 0.f, x1 = 0.f, x2 = 0.f;
      const int count = solve(x0, x1, x2, c.a, c.b, c.c, c.d, c.epsilon);
      // Stops here on a wrong count, since the element-wise comparison and the slot loop below
      // both build on it.
      ASSERT_EQ(count, static_cast<int>(c.roots.size()));
      EXPECT_THAT(Roots(count, x0, x1, x2), testing::Pointwise(testing::FloatNear(1e-3f), c.roots));
      const float* slots[] = {&x0, &x1, &x2};
      for (int k = count; k < 3; ++k) EXPECT_EQ(*slots[k], kNoRoot);
    }
  }
}

TEST(Equations, OnlyTheFloatCubicTreatsASmallLeadingCoefficientAsZero) {
  // 0.25 (x - 1)(x - 2)(x - 3); without its cubic term the rest has no real root.
  float x0 = 0.f, x1 = 0.f, x2 = 0.f;
  // The leading 0.25 is below the epsilon of 0.5, so the float solver goes on with -1.5x^2 + 2.75x
  // - 1.5. Its discriminant is 7.5625 - 9 = -1.4375, hence no real root. The double solver keeps
  // the cubic term for the same arguments and finds all three.
  EXPECT_EQ(Equations::SolveCubic(x0, x1, x2, 0.25f, -1.5f, 2.75f, -1.5f, 0.5f), 0);
  EXPECT_EQ(x2, kNoRoot);
  EXPECT_EQ(Equations::SolveCubicD(x0, x1, x2, 0.25f, -1.5f, 2.75f, -1.5f, 0.5f), 3);
  EXPECT_THAT(Roots(3, x0, x1, x2),
              testing::Pointwise(testing::FloatNear(1e-4f), std::vector<float>{1.f, 2.f, 3.f}));
  // A zero one makes both quadratic.
  EXPECT_EQ(Equations::SolveCubicD(x0, x1, x2, 0.f, 1.f, -3.f, 2.f, 1e-4f), 2);
  EXPECT_EQ(x0, 2.f);
  EXPECT_EQ(x1, 1.f);
  EXPECT_EQ(x2, kNoRoot);
}

template <class C>
class ComplexTest : public testing::Test {};
using ComplexTypes = testing::Types<Vorlan::Complex, Vorlan::ComplexD>;
TYPED_TEST_SUITE(ComplexTest, ComplexTypes);

TYPED_TEST(ComplexTest, ArithmeticAndRoots) {
  using C = TypeParam;
  const C a(1, 2), b(3, -1);
  // (1 + 2i)(3 - i) = 3 - i + 6i + 2 = 5 + 5i.
  EXPECT_EQ(C::CreateMul(a, b), C(5, 5));
  EXPECT_EQ(C::CreateAdd(a, b), C(4, 1));
  EXPECT_EQ(C::CreateConjucate(a), C(1, -2));
  C z = a;
  // Madd adds the product to what z already holds: (1, 2) + (5, 5) = (6, 7). The steps that follow
  // each change z in place, so their expected values build on one another.
  z.Madd(a, b);
  EXPECT_EQ(z, C(6, 7));
  z.Sub(b);
  EXPECT_EQ(z, C(3, 8));
  z.Mul(C(0, 1));
  EXPECT_EQ(z, C(-8, 3));
  z.Conjugate();
  EXPECT_EQ(z, C(-8, -3));
  z.Add(C(1));
  EXPECT_EQ(z, C(-7, -3));
  EXPECT_EQ(z.ToString(), "(-7.000, -3.000)");

  C s0, s1;
  // The principal root comes first and its negative second.
  C(-4).Sqrt(s0, s1);
  EXPECT_NEAR(s0.r, 0, 1e-6);
  EXPECT_NEAR(s0.i, 2, 1e-6);
  EXPECT_NEAR(s1.r, 0, 1e-6);
  EXPECT_NEAR(s1.i, -2, 1e-6);

  C u0, u1, u2;
  C(0, 8).CubicRoot(u0, u1, u2);  // 2 at 30, 150 and 270 degrees
  EXPECT_NEAR(u0.r, std::sqrt(3.0), 1e-5);
  EXPECT_NEAR(u0.i, 1, 1e-5);
  EXPECT_NEAR(u1.r, -std::sqrt(3.0), 1e-5);
  EXPECT_NEAR(u1.i, 1, 1e-5);
  EXPECT_NEAR(u2.r, 0, 1e-5);
  EXPECT_NEAR(u2.i, -2, 1e-5);
  C principal;
  C(0, 8).CubicRoot(principal);
  // The single-result overload must give exactly the first of the three roots, so the comparison
  // has no tolerance.
  EXPECT_EQ(principal, u0);
}

TEST(LinearEquation, SolvesTridiagonalSystemsInFloatsAndVectors) {
  // Three coefficients per row: below, on and above the diagonal. The first and last entries lie
  // outside the matrix and are 0 here. With x = (1, 2, 3) the rows give 2 + 2 = 4, 1 + 4 + 3 = 8
  // and 2 + 6 = 8.
  const std::vector<float> matrix = {0.f, 2.f, 1.f, 1.f, 2.f, 1.f, 1.f, 2.f, 0.f};
  std::vector<float> x(3);
  LinearEquation::SolveTridiagonal(matrix, std::vector<float>{4.f, 8.f, 8.f}, x);
  EXPECT_THAT(x, testing::Pointwise(testing::FloatEq(), std::vector<float>{1.f, 2.f, 3.f}));

  // Each component is the scalar right-hand side times 1, 2 or -1, so the solution has to scale in
  // the same way.
  const std::vector<glm::vec3> rhs = {glm::vec3(4.f, 8.f, -4.f), glm::vec3(8.f, 16.f, -8.f),
                                      glm::vec3(8.f, 16.f, -8.f)};
  std::vector<glm::vec3> v(3);
  LinearEquation::SolveTridiagonal(matrix, rhs, v);
  for (int i = 0; i < 3; ++i) {
    const float k = static_cast<float>(i + 1);
    EXPECT_NEAR(v[static_cast<std::size_t>(i)].x, k, 1e-6f);
    EXPECT_NEAR(v[static_cast<std::size_t>(i)].y, 2.f * k, 1e-6f);
    EXPECT_NEAR(v[static_cast<std::size_t>(i)].z, -k, 1e-6f);
  }

  std::vector<float> one(1);
  // A single row uses just its middle coefficient: 8 / 4 = 2. The nines stand outside the band and
  // must not affect the result.
  LinearEquation::SolveTridiagonal(std::vector<float>{9.f, 4.f, 9.f}, std::vector<float>{8.f}, one);
  EXPECT_EQ(one[0], 2.f);

  // Sizes must agree: n right-hand values need 3n coefficients and n results. Six coefficients for
  // three values fail, and so do nine for two.
  EXPECT_THROW(LinearEquation::SolveTridiagonal(std::vector<float>(6), std::vector<float>(3), x),
               std::invalid_argument);
  EXPECT_THROW(LinearEquation::SolveTridiagonal(matrix, std::vector<float>(2), x), std::invalid_argument);
}

TEST(LinearEquation, DumpLaysTheBandOutInItsColumns) {
  test::LogCapture log;
  const std::vector<float> matrix = {0.f, 2.f, 1.f, 1.f, 2.f, 1.f, 1.f, 2.f, 0.f};
  LinearEquation::DumpTridiagonal(matrix, std::vector<float>{4.f, 8.f, 8.5f});
  LinearEquation::DumpTridiagonal(std::vector<float>{0.f, 3.f, 0.f}, std::vector<glm::vec3>{glm::vec3(1.f)});
  ASSERT_EQ(log.lines.size(), 2u);
  // Entries outside the band are left out but their tabs remain, which keeps the columns aligned.
  // An additional tab separates the right-hand side.
  EXPECT_EQ(log.lines[0].message, "2\t1\t\t\t4\n1\t2\t1\t\t8\n\t1\t2\t\t8.5");
  EXPECT_EQ(log.lines[1].message, "3\t\t(1.00, 1.00, 1.00)");
}

}  // namespace
