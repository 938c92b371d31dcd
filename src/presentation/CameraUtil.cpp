/*
 * Answers framing questions from a camera's transform, vertical field of view and aspect, changing
 * nothing on the camera. The view edges are handled as slopes per unit of depth, all derived from
 * TanHalfFov.
 */
#include "presentation/CameraUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

namespace Vorlan {

float CameraUtil::TanHalfFov(float fieldOfViewDegrees) {
  // The factor turns degrees into radians: 60 degrees gives tan(30°), about 0.577.
  return std::tan(fieldOfViewDegrees * 0.5f * 0.017453292f);
}

glm::vec3 CameraUtil::GetFocusPosition(const platform::Camera& camera, std::vector<glm::vec3>& points) {
  const float tV = TanHalfFov(camera.fieldOfView());
  const float tH = tV * camera.aspect();
  return GetFocusPosition(camera, points, -tH, -tV, tH, tV);
}

glm::vec3 CameraUtil::GetFocusPosition(const platform::Camera& camera, std::vector<glm::vec3>& points,
                                       float x0, float y0, float x1, float y1) {
  const platform::Transform& t = *camera.transform();
  if (points.empty()) return t.position();
  constexpr float kMax = std::numeric_limits<float>::max();
  float bottom = kMax, top = -kMax, left = kMax, right = -kMax;
  for (glm::vec3& p : points) {
    // The caller's points are overwritten here, so passing the same vector again would transform
    // them twice.
    p = t.InverseTransformPoint(p);
    // Each edge line is slid through every point, keeping the outermost crossing with depth 0.
    bottom = std::min(bottom, p.y - p.z * y0);
    top = std::max(top, p.y - p.z * y1);
    left = std::min(left, p.x - p.z * x0);
    right = std::max(right, p.x - p.z * x1);
  }
  // The depth at which the two edge lines meet. Points at y = -1 and 1, depth 5, with slopes -0.5
  // and 0.5 give bottom 1.5, top -1.5 and ty = 3. Opposite slopes must differ.
  const float ty = (top - bottom) / (y0 - y1);
  const float tx = (right - left) / (x0 - x1);
  // x and y each use their own depth and so stay centred; the smaller depth keeps both axes in
  // view.
  return t.TransformPoint({left + tx * x0, bottom + ty * y0, std::min(ty, tx)});
}

glm::vec2 CameraUtil::CalcFrustum(const platform::Camera& camera, const glm::vec3& point) {
  const platform::Transform& t = *camera.transform();
  // Depth is measured along the view axis, not as straight distance, and a point behind the camera
  // counts like one in front.
  const float depth = std::abs(glm::dot(point - t.position(), t.forward()));
  const float height = 2.f * depth * TanHalfFov(camera.fieldOfView());
  return {height * camera.aspect(), height};
}

}  // namespace Vorlan
