/*
 * Checks that a CameraPath gives the same point whether a position is stated in path units, metres
 * or as a fraction of its length, and that a DollyCart travels along it at a steady speed. Path
 * units count waypoints, so 1.5 is half way between the second and third. The fixture supplies a
 * straight line and a looped square whose expected points can be worked out by hand.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "platform/camerarig/CameraPath.h"
#include "platform/camerarig/DollyCart.h"
#include "platform/core/GameObject.h"
#include "support/SceneFixture.h"

using namespace platform;
using Units = PathPositionUnits;

namespace {

class PathTest : public test::SceneTest {
 protected:
  // Waypoints 2 m apart on a straight line along +X: path units and distance differ by a factor of 2.
  CameraPath& Line(bool looped = false) {
    auto* p = GameObject::Create("Path")->AddComponent<CameraPath>();
    p->SetWaypoints({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}});
    p->SetLooped(looped);
    return *p;
  }
  // A looped square of side 4.
  CameraPath& Square() {
    auto* p = GameObject::Create("Square")->AddComponent<CameraPath>();
    p->SetWaypoints({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}});
    p->SetLooped(true);
    return *p;
  }
};

}  // namespace

// Each case is converted to path units, back again, and evaluated as a point. For example 3 m of 6
// m is half of three segments, so 1.5 path units, which lies at x = 3.
TEST_F(PathTest, ConvertsBetweenPathUnitsDistanceAndNormalised) {
  CameraPath& p = Line();
  EXPECT_NEAR(p.PathLength(), 6.f, 1e-4f);
  struct Case {
    float position;
    Units units;
    float pathUnits;
  };
  const Case cases[] = {
      {1.5f, Units::PathUnits, 1.5f}, {3.f, Units::Distance, 1.5f},  {0.5f, Units::Normalized, 1.5f},
      {6.f, Units::Distance, 3.f},    {1.f, Units::Normalized, 3.f}, {0.f, Units::Distance, 0.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << " in " << static_cast<int>(c.units));
    EXPECT_NEAR(p.ToPathUnits(c.position, c.units), c.pathUnits, 1e-3f);
    EXPECT_NEAR(p.FromPathUnits(c.pathUnits, c.units), c.position, 1e-3f);
    EXPECT_NEAR(p.EvaluatePosition(c.position, c.units).x, 2.f * c.pathUnits, 1e-3f);
  }
}

// A loop wraps: with 4 segments, 5 becomes 1, -1 becomes 3, and 4 is the start again, so 0. An
// open path stops at its ends, and NaN becomes 0.
TEST_F(PathTest, StandardisingWrapsALoopAndClampsAnOpenPath) {
  CameraPath& open = Line();
  CameraPath& loop = Line(true);  // closes back from (6,0,0) to the start: 4 segments
  struct Case {
    const CameraPath* path;
    float position;
    Units units;
    float expected;
  };
  const Case cases[] = {
      {&open, 7.5f, Units::PathUnits, 3.f},     {&open, -1.f, Units::Distance, 0.f},
      {&open, 1.2f, Units::Normalized, 1.f},    {&loop, 5.f, Units::PathUnits, 1.f},
      {&loop, -1.f, Units::PathUnits, 3.f},     {&loop, 4.f, Units::PathUnits, 0.f},
      {&loop, 1.25f, Units::Normalized, 0.25f}, {&open, NAN, Units::Distance, 0.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << " in " << static_cast<int>(c.units));
    EXPECT_NEAR(c.path->StandardizeUnit(c.position, c.units), c.expected, 1e-4f);
  }
  // The loop has one more unit than the open path because its closing segment counts too. A
  // tolerance of zero demands exact values.
  EXPECT_NEAR(loop.MaxUnit(Units::PathUnits), 4.f, 0.f);
  EXPECT_NEAR(open.MaxUnit(Units::PathUnits), 3.f, 0.f);
}

TEST_F(PathTest, TheCurvePassesThroughItsWaypointsAndCarriesTheObjectsPlacement) {
  CameraPath& square = Square();
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(glm::distance(square.EvaluatePosition(static_cast<float>(i), Units::PathUnits),
                              square.waypoints()[static_cast<std::size_t>(i)]),
                0.f, 1e-5f);
  }
  // Along the first side the path heads +X, along the second +Z.
  EXPECT_GT(square.EvaluateTangent(0.5f, Units::PathUnits).x, 0.f);
  EXPECT_GT(square.EvaluateTangent(1.5f, Units::PathUnits).z, 0.f);
  // The orientation must turn local +Z, the forward axis, onto the direction of travel.
  const glm::vec3 facing = square.EvaluateOrientation(1.5f, Units::PathUnits) * glm::vec3(0, 0, 1);
  EXPECT_NEAR(glm::distance(facing, glm::normalize(square.EvaluateTangent(1.5f, Units::PathUnits))), 0.f,
              1e-4f);

  CameraPath& line = Line();
  const float before = line.PathLength();
  // Doubling the scale makes the path 12 m long, yet 3 m along it must still be x = 3, not 6. The
  // position adds the 1 in y.
  line.transform()->SetLocalScale({2, 2, 2});
  line.transform()->SetPosition({0, 1, 0});
  EXPECT_NEAR(line.PathLength(), 2.f * before, 1e-3f);  // distances are world distances
  EXPECT_NEAR(glm::distance(line.EvaluatePosition(3.f, Units::Distance), glm::vec3(3, 1, 0)), 0.f, 1e-3f);
}

// Fewer than two waypoints leave nothing to travel along, so any position must give a fixed point,
// a zero tangent and a standardised position of 0.
TEST_F(PathTest, PathsWithoutSegmentsStayAtTheirObject) {
  auto* p = GameObject::Create("Empty")->AddComponent<CameraPath>();
  p->transform()->SetPosition({1, 2, 3});
  for (float position : {0.f, 5.f}) {
    EXPECT_EQ(p->EvaluatePosition(position, Units::Distance), glm::vec3(1, 2, 3));
    EXPECT_EQ(p->EvaluateTangent(position, Units::Normalized), glm::vec3(0.f));
    EXPECT_EQ(p->StandardizeUnit(position, Units::Distance), 0.f);
  }
  // A lone waypoint is local to the object: (1,0,0) added to (1,2,3) gives (2,2,3).
  p->SetWaypoints({{1, 0, 0}});
  EXPECT_EQ(p->EvaluatePosition(2.f, Units::PathUnits), glm::vec3(2, 2, 3));
}

TEST_F(PathTest, ADollyCartRidesAtItsSpeedUntilDisabled) {
  frameDelta = 0.25f;
  app->SetFixedFrameDelta(frameDelta);
  CameraPath& path = Line();
  auto* cart = GameObject::Create("Cart")->AddComponent<DollyCart>();
  cart->SetPath(&path);
  cart->SetSpeed(2.f);  // metres per second
  // Four frames of 0.25 s at 2 m/s cover 2 m.
  Frames(4);
  EXPECT_NEAR(cart->transform()->position().x, 2.f, 1e-3f);
  EXPECT_NEAR(glm::distance(cart->transform()->forward(), glm::vec3(1, 0, 0)), 0.f, 1e-4f);
  // Twenty more frames would carry the cart 10 m further, to 12, but the path ends at 6.
  Frames(20);
  EXPECT_NEAR(cart->position(), 6.f, 1e-3f);  // stops at the end of an open path
  cart->SetEnabled(false);
  // Setting the position of a disabled cart must not move its object, which stays at the end of
  // the path.
  cart->SetPosition(0.f);
  Frames(2);
  EXPECT_NEAR(cart->transform()->position().x, 6.f, 1e-3f);
}
