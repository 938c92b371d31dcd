/*
 * Checks the spline classes from their single polynomial intervals up to complete curves. An
 * interval evaluates one polynomial, the shared utility finds the interval for a time and samples
 * or dumps a list of them, and the cubic, quadratic and natural splines build such lists from
 * points. The error bound given to the first two decides whether neighbouring intervals are
 * merged, so the tests use a zigzag that cannot be merged and a straight line that can. The
 * B-spline works on knots and padded control points instead, and its tests check both layouts
 * directly.
 */
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "math/BSpline.h"
#include "math/CubicSpline.h"
#include "math/NaturalCubicSpline.h"
#include "math/QuadSpline.h"
#include "math/SplineUtility.h"
#include "support/SceneFixture.h"

namespace {

using glm::vec3;
using Points = std::vector<vec3>;

// The tolerance is wider than rounding in one operation needs, because the compared points come
// out of fitted coefficients.
MATCHER_P(NearPoint, expected, "") {
  return glm::length(arg - expected) < 1e-4f;
}

// A zigzag whose bends are far wider than any small error bound.
Points Zigzag(int count) {
  Points points;
  for (int i = 0; i < count; ++i) points.emplace_back(static_cast<float>(i), i % 2 == 0 ? 0.f : 1.f, 0.f);
  return points;
}

// Points with the constant step (2, -1, 0). One polynomial fits them all, so a spline with an
// error bound can merge them into a single interval.
Points EvenLine(int count) {
  Points points;
  for (int i = 0; i < count; ++i)
    points.emplace_back(2.f * static_cast<float>(i), -static_cast<float>(i), 0.5f);
  return points;
}

TEST(SplineIntervals, EvaluateFromTheirOriginAndPrintTheirCoefficients) {
  // Coefficients run from the cubic term down to the constant, followed by the begin and end time.
  // Time is taken relative to the begin: at 1.25 the local time is 1, so the value is the plain
  // sum of the coefficients.
  const CubicSplineInterval1d cubic(1.f, -2.5f, 0.125f, 3.f, 0.25f, 1.75f);
  EXPECT_EQ(cubic.Evaluate(0.25f), 3.f);
  EXPECT_EQ(cubic.Evaluate(1.25f), 3.f + 0.125f - 2.5f + 1.f);
  EXPECT_EQ(cubic.EvaluateDerivative(1.25f), 0.125f - 5.f + 3.f);
  // The time range has one decimal and coefficients have three. Exact ties round away from zero:
  // 0.25 prints as 0.3, and 0.0625 further down as 0.063.
  EXPECT_EQ(cubic.ToString(), "0.3-1.8 1.000t^3 + -2.500t^2 + 0.125t + 3.000");

  // The quadratic is centred on tCenter, not on t0.
  const QuadSplineInterval3d quad(vec3(1.f, 0.f, 0.f), vec3(0.f, 2.f, 0.f), vec3(0.0625f), 0.f, 4.f, 2.f);
  EXPECT_EQ(quad.Evaluate(2.f), vec3(0.0625f));
  // One unit from the centre at 2 the value is the sum of all three coefficients. Measured from t0
  // = 0 the offset would be 3 and the x term 9.
  EXPECT_EQ(quad.Evaluate(3.f), vec3(1.0625f, 2.0625f, 0.0625f));
  EXPECT_EQ(quad.EvaluateDerivative(3.f), vec3(2.f, 2.f, 0.f));
  EXPECT_EQ(quad.ToString(),
            "0.0-4.0 (1.000, 0.000, 0.000)t^2 + (0.000, 2.000, 0.000)t + (0.063, 0.063, 0.063)");

  const LinearSplineInterval1d line(2.f, 1.f, 1.f, 3.f);
  EXPECT_EQ(line.Evaluate(2.5f), 4.f);
  // The slope is given even at time 0, before the interval begins at 1. An interval does not check
  // its range.
  EXPECT_EQ(line.EvaluateDerivative(0.f), 2.f);
  EXPECT_EQ(line.ToString(), "1.0-3.0 2.000t + 1.000");

  // The constructor from a value and a time makes an interval of zero length that returns the
  // value at whatever time is asked.
  const CubicSplineInterval3d constant(vec3(4.f), 7.f);
  EXPECT_EQ(constant.BeginT(), 7.f);
  EXPECT_EQ(constant.EndT(), 7.f);
  EXPECT_EQ(constant.Evaluate(9.f), vec3(4.f));
}

TEST(SplineUtility, EvaluateFallsBackToTimeZeroBeforeAndToTheEndAfter) {
  // value = t - 1 on [1, 2], then 1 + 2 (t - 2) on [2, 3]
  const std::vector<LinearSplineInterval1d> intervals = {{1.f, 0.f, 1.f, 2.f}, {2.f, 1.f, 2.f, 3.f}};
  // The first interval runs from time 1, so at time 0 it gives 0 - 1 = -1. Clamping to its begin
  // would give 0.
  EXPECT_EQ(SplineUtility::Evaluate(intervals, 0.5f), -1.f);  // the first interval at time 0
  EXPECT_EQ(SplineUtility::Evaluate(intervals, 1.5f), 0.5f);
  EXPECT_EQ(SplineUtility::Evaluate(intervals, 2.5f), 2.f);
  EXPECT_EQ(SplineUtility::Evaluate(intervals, 9.f), 3.f);
  EXPECT_EQ(SplineUtility::Evaluate(std::vector<LinearSplineInterval1d>{}, 1.f), 0.f);

  std::vector<float> samples = {42.f};
  SplineUtility::Evaluate(intervals, samples, 1.f);
  // The old content is dropped. Sampling starts at time 0, not at the begin of the first interval,
  // so the times are 0, 1, 2 and 3.
  EXPECT_EQ(samples, (std::vector<float>{-1.f, 0.f, 1.f, 3.f}));
  SplineUtility::Evaluate(intervals, samples, 0.4f);
  // Steps of 0.4 reach 2.8 with the eighth sample, and the next one would pass the end at 3.
  EXPECT_EQ(samples.size(), 8u) << "3.0 is not a multiple of the step, so the end is not sampled";

  for (float bad : {0.f, -1.f}) {
    try {
      SplineUtility::Evaluate(intervals, samples, bad);
      ADD_FAILURE() << "no error for stepT " << bad;
    } catch (const std::invalid_argument& error) {
      // The message text is part of what is checked, so rewording it in the utility breaks this
      // test.
      EXPECT_STREQ(error.what(), "stepT must > 0.");
    }
  }
}

TEST(SplineUtility, DumpWritesOneLinePerInterval) {
  test::LogCapture log;
  SplineUtility::Dump(std::vector<LinearSplineInterval1d>{{1.f, 0.f, 1.f, 2.f}, {2.f, 1.f, 2.f, 3.f}});
  // The whole dump is one log entry with line breaks inside, not one entry per interval.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].message, "0\t 1.0-2.0 1.000t + 0.000\n1\t 2.0-3.0 2.000t + 1.000");
}

TEST(CubicSpline, WideBendsGiveACatmullRomCurveThroughEveryPoint) {
  const Points points = Zigzag(6);
  const CubicSpline spline(points, 0.01f);
  // Nothing can be merged within 0.01, so 6 points give 5 intervals, each one unit of time long.
  // Point i is then reached at time i.
  ASSERT_EQ(spline.IntervalCount(), 5);
  EXPECT_EQ(spline.BeginTime(), 0.f);
  EXPECT_EQ(spline.EndTime(), 5.f);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto& interval = spline.intervals()[static_cast<std::size_t>(i)];
    EXPECT_EQ(interval.t0, static_cast<float>(i));
    EXPECT_EQ(interval.t1, static_cast<float>(i + 1));
    EXPECT_THAT(interval.Evaluate(interval.t1), NearPoint(points[static_cast<std::size_t>(i + 1)]));
    EXPECT_EQ(spline.Evaluate(static_cast<float>(i)), points[static_cast<std::size_t>(i)]);
  }
  // Central-difference tangents, with the end points reflected.
  EXPECT_THAT(spline.intervals()[2].EvaluateDerivative(2.f), NearPoint((points[3] - points[1]) / 2.f));
  // Reflecting the second point at the first gives a virtual neighbour 2 * p0 - p1. The central
  // difference (p1 - (2 * p0 - p1)) / 2 then comes down to p1 - p0.
  EXPECT_THAT(spline.intervals()[0].EvaluateDerivative(0.f), NearPoint(points[1] - points[0]));
}

TEST(CubicSpline, MergedIntervalsEvaluateAtTheirOwnTimes) {
  const Points points = EvenLine(5);
  const CubicSpline spline(points, 0.1f);
  // The merged interval spans times 0 to 4, so it must be evaluated over that whole range and not
  // over a unit length. The times of the original points stay valid.
  ASSERT_EQ(spline.IntervalCount(), 1);
  EXPECT_EQ(spline.EndTime(), 4.f);
  for (int i = 0; i < 5; ++i)
    EXPECT_THAT(spline.Evaluate(static_cast<float>(i)), NearPoint(points[static_cast<std::size_t>(i)]));
  EXPECT_THAT(spline.Evaluate(2.5f), NearPoint((points[2] + points[3]) * 0.5f));
}

TEST(CubicSpline, DegenerateInputs) {
  // A single point becomes one constant interval that ends at time 0. With no points at all,
  // evaluating yields the zero vector and does not fail.
  const CubicSpline single({vec3(3.f)}, 0.1f);
  ASSERT_EQ(single.IntervalCount(), 1);
  EXPECT_EQ(single.Evaluate(5.f), vec3(3.f));
  EXPECT_EQ(single.EndTime(), 0.f);
  const CubicSpline none(Points{}, 0.1f);
  EXPECT_EQ(none.Evaluate(1.f), vec3(0.f));
}

TEST(QuadSpline, StepsThroughEveryPointOrMergesWhereTheFitHolds) {
  const Points zigzag = Zigzag(5);
  const QuadSpline stepped(zigzag, 0.01f);
  ASSERT_EQ(stepped.IntervalCount(), 4);
  for (const auto& interval : stepped.intervals()) {
    // Times are point indices here, which is why a begin or end time can be cast to an index.
    EXPECT_THAT(interval.Evaluate(interval.t0), NearPoint(zigzag[static_cast<std::size_t>(interval.t0)]));
    EXPECT_THAT(interval.Evaluate(interval.t1), NearPoint(zigzag[static_cast<std::size_t>(interval.t1)]));
  }
  EXPECT_THAT(stepped.intervals()[1].EvaluateDerivative(1.f), NearPoint((zigzag[2] - zigzag[0]) / 2.f));

  const Points line = EvenLine(6);
  const QuadSpline merged(line, 0.1f);
  // All five segments share one quadratic, whose square term has to vanish for a straight line.
  ASSERT_EQ(merged.IntervalCount(), 1);
  for (int i = 0; i < 6; ++i)
    EXPECT_THAT(merged.Evaluate(static_cast<float>(i)), NearPoint(line[static_cast<std::size_t>(i)]));
}

TEST(NaturalCubicSpline, DropsPointsThatDoNotAdvanceInTimeAndLeavesTheCallerListsAlone) {
  const Points points = {vec3(0.f), vec3(1.f, 2.f, 0.f), vec3(9.f), vec3(3.f, 0.f, 1.f)};
  const std::vector<float> times = {0.f, 1.f, 1.f, 2.f};
  const NaturalCubicSpline spline(points, times);
  // The third point has the same time as the second, so it would make an interval of length 0. It
  // is skipped, and the remaining points at times 0, 1 and 2 form two intervals.
  ASSERT_EQ(spline.IntervalCount(), 2);
  EXPECT_EQ(points[2], vec3(9.f));
  EXPECT_EQ(times[2], 1.f);

  const auto& a = spline.intervals()[0];
  const auto& b = spline.intervals()[1];
  EXPECT_THAT(a.Evaluate(0.f), NearPoint(points[0]));
  EXPECT_THAT(a.Evaluate(1.f), NearPoint(points[1]));
  EXPECT_THAT(b.Evaluate(1.f), NearPoint(points[1]));
  EXPECT_THAT(b.Evaluate(2.f), NearPoint(points[3]));
  // Smooth joint, straight ends.
  EXPECT_THAT(a.EvaluateDerivative(1.f), NearPoint(b.EvaluateDerivative(1.f)));
  EXPECT_EQ(a.a2, vec3(0.f));
  EXPECT_THAT(2.f * b.a2 + 6.f * b.a3 * (b.t1 - b.t0), NearPoint(vec3(0.f)));
}

TEST(NaturalCubicSpline, UnevenTimesAndTheFloatFlavour) {
  // Points on a straight line in time make a straight spline.
  const NaturalCubicSpline1 line({1.f, 3.f, 4.f, 8.f}, {0.f, 1.f, 1.5f, 3.5f});
  ASSERT_EQ(line.IntervalCount(), 3);
  for (float t : {0.25f, 1.25f, 2.f, 3.f}) EXPECT_NEAR(line.Evaluate(t), 1.f + 2.f * t, 1e-5f);

  // Without a list of times the point indices serve as times, so three points end at 2.
  const NaturalCubicSpline indexed({vec3(0.f), vec3(1.f), vec3(0.f)});
  EXPECT_EQ(indexed.EndTime(), 2.f);
  EXPECT_THAT(indexed.Evaluate(1.f), NearPoint(vec3(1.f)));

  EXPECT_EQ(NaturalCubicSpline1({}, {}).IntervalCount(), 0);
  const NaturalCubicSpline1 single({5.f}, {3.f});
  ASSERT_EQ(single.IntervalCount(), 1);
  // The time given for a single point is not kept: its one interval begins at 0 and not at 3.
  EXPECT_EQ(single.BeginTime(), 0.f);
  EXPECT_EQ(single.Evaluate(3.f), 5.f);
  EXPECT_THROW(NaturalCubicSpline1({1.f, 2.f}, {0.f}), std::invalid_argument);
}

TEST(BSpline, ClampedQuadraticLayoutAndEnds) {
  const Points points = {vec3(0.f), vec3(1.f, 2.f, 0.f), vec3(3.f, 2.f, 1.f), vec3(4.f, 0.f, 0.f)};
  const BSpline3d spline(points, {0.f, 1.f, 2.f, 3.f}, 2, false);
  EXPECT_EQ(spline.points, (Points{points[0], points[0], points[1], points[2], points[3], points[3]}));
  // Each end point is stored twice, and the inner knots lie midway between the given times, as the
  // order is even. The sizes must fit together: 6 points + order 2 + 1 = 9 knots, with the end
  // knots repeated three times.
  EXPECT_EQ(spline.knots, (std::vector<float>{0.f, 0.f, 0.f, 0.5f, 1.5f, 2.5f, 3.f, 3.f, 3.f}));
  EXPECT_EQ(spline.IntervalCount(), 9);
  EXPECT_EQ(spline.Evaluate(0.f), points[0]);
  EXPECT_THAT(spline.Evaluate(3.f), NearPoint(points[3]));
  // Times outside the range are clamped to its ends.
  EXPECT_EQ(spline.Evaluate(-1.f), spline.Evaluate(0.f));
  EXPECT_EQ(spline.Evaluate(4.f), spline.Evaluate(3.f));
  // At a knot the quadratic meets the middle of its control leg.
  EXPECT_THAT(spline.Evaluate(1.5f), NearPoint((points[1] + points[2]) * 0.5f));
}

TEST(BSpline, BasesSumToOneEverywhereIncludingOnKnots) {
  for (int order : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(order);
    // With equal control points the result is 2 times the sum of the basis weights, so a wrong sum
    // shows directly. The danger is at the knots, where a basis span could be counted twice or not
    // at all.
    const BSpline1d constant({2.f, 2.f, 2.f, 2.f, 2.f}, {0.f, 1.f, 2.f, 3.5f, 4.f}, order, false);
    // 0.25 is exact in binary, so the steps land exactly on the knots and t reaches 4 without
    // drifting.
    for (float t = 0.f; t <= 4.f; t += 0.25f) EXPECT_NEAR(constant.Evaluate(t), 2.f, 1e-5f) << "t " << t;
  }
}

TEST(BSpline, OddOrdersUseTheTimesAsKnotsAndLoopWrapsTheEnds) {
  // Order 1 interpolates linearly between the timed points.
  const BSpline1d linear({0.f, 10.f, 4.f}, {0.f, 1.f, 3.f}, 1, false);
  // The given times themselves are the knots, with each end repeated once more: 3 points + order 1
  // + 1 = 5.
  EXPECT_EQ(linear.knots, (std::vector<float>{0.f, 0.f, 1.f, 3.f, 3.f}));
  EXPECT_FLOAT_EQ(linear.Evaluate(0.5f), 5.f);
  EXPECT_FLOAT_EQ(linear.Evaluate(1.f), 10.f);
  EXPECT_FLOAT_EQ(linear.Evaluate(2.f), 7.f);
  EXPECT_FLOAT_EQ(linear.Evaluate(3.f), 4.f);

  const BSpline1d cubic({1.f, 2.f, 3.f, 4.f}, {0.f, 1.f, 2.f, 3.f}, 3, true);
  EXPECT_EQ(cubic.points, (std::vector<float>{2.f, 3.f, 1.f, 2.f, 3.f, 4.f, 1.f, 2.f}));
  // Looping adds two control points at each end and repeats the end knots five times: 8 points +
  // order 3 + 1 = 12 knots.
  EXPECT_EQ(cubic.knots, (std::vector<float>{0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 2.f, 3.f, 3.f, 3.f, 3.f, 3.f}));

  const BSpline3d single({vec3(7.f)}, {2.f}, 3, false);
  // One point cannot support order 3, so the order is lowered to 0 and the curve is constant.
  EXPECT_EQ(single.order, 0);
  EXPECT_EQ(single.Evaluate(0.f), vec3(7.f));

  // A negative order is rejected, and so are point and time lists of different lengths.
  EXPECT_THROW(BSpline1d({1.f}, {0.f}, -1, false), std::invalid_argument);
  EXPECT_THROW(BSpline1d({1.f, 2.f}, {0.f}, 2, false), std::invalid_argument);
}

TEST(BSpline, SamplesFromBeginToEndAndDumps) {
  test::LogCapture log;
  const BSpline1d spline({0.f, 1.f}, {0.f, 1.f}, 1, false);
  std::vector<float> samples = {9.f};
  spline.Evaluate(samples, 0.4f);
  // The samples are at 0, 0.4, 0.8 and the end. In contrast to SplineUtility, the end is added
  // even when the step does not divide the range.
  ASSERT_EQ(samples.size(), 4u);
  EXPECT_FLOAT_EQ(samples[1], 0.4f);
  EXPECT_EQ(samples.back(), 1.f);
  EXPECT_THROW(spline.Evaluate(samples, 0.f), std::invalid_argument);
  // A step below the float spacing of the times would never reach the end.
  EXPECT_THROW(BSpline1d({0.f, 1.f}, {1e8f, 2e8f}, 1, false).Evaluate(samples, 1.f), std::invalid_argument);

  spline.Dump();
  const BSpline3d point({vec3(1.f, 2.f, 0.5f)}, {0.f}, 0, false);
  point.Dump();
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0].message, "Points:\n\t0 0\n\t1 1\nKnots:\n0 0\n1 0\n2 1\n3 1");
  // Vectors are printed with two decimals, plain floats without padding. One point of order 0 has
  // 1 + 0 + 1 = 2 knots, both at its time.
  EXPECT_EQ(log.lines[1].message, "Points:\n\t0 (1.00, 2.00, 0.50)\nKnots:\n0 0\n1 0");
}

}  // namespace
