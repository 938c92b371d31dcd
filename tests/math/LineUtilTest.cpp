/*
 * Checks the helpers that turn a list of points into evenly spaced or smoothed paths, and the
 * intersection of a line with a plane. Resample keeps the end point of the path, while the
 * equalizer stops short of it and gives up after a bounded number of steps. The B-spline tests
 * cover open and cyclic curves, then the basis weights behind them. Most expected values are short
 * sums of control points that can be checked by hand.
 */
#include "math/LineUtil.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "math/PathPointEqualizer.h"
#include "math/RaycastUtil.h"
#include "support/SceneFixture.h"

namespace {

using glm::vec3;
using Points = std::vector<vec3>;

// Keeps just the x coordinates, which is enough for paths along the x axis but would hide an error
// in y or z.
std::vector<float> Xs(const Points& points) {
  std::vector<float> xs;
  for (const auto& p : points) xs.push_back(p.x);
  return xs;
}

// Compares by distance with a fixed tolerance of 1e-5, which suits coordinates of about the size
// used here.
MATCHER_P(NearPoint, expected, "") {
  return glm::length(arg - expected) < 1e-5f;
}

TEST(LineUtilResample, StraightLineSamplesEveryDistanceAndEndsOnTheLastPoint) {
  const Points line = {vec3(0.f), vec3(1.f, 0.f, 0.f)};
  struct Case {
    float distance;
    std::vector<float> xs;
  };
  // The last step may be shorter than the others: at 0.3 the samples reach 0.9 and the end point
  // follows after 0.1. A distance longer than the line leaves just its two ends.
  const Case cases[] = {
      {0.3f, {0.f, 0.3f, 0.6f, 0.9f, 1.f}},
      {0.2f, {0.f, 0.2f, 0.4f, 0.6f, 0.8f, 1.f}},
      {0.25f, {0.f, 0.25f, 0.5f, 0.75f, 1.f}},  // exact multiple: the end is not doubled
      {2.f, {0.f, 1.f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    const Points result = LineUtil::Resample(line, c.distance);
    EXPECT_THAT(Xs(result), ::testing::Pointwise(::testing::FloatEq(), c.xs));
    // Exact equality on purpose: the last sample has to be the end point itself, not a sum of
    // steps that comes close to it.
    EXPECT_EQ(result.back(), line.back());
  }
  // The attack-trail sensors rely on six samples whose last is exactly on the end point.
  const Points trail = LineUtil::Resample(line, 0.2f);
  ASSERT_EQ(trail.size(), 6u);
  EXPECT_EQ(trail[5].x, 1.f);
}

TEST(LineUtilResample, SamplesFollowTheArcLengthAroundCorners) {
  const Points bent = {vec3(0.f), vec3(1.f, 0.f, 0.f), vec3(1.f, 1.f, 0.f)};
  // Distance is measured along the path and not per segment. The sample at 1.2 has used up the
  // first leg of length 1 and lies 0.2 up the second.
  EXPECT_THAT(LineUtil::Resample(bent, 0.4f),
              ::testing::ElementsAre(NearPoint(vec3(0.f)), NearPoint(vec3(0.4f, 0.f, 0.f)),
                                     NearPoint(vec3(0.8f, 0.f, 0.f)), NearPoint(vec3(1.f, 0.2f, 0.f)),
                                     NearPoint(vec3(1.f, 0.6f, 0.f)), NearPoint(vec3(1.f, 1.f, 0.f))));
}

TEST(LineUtilResample, BadArgumentsAddNothing) {
  const Points line = {vec3(0.f), vec3(1.f, 0.f, 0.f)};
  EXPECT_TRUE(LineUtil::Resample(line, 0.f).empty());
  EXPECT_TRUE(LineUtil::Resample(line, -0.5f).empty());
  EXPECT_TRUE(LineUtil::Resample(Points{vec3(1.f)}, 0.5f).empty());
  Points kept = {vec3(7.f)};
  // The overload with an output list appends to it. Bad input leaves the existing content alone
  // and does not clear it.
  LineUtil::Resample(Points{}, 0.5f, kept);
  EXPECT_EQ(kept, Points{vec3(7.f)});
}

TEST(LineUtilResample, AppendsAfterExistingPointsAndCountsThem) {
  const Points line = {vec3(0.f), vec3(1.f, 0.f, 0.f)};
  // Callers that want even spacing must pass an empty list, because the list size enters the
  // distance of the next sample.
  Points result = {vec3(9.f)};
  LineUtil::Resample(line, 0.3f, result);
  // One point already there shifts the first sample to 2 * 0.3 from the start.
  EXPECT_THAT(Xs(result),
              ::testing::Pointwise(::testing::FloatEq(), std::vector<float>{9.f, 0.f, 0.6f, 0.9f, 1.f}));
}

TEST(LineUtilBSpline, OpenQuadraticCurveStartsAndEndsOnTheControlPolygon) {
  const vec3 p0(0.f), p1(1.f, 2.f, 0.f), p2(4.f, 0.f, 1.f);
  // Two steps per control point and one closing sample make 3 * 2 + 1 = 7. Beyond the ends the
  // outer control points count again, so at t = 0 the weights 0.125 and 0.75 both fall on p0 and
  // add up to 0.875.
  const Points result = LineUtil::BSpline({p0, p1, p2}, 2, 2, false);
  // t = -0.5, 0, 0.5, 1, 1.5, 2, 2.5
  EXPECT_THAT(result, ::testing::ElementsAre(
                          NearPoint(p0), NearPoint(0.875f * p0 + 0.125f * p1), NearPoint((p0 + p1) * 0.5f),
                          NearPoint(0.125f * p0 + 0.75f * p1 + 0.125f * p2), NearPoint((p1 + p2) * 0.5f),
                          NearPoint(0.125f * p1 + 0.875f * p2), NearPoint(p2)));
}

TEST(LineUtilBSpline, CyclicCurveCloses) {
  const Points square = {vec3(0.f), vec3(1.f, 0.f, 0.f), vec3(1.f, 1.f, 0.f), vec3(0.f, 1.f, 0.f)};
  for (int degree : {1, 2}) {
    SCOPED_TRACE(degree);
    const Points result = LineUtil::BSpline(square, 3, degree, true);
    // 4 points with 3 steps each and the closing sample, which repeats the first position.
    ASSERT_EQ(result.size(), 13u);
    EXPECT_THAT(result.back(), NearPoint(result.front()));
  }
  // Degree 1 passes through the control points at integer t.
  EXPECT_THAT(LineUtil::BSplineEvaluate(square, 2.f, 1, true), NearPoint(square[2]));
  // Halfway past the last control point the index wraps round, so the curve blends point 3 with
  // point 0.
  EXPECT_THAT(LineUtil::BSplineEvaluate(square, 3.5f, 1, true), NearPoint((square[3] + square[0]) * 0.5f));
}

TEST(LineUtilBSpline, UnsupportedDegreesGiveZeroVectors) {
  const Points points = {vec3(1.f), vec3(2.f), vec3(3.f)};
  for (int degree : {0, 3}) {
    SCOPED_TRACE(degree);
    // An unsupported degree is not reported as an error. The result keeps its usual 3 * 2 + 1
    // samples, and each of them is zero.
    EXPECT_EQ(LineUtil::BSpline(points, 2, degree, false), Points(7, vec3(0.f)));
    EXPECT_EQ(LineUtil::BSpline(points, 2, degree, true), Points(7, vec3(0.f)));
  }
}

TEST(LineUtilBSpline, ClearsTheResultAndRejectsCallerErrors) {
  Points result = {vec3(5.f), vec3(6.f)};
  // Unlike Resample, this overload clears the list first. One control point with one step gives 1
  // * 1 + 1 = 2 equal samples.
  LineUtil::BSpline({vec3(1.f)}, 1, 2, false, result);
  EXPECT_EQ(result, (Points{vec3(1.f), vec3(1.f)}));
  // An empty point list and a step count of 0 are caller errors and throw, whereas an unsupported
  // degree does not.
  EXPECT_THROW(LineUtil::BSpline(Points{}, 2, 2, false), std::invalid_argument);
  EXPECT_THROW(LineUtil::BSpline(Points{vec3(1.f)}, 0, 2, false), std::invalid_argument);
}

TEST(LineUtilBSpline, BasisWeights) {
  struct Case {
    int degree;
    float basisT, t, weight;
  };
  // With d as the distance from basisT, degree 1 is the tent 1 - d, which is 0 from d = 1 on.
  // Degree 2 is 0.75 - d^2 up to d = 0.5 and then (1.5 - d)^2 / 2 up to 1.5. Both pieces give 0.5
  // at d = 0.5, and d = 1 gives 0.125. These values are exact in binary, so the test compares
  // without tolerance.
  const Case cases[] = {
      {1, 0.f, -0.5f, 0.5f}, {1, 0.f, 0.f, 1.f},   {1, 0.f, 0.75f, 0.25f}, {1, 0.f, 1.f, 0.f},
      {1, 0.f, -1.f, 0.f},   {2, 0.f, 0.f, 0.75f}, {2, 0.f, 1.f, 0.125f},  {2, 0.f, -1.f, 0.125f},
      {2, 0.f, 1.5f, 0.f},   {2, 0.f, -1.5f, 0.f}, {2, 2.f, 2.5f, 0.5f},   {2, 0.f, 0.5f, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "degree " << c.degree << " at " << c.basisT << ", t " << c.t);
    const float w = c.degree == 1 ? LineUtil::BsplineBasisWeight1(c.basisT, c.t)
                                  : LineUtil::BSplineBasisWeight2(c.basisT, c.t);
    EXPECT_EQ(w, c.weight);
  }
}

TEST(PathPointEqualizer, PlacesPointsStrictlyInsideThePathAtEqualSteps) {
  EXPECT_THAT(
      Xs(PathPointEqualizer::Equalize(Points{vec3(0.f), vec3(1.5f, 0.f, 0.f), vec3(3.f, 0.f, 0.f)}, 1.f)),
      ::testing::ElementsAre(0.f, 1.f, 2.f));
  // The path ends at 2, an exact multiple of the step, and still the end point is left out. A
  // caller that needs it has to add it.
  EXPECT_THAT(Xs(PathPointEqualizer::Equalize(Points{vec3(0.f), vec3(2.f, 0.f, 0.f)}, 1.f)),
              ::testing::ElementsAre(0.f, 1.f));
  // A step that ends on an inner vertex lands on it exactly.
  const vec3 corner(1.f, 0.f, 0.f);
  EXPECT_THAT(PathPointEqualizer::Equalize(Points{vec3(0.f), corner, vec3(1.f, 1.f, 0.f)}, 0.5f),
              ::testing::ElementsAre(vec3(0.f), vec3(0.5f, 0.f, 0.f), corner, vec3(1.f, 0.5f, 0.f)));
  // A single point has no segment to walk along, so not even that point is returned.
  EXPECT_TRUE(PathPointEqualizer::Equalize(Points{vec3(1.f)}, 1.f).empty());
}

TEST(PathPointEqualizer, StopsAtTheStepBoundAndReportsWhere) {
  test::LogCapture log;
  // A zero step never moves on: 10000 points after the first, then the report.
  const Points stuck = PathPointEqualizer::Equalize(Points{vec3(0.f), vec3(1.f, 0.f, 0.f)}, 0.f);
  // The bound is what ends the loop for a step of 0. The points gathered so far are returned, so
  // the caller gets a full list and an error line, not an exception.
  EXPECT_EQ(stuck.size(), 10001u);
  // Ten thousand empty segments are crossed without placing a point.
  const Points crossed = PathPointEqualizer::Equalize(Points(10002, vec3(2.f)), 1.f);
  // 10002 equal points form 10001 segments, one more than the bound allows. Crossing a segment
  // counts as a step even when it places no point.
  EXPECT_EQ(crossed, Points{vec3(2.f)});

  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0].type, platform::LogType::Error);
  // The number after the slash is the count of input points, and the one before it tells where the
  // walk stopped: at 0 when stuck in the first segment, at 9999 after crossing the empty ones.
  EXPECT_EQ(log.lines[0].message, "TooLongPath(0) 0/2\t 0\t 0  --  0 1");
  EXPECT_EQ(log.lines[1].type, platform::LogType::Error);
  EXPECT_EQ(log.lines[1].message, "TooLongPath(1) 9999/10002\t 0\t 1  --  1 0");
}

TEST(RaycastUtil, PlaneIntersectsTheLineOnEitherSideOfTheOrigin) {
  struct Case {
    vec3 origin, direction, planePosition, planeUp, expected;
  };
  // The result is the point on the infinite line, so a plane behind the origin is hit too. Neither
  // length nor sign of the normal matters. In the last row z must go from -3 to 2, which takes 5
  // times the direction and moves x to 2.5.
  const Case cases[] = {
      {vec3(0, 10, 0), vec3(0, -1, 0), vec3(0), vec3(0, 1, 0), vec3(0)},
      {vec3(0, 10, 0), vec3(0, -1, 0), vec3(0), vec3(0, 2, 0), vec3(0)},
      {vec3(0, -5, 0), vec3(0, -1, 0), vec3(0), vec3(0, 1, 0), vec3(0)},  // behind the origin
      {vec3(0, 1, 0), vec3(1, -1, 0), vec3(0), vec3(0, 1, 0), vec3(1, 0, 0)},
      {vec3(0, 0, -3), vec3(0.5f, 0, 1), vec3(4, 4, 2), vec3(0, 0, -1), vec3(2.5f, 0, 2)},
  };
  for (const auto& c : cases)
    EXPECT_THAT(RaycastUtil::Plane(c.origin, c.direction, c.planePosition, c.planeUp), NearPoint(c.expected));
  // A line parallel to the plane is not reported by a flag or an exception. The only sign is a
  // coordinate that is not finite, so callers have to test for that.
  const vec3 parallel = RaycastUtil::Plane(vec3(0, 1, 0), vec3(1, 0, 0), vec3(0), vec3(0, 1, 0));
  EXPECT_FALSE(std::isfinite(parallel.x));
}

}  // namespace
