#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Bounds.h"
#include "platform/core/Component.h"
#include "platform/core/Frustum.h"
#include "platform/core/Ray.h"

namespace platform {

template <class T>
class FieldSet;

enum class CameraClearFlags : std::uint8_t {
  SolidColor,  // colour and depth cleared to the background colour
  Depth,       // depth only: draws over what earlier cameras left
  Nothing,
  Skybox,  // depth cleared, and behind everything the sky of RenderSettings
};

// A perspective camera looking along its transform's +Z with +Y up. It renders into the whole Screen
// target; with several cameras the lower `depth` renders first. Screen points are pixels of the Screen
// resolution with the origin at the bottom left; their z is the distance in front of the camera along its
// forward axis.
class Camera final : public Component {
 public:
  ~Camera() override;

  // Vertical field of view in degrees.
  float fieldOfView() const { return _fieldOfView; }
  void SetFieldOfView(float degrees);
  float nearClipPlane() const { return _nearClipPlane; }
  void SetNearClipPlane(float distance) { _nearClipPlane = distance; }
  float farClipPlane() const { return _farClipPlane; }
  void SetFarClipPlane(float distance) { _farClipPlane = distance; }
  const glm::vec4& backgroundColor() const { return _backgroundColor; }
  void SetBackgroundColor(const glm::vec4& colour) { _backgroundColor = colour; }
  CameraClearFlags clearFlags() const { return _clearFlags; }
  void SetClearFlags(CameraClearFlags flags) { _clearFlags = flags; }
  float depth() const { return _depth; }
  void SetDepth(float depth) { _depth = depth; }
  // Layers this camera draws, one bit per layer.
  std::uint32_t cullingMask() const { return _cullingMask; }
  void SetCullingMask(std::uint32_t mask) { _cullingMask = mask; }

  // Width over height of the Screen target.
  float aspect() const;
  glm::mat4 worldToCameraMatrix() const;
  glm::mat4 projectionMatrix() const;
  // The view volume between the clip planes.
  Frustum frustum() const;
  // Whether a world-space box is at least partly inside the view volume (see Frustum::Intersects).
  bool IsVisible(const Bounds& bounds) const { return frustum().Intersects(bounds); }

  // The ray from the near plane through a screen point (its z is ignored).
  Ray ScreenPointToRay(const glm::vec3& screenPoint) const;
  // Pixels, origin bottom left; z is the distance in front of the camera (negative behind it).
  glm::vec3 WorldToScreenPoint(const glm::vec3& worldPoint) const;
  // The inverse: the point at distance z in front of the camera under the screen point (x, y).
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screenPoint) const;
  // 0..1 across the screen, origin bottom left; z as for screen points.
  glm::vec3 WorldToViewportPoint(const glm::vec3& worldPoint) const;

  // The enabled camera tagged "MainCamera" that was enabled first; without one, the first enabled camera.
  static Camera* main();
  // Every enabled camera, in the order they were enabled.
  static const std::vector<Camera*>& allCameras();

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(FieldSet<Camera>& fields);

 private:
  float _fieldOfView = 60.f;
  float _nearClipPlane = 0.3f;
  float _farClipPlane = 1000.f;
  glm::vec4 _backgroundColor{0.19f, 0.30f, 0.47f, 1.f};
  CameraClearFlags _clearFlags = CameraClearFlags::SolidColor;
  float _depth = 0.f;
  std::uint32_t _cullingMask = 0xffffffffu;
};

}  // namespace platform
