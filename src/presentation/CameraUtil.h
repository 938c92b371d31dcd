#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace platform {
class Camera;
}

namespace Vorlan {

// Stateless framing queries on a camera. Angles of view are vertical, in degrees.
class CameraUtil {
 public:
  // Where the camera, keeping its rotation, sees all `points` inside its view edges. `points` is rewritten
  // in place into the camera's local space. Without points, where the camera is.
  static glm::vec3 GetFocusPosition(const platform::Camera& camera, std::vector<glm::vec3>& points);
  // The same with view edges given as slopes (x or y per unit of depth): left x0, bottom y0, right x1, top
  // y1.
  static glm::vec3 GetFocusPosition(const platform::Camera& camera, std::vector<glm::vec3>& points, float x0,
                                    float y0, float x1, float y1);
  // Width and height of the view at the depth of `point`.
  static glm::vec2 CalcFrustum(const platform::Camera& camera, const glm::vec3& point);

  // tan(field of view / 2) of a camera, vertically.
  static float TanHalfFov(float fieldOfViewDegrees);
};

}  // namespace Vorlan
