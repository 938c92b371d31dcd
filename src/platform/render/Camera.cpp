/*
 * Projects world points to the screen and casts screen points back into the world, and keeps the
 * list of enabled cameras current. The way out goes through the view and projection matrices. The
 * way back rebuilds a direction from field of view and aspect and turns it by the transform's
 * rotation, so no matrix is inverted. Nothing is cached: each call reads the transform and Screen
 * afresh.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/EnabledComponents.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Screen.h"
#include "platform/resources/ContentReader.h"

namespace platform {

namespace {
using Enabled = EnabledComponents<Camera>;

// Camera space direction (z = 1) under a screen point.
glm::vec3 CameraSpaceDirection(const Camera& camera, const glm::vec3& screen) {
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  const float nx = screen.x / w * 2.f - 1.f;
  const float ny = screen.y / h * 2.f - 1.f;
  const float t = std::tan(glm::radians(camera.fieldOfView()) * 0.5f);
  // At 90 degrees t is 1, so a point on the top edge (ny = 1) gives y = 1 at z = 1.
  return {nx * t * camera.aspect(), ny * t, 1.f};
}
}  // namespace

Camera::~Camera() {
  // Removing an absent pointer does nothing, so this is harmless after OnDisable and keeps a dead
  // camera out of the list.
  Enabled::Remove(this);
}

void Camera::SetFieldOfView(float degrees) {
  // At 0 the tangent of the half angle vanishes and at 180 it has no finite value; both would
  // break the projection.
  _fieldOfView = std::clamp(degrees, 1e-5f, 179.f);
}

float Camera::aspect() const {
  return static_cast<float>(Screen::width()) / static_cast<float>(std::max(Screen::height(), 1));
}

glm::mat4 Camera::worldToCameraMatrix() const {
  const Transform* t = transform();
  const glm::mat4 rotation = glm::mat4_cast(glm::conjugate(t->rotation()));
  // The conjugate of a unit quaternion is its inverse. translate multiplies on the right, so
  // points are shifted first and rotated second; the transform's scale plays no part.
  return glm::translate(rotation, -t->position());
}

glm::mat4 Camera::projectionMatrix() const {
  // Camera space is left-handed with +Z forward, like the world, and so is GL's clip space: no mirroring.
  const float nearPlane = std::max(_nearClipPlane, 1e-4f);
  // Keeps the depth range from collapsing: near 0.3 with far 0.1 gives a far plane of 0.3003.
  const float farPlane = std::max(_farClipPlane, nearPlane * 1.001f);
  return glm::perspectiveLH_NO(glm::radians(_fieldOfView), aspect(), nearPlane, farPlane);
}

Frustum Camera::frustum() const {
  return Frustum::FromViewProjection(projectionMatrix() * worldToCameraMatrix());
}

Ray Camera::ScreenPointToRay(const glm::vec3& screenPoint) const {
  const glm::vec3 d = CameraSpaceDirection(*this, screenPoint);
  const Transform* t = transform();
  const glm::quat q = t->rotation();
  // d has z = 1, so the scaled offset starts the ray at exactly the near distance in depth, even
  // towards the corners.
  return Ray(t->position() + q * (d * _nearClipPlane), q * d);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& worldPoint) const {
  const glm::vec3 v = WorldToViewportPoint(worldPoint);
  return {v.x * static_cast<float>(Screen::width()), v.y * static_cast<float>(Screen::height()), v.z};
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& worldPoint) const {
  const glm::vec4 view = worldToCameraMatrix() * glm::vec4(worldPoint, 1.f);
  const glm::vec4 clip = projectionMatrix() * view;
  // A point in the camera's plane has no projection; put it far off screen rather than divide by zero.
  const float w = std::abs(clip.w) < 1e-12f ? 1e-12f : clip.w;
  // Returns the view depth, not the clip depth, so that ScreenToWorldPoint can take it back.
  // Behind the camera w is negative and x and y come out mirrored, so check z first.
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screenPoint) const {
  const glm::vec3 d = CameraSpaceDirection(*this, screenPoint);
  const Transform* t = transform();
  return t->position() + t->rotation() * (d * screenPoint.z);
}

Camera* Camera::main() {
  const auto& cameras = Enabled::items();
  for (Camera* c : cameras) {
    if (c->CompareTag("MainCamera")) return c;
  }
  // Disabling and enabling a camera moves it to the back of the list, which can change this
  // result.
  return cameras.empty() ? nullptr : cameras.front();
}

const std::vector<Camera*>& Camera::allCameras() {
  // This is the live list: enabling or disabling a camera while looping over it invalidates the
  // iterators.
  return Enabled::items();
}

void Camera::OnEnable() {
  Enabled::Add(this);
}

void Camera::OnDisable() {
  Enabled::Remove(this);
}

void Camera::Describe(FieldSet<Camera>& fields) {
  fields.Field("fieldOfView", &Camera::_fieldOfView)
      .Field("nearClipPlane", &Camera::_nearClipPlane)
      .Field("farClipPlane", &Camera::_farClipPlane)
      .Field("backgroundColor", &Camera::_backgroundColor)
      .Field("clearFlags", &Camera::_clearFlags)
      .Field("depth", &Camera::_depth)
      .Field("cullingMask", &Camera::_cullingMask);
}

}  // namespace platform
