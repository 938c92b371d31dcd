/*
 * Tests the camera controller's easing towards its goals and the calculations that place a camera
 * so that a sphere or a set of points fits the view. Setters and fits change only goals; the
 * camera moves when ManualUpdate or Converge runs, or when a test copies the goals onto it. Fits
 * are judged by comparing goals with distances worked out by hand, or by projecting the points
 * back into the viewport, where x and y run from 0 to 1 and y counts from the bottom.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "presentation/CameraController.h"
#include "presentation/CameraUtil.h"
#include "support/SceneFixture.h"

using namespace platform;
using Vorlan::CameraController;
using Vorlan::CameraUtil;

namespace {

// Tangent of half the 60 degree vertical field of view set in SetUp. Half the visible height at a
// distance d is d * kTan30, and half the width is that times the aspect ratio.
constexpr float kTan30 = 0.57735027f;

class CameraControllerTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Screen::Reset();  // 1080 x 2340, portrait
    GameObject* go = GameObject::Create("Camera");
    camera = go->AddComponent<Camera>();
    camera->SetFieldOfView(60.f);
  }
  void TearDown() override {
    // Tests here change the static screen resolution, so it is put back for whichever test runs
    // next.
    Screen::Reset();
    SceneTest::TearDown();
  }
  // The camera placed on the controller's goals.
  void LookFromGoals(const CameraController& c) {
    camera->transform()->SetPosition(c.PositionGoal());
    camera->transform()->LookAt(c.TargetGoal());
  }

  Camera* camera = nullptr;
};

}  // namespace

TEST_F(CameraControllerTest, EasesByStiffnessTimesDeltaAndConvergesAtOnce) {
  CameraController c(camera, camera->transform(), true);
  EXPECT_EQ(c.position(), glm::vec3(0.f));
  EXPECT_EQ(c.TargetGoal(), glm::vec3(0, 0, 1));
  EXPECT_FLOAT_EQ(c.Stiffness(), 1.f);
  c.SetPositionGoal({10, 0, 0});
  c.SetTargetGoal({10, 0, 5});
  c.SetFieldOfViewGoal(40.f);
  // Stiffness 1 times 0.1 seconds gives a share of 0.1: x goes from 0 to 1 of 10, and the field of
  // view from 60 to 58 on its way to 40.
  c.ManualUpdate(0.1f);
  EXPECT_NEAR(c.position().x, 1.f, 1e-5f);  // 10 % of the way
  EXPECT_NEAR(camera->fieldOfView(), 58.f, 1e-4f);
  EXPECT_EQ(camera->transform()->position(), c.position());
  // The look direction swings (here it stays along +Z) and its length moves 10 % from 1 to 5.
  EXPECT_NEAR(glm::distance(c.target(), c.position() + glm::vec3(0, 0, 1.4f)), 0.f, 1e-5f);

  c.SetUpVectorGoal({1, 0, 0});
  c.Converge();
  EXPECT_EQ(c.position(), glm::vec3(10, 0, 0));
  EXPECT_EQ(c.target(), glm::vec3(10, 0, 5));
  EXPECT_EQ(c.upVector(), glm::vec3(1, 0, 0));
  EXPECT_FLOAT_EQ(camera->fieldOfView(), 40.f);
  // The controller stores the requested up vector, yet the camera is still oriented by world up.
  EXPECT_NEAR(glm::distance(camera->transform()->up(), glm::vec3(0, 1, 0)), 0.f, 1e-5f);  // world up

  // The last argument decides whether ManualUpdate eases the field of view. It starts from the 40
  // degrees left by the controller above and has to stay there until Converge.
  CameraController noFov(camera, camera->transform(), false);
  noFov.SetFieldOfViewGoal(20.f);
  noFov.ManualUpdate(0.5f);
  EXPECT_FLOAT_EQ(camera->fieldOfView(), 40.f);
  noFov.Converge();
  EXPECT_FLOAT_EQ(camera->fieldOfView(), 20.f);  // Converge sets it all the same
}

TEST_F(CameraControllerTest, TheLookDirectionTurnsRatherThanSlides) {
  CameraController c(camera, camera->transform(), false);
  c.SetTargetGoal({1, 0, 0});  // a quarter turn to the right, same length
  c.ManualUpdate(0.5f);
  const glm::vec3 view = c.target() - c.position();
  // Half a step must give 45 degrees at full length. Sliding the target in a straight line would
  // reach (0.5, 0, 0.5), which has the same angle but a length of only 0.71, so the length check
  // tells the two apart.
  EXPECT_NEAR(glm::length(view), 1.f, 1e-5f);
  EXPECT_NEAR(math::Angle(math::LookRotation(view), math::LookRotation({0, 0, 1})), 45.f, 1e-2f);
}

TEST_F(CameraControllerTest, SphereFitsByTheTighterAxisAndShiftsByTheMargins) {
  struct Case {
    int width, height;
    float top, bottom, distance, shift;
  };
  const float h = 2.f;  // radius 2, margins summing to 0
  // The distance is the radius divided by the tangent and by the share of the view the margins
  // leave. For 0.3 and 0.1 that share is 0.6, so half the view height is 2 / 0.6 = 3.33 and the
  // distance 5.77. The aim rises by (0.3 - 0.1) * 3.33 = 0.67, so the view reaches from 2.67 below
  // the centre to 4 above it, leaving 0.67 (10 %) under the sphere and 2 (30 %) over it.
  const Case cases[] = {
      {1080, 2340, 0.f, 0.f, 2.f / (kTan30 * 1080.f / 2340.f), 0.f},  // portrait: the width decides
      {2340, 1080, 0.f, 0.f, 2.f / kTan30, 0.f},                      // landscape: the height does
      {2340, 1080, 0.25f, 0.25f, 4.f / kTan30, 0.f},                  // equal margins: centred
      {2340, 1080, 0.3f, 0.1f, (2.f / 0.6f) / kTan30, 0.2f * (2.f / 0.6f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.top << "/" << c.bottom);
    Screen::SetResolution(c.width, c.height, true);
    // A new controller for each case, so no goals carry over from the one before.
    CameraController cc(camera, camera->transform(), false);
    const glm::vec3 center(1, 2, 3);
    cc.FitByMoveSphere({0, 0, 1}, center, h, c.top, c.bottom);
    EXPECT_NEAR(glm::distance(cc.TargetGoal(), center + glm::vec3(0, c.shift, 0)), 0.f, 1e-4f);
    EXPECT_NEAR(glm::distance(cc.PositionGoal(), cc.TargetGoal() - glm::vec3(0, 0, c.distance)), 0.f, 1e-3f);
  }
}

TEST_F(CameraControllerTest, FitsWithoutRoomLeaveTheGoalsAlone) {
  CameraController c(camera, camera->transform(), false);
  c.SetPositionGoal({1, 2, 3});
  // Margins adding up to 1 leave a share of 0 for the subject, for which no finite distance
  // exists. The next call does the same with left and right, and the last has no points to fit.
  c.FitByMoveSphere({0, 0, 1}, {0, 0, 0}, 1.f, 0.5f, 0.5f);
  c.FitByMove({0, 0, 1}, 0.f, 0.f, 0.7f, 0.3f, {{0, 0, 5}});
  c.FitByMove({0, 0, 1}, 0.f, 0.f, 0.f, 0.f, {});
  EXPECT_EQ(c.PositionGoal(), glm::vec3(1, 2, 3));
  // A named vector is needed because GetFocusPosition rewrites its argument.
  std::vector<glm::vec3> none;
  EXPECT_EQ(CameraUtil::GetFocusPosition(*camera, none), camera->transform()->position());
}

TEST_F(CameraControllerTest, FitByMoveBringsEveryPointInsideTheMargins) {
  camera->transform()->SetPosition({0, 1, -3});
  const std::vector<glm::vec3> points = {{-2, 0, 4}, {3, 1, 6}, {0, 4, 5}, {1, -1, 2}, {0.5f, 2, 8}};
  const glm::vec3 forward = glm::normalize(glm::vec3(0.2f, -0.1f, 1.f));
  const float top = 0.1f, bottom = 0.2f, left = 0.05f, right = 0.15f;
  CameraController c(camera, camera->transform(), false);
  c.FitByMove(forward, top, bottom, left, right, points);
  // The fit puts the target one unit ahead of the position, along the requested direction.
  EXPECT_NEAR(glm::distance(c.TargetGoal() - c.PositionGoal(), forward), 0.f, 1e-5f);
  LookFromGoals(c);

  // Each bound starts at the opposite edge of the viewport, so the points pull the minimum down
  // and the maximum up.
  float minX = 1.f, maxX = 0.f, minY = 1.f, maxY = 0.f;
  for (const auto& p : points) {
    const glm::vec3 v = camera->WorldToViewportPoint(p);
    // Points behind the camera can also project to x and y within the viewport, so depth is
    // checked separately.
    EXPECT_GT(v.z, 0.f);
    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
  }
  // The margins leave 0.05 to 0.85 across and 0.2 to 0.9 upwards.
  EXPECT_GE(minX, left - 1e-3f);
  EXPECT_LE(maxX, 1.f - right + 1e-3f);
  EXPECT_GE(minY, bottom - 1e-3f);
  EXPECT_LE(maxY, 1.f - top + 1e-3f);
  // The tighter pair of edges is met exactly: the camera is no farther back than it must be.
  const bool horizontal = std::abs(minX - left) < 1e-3f && std::abs(maxX - (1.f - right)) < 1e-3f;
  const bool vertical = std::abs(minY - bottom) < 1e-3f && std::abs(maxY - (1.f - top)) < 1e-3f;
  EXPECT_TRUE(horizontal || vertical) << minX << " " << maxX << " " << minY << " " << maxY;
}

TEST_F(CameraControllerTest, FocusPositionRewritesThePointsAndSeesThemAll) {
  camera->transform()->SetPosition({0, 0, -10});
  camera->transform()->SetRotation(math::Euler(0, 30, 0));
  const std::vector<glm::vec3> world = {{-1, 0, 0}, {2, 1, 1}, {0, -2, 3}};
  std::vector<glm::vec3> points = world;
  const glm::vec3 focus = CameraUtil::GetFocusPosition(*camera, points);
  // This must run before the camera moves to the focus position, since the points were rewritten
  // into the local space of its old pose.
  for (std::size_t i = 0; i < world.size(); ++i)
    EXPECT_NEAR(glm::distance(points[i], camera->transform()->InverseTransformPoint(world[i])), 0.f, 1e-5f);

  // Only the position changes; the result is meant for the rotation the camera already has.
  camera->transform()->SetPosition(focus);
  for (const auto& p : world) {
    const glm::vec3 v = camera->WorldToViewportPoint(p);
    EXPECT_GE(v.x, -1e-3f);
    EXPECT_LE(v.x, 1.f + 1e-3f);
    EXPECT_GE(v.y, -1e-3f);
    EXPECT_LE(v.y, 1.f + 1e-3f);
  }
}

TEST_F(CameraControllerTest, FrustumSizeAtAPointsDepth) {
  camera->SetFieldOfView(90.f);
  camera->transform()->SetPosition({0, 0, 0});
  const glm::vec2 size = CameraUtil::CalcFrustum(*camera, {3, 4, 10});  // depth 10 whatever the offset
  // Half of 90 degrees has a tangent of 1, so the height is 2 * 10 = 20. Measuring the straight
  // distance to the point, about 11.2, would give 22.4 instead.
  EXPECT_NEAR(size.y, 20.f, 1e-3f);
  EXPECT_NEAR(size.x, 20.f * 1080.f / 2340.f, 1e-3f);
}
