#include <cmath>

#include <gtest/gtest.h>

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"

using namespace platform;

namespace {

class CameraTest : public testing::Test {
 protected:
  void SetUp() override {
    Screen::Reset();
    Screen::SetResolution(675, 1463, true);
    camera = GameObject::Create("Camera")->AddComponent<Camera>();
  }
  void TearDown() override { Screen::Reset(); }

  Application app;
  Camera* camera = nullptr;
};

TEST_F(CameraTest, ProjectsLeftHandedWithOriginBottomLeft) {
  camera->transform()->SetPosition({0.f, 1.f, -5.f});
  // On the forward axis: the centre, z the distance.
  glm::vec3 p = camera->WorldToScreenPoint({0.f, 1.f, 5.f});
  EXPECT_NEAR(p.x, 337.5f, 1e-3f);
  EXPECT_NEAR(p.y, 731.5f, 1e-3f);
  EXPECT_NEAR(p.z, 10.f, 1e-4f);
  // +X is right, +Y is up on the screen.
  p = camera->WorldToScreenPoint({1.f, 2.f, 5.f});
  EXPECT_GT(p.x, 337.5f);
  EXPECT_GT(p.y, 731.5f);
  // Half the vertical field of view up lands on the top edge.
  const float up = 10.f * std::tan(glm::radians(camera->fieldOfView() * 0.5f));
  EXPECT_NEAR(camera->WorldToScreenPoint({0.f, 1.f + up, 5.f}).y, 1463.f, 1e-2f);
  // Behind the camera: negative depth.
  EXPECT_LT(camera->WorldToScreenPoint({0.f, 1.f, -8.f}).z, 0.f);
}

// Rays and screen points agree for turned cameras, and the screen point at depth z inverts the projection.
TEST_F(CameraTest, RaysPassThroughProjectedPoints) {
  const struct {
    glm::vec3 position;
    glm::vec3 euler;
    float fov;
  } poses[] = {{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, 60.f},
               {{3.f, 2.f, -4.f}, {20.f, -35.f, 0.f}, 40.f},
               {{-1.f, 5.f, 2.f}, {60.f, 170.f, 10.f}, 90.f}};
  const glm::vec3 targets[] = {{0.5f, 0.2f, 6.f}, {-2.f, 1.f, 3.f}, {1.f, -3.f, 8.f}};
  for (const auto& pose : poses) {
    camera->transform()->SetPositionAndRotation(pose.position, math::Euler(pose.euler));
    camera->SetFieldOfView(pose.fov);
    for (glm::vec3 target : targets) {
      target = camera->transform()->TransformPoint(target);  // in front of this camera
      const glm::vec3 s = camera->WorldToScreenPoint(target);
      const Ray ray = camera->ScreenPointToRay(s);
      EXPECT_NEAR(glm::length(ray.direction), 1.f, 1e-5f);
      const glm::vec3 toTarget = target - ray.origin;
      const float along = glm::dot(toTarget, ray.direction);
      EXPECT_NEAR(glm::length(toTarget - ray.direction * along), 0.f, 1e-3f);
      // The ray starts on the near plane.
      EXPECT_NEAR(glm::dot(ray.origin - pose.position, camera->transform()->forward()),
                  camera->nearClipPlane(), 1e-4f);
      EXPECT_NEAR(glm::distance(camera->ScreenToWorldPoint(s), target), 0.f, 1e-3f);
    }
  }
}

// Boxes wholly beyond one clip plane are out of view; boxes across a plane, or around the camera, are in.
TEST_F(CameraTest, IsVisibleKeepsBoxesThatReachIntoTheViewVolume) {
  const struct {
    glm::vec3 center;
    float size;
    bool visible;
  } cases[] = {
      {{0.f, 0.f, 10.f}, 1.f, true},     // straight ahead
      {{0.f, 0.f, -5.f}, 1.f, false},    // behind
      {{0.f, 0.f, -0.3f}, 1.f, false},   // just short of the near plane at 0.3
      {{0.f, 0.f, 0.f}, 1.f, true},      // across the near plane
      {{0.f, 0.f, 1001.f}, 1.f, false},  // past the far plane at 1000
      {{0.f, 0.f, 1000.4f}, 1.f, true},  // across the far plane
      {{3.f, 0.f, 10.f}, 1.f, true},     // across the right edge (2.66 m off the axis at 10 m)
      {{3.6f, 0.f, 10.f}, 1.f, false},   // right of it
      {{0.f, 6.4f, 10.f}, 1.f, true},    // across the top edge (5.77 m up at 10 m)
      {{0.f, 7.f, 10.f}, 1.f, false},    // above it
      {{0.f, 0.f, 0.f}, 100.f, true},    // around the camera
  };
  for (const auto& c : cases) {
    EXPECT_EQ(camera->IsVisible(Bounds(c.center, glm::vec3(c.size))), c.visible)
        << c.center.x << ", " << c.center.y << ", " << c.center.z;
  }
  // The volume turns with the camera.
  camera->transform()->SetRotation(math::Euler({0.f, 180.f, 0.f}));
  EXPECT_TRUE(camera->IsVisible(Bounds({0.f, 0.f, -10.f}, glm::vec3(1.f))));
  EXPECT_FALSE(camera->IsVisible(Bounds({0.f, 0.f, 10.f}, glm::vec3(1.f))));
  // A degenerate matrix has no volume to test against: nothing is culled.
  EXPECT_TRUE(
      Frustum::FromViewProjection(glm::mat4(0.f)).Intersects(Bounds({0.f, 0.f, -10.f}, glm::vec3(1.f))));
}

TEST_F(CameraTest, MainPrefersTheTaggedEnabledCamera) {
  Camera* other = GameObject::Create("Other")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), camera);
  other->gameObject()->SetTag("MainCamera");
  EXPECT_EQ(Camera::main(), other);
  other->SetEnabled(false);
  EXPECT_EQ(Camera::main(), camera);
  DestroyImmediate(camera->gameObject());
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_TRUE(Camera::allCameras().empty());
}

}  // namespace
