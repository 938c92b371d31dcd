#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/resources/ContentReader.h"

namespace platform {

// Where a camera is, where it looks and how wide.
struct CameraState {
  glm::vec3 position{0.f};
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};
  float fieldOfView = 60.f;  // vertical, degrees
  // The point the camera turns to face, when it has a look-at target.
  bool hasLookAt = false;
  glm::vec3 lookAtPoint{0.f};

  // `a` moved towards `b` by t in [0, 1]: positions and field of view straight, rotations along the arc;
  // when both face a target, the blend faces the point between their targets all the way, so that what
  // both cameras frame stays in view.
  static CameraState Lerp(const CameraState& a, const CameraState& b, float t);
};

// A placement the rendering camera can take. It is a candidate for the camera brains while its object is
// active in the hierarchy and the component enabled; the brains follow the candidate of highest priority
// and, among equals, the one activated last.
//
// Content fields: "priority" (10), "fieldOfView" (60, vertical degrees), "lookAt" (object path: the camera
// keeps its position and turns to face that object), "lookAtGroup" (object paths: the camera faces the mean
// position of these and of "lookAt", so that a moving object and a fixed one share the frame; objects that
// are gone drop out).
class VirtualCamera final : public Component {
 public:
  static void Describe(FieldSet<VirtualCamera>& fields);

  std::int32_t priority() const { return _priority; }
  void SetPriority(std::int32_t priority) { _priority = priority; }
  float fieldOfView() const { return _fieldOfView; }
  void SetFieldOfView(float degrees) { _fieldOfView = degrees; }
  Transform* lookAt() const { return _lookAt.get(); }
  void SetLookAt(Transform* target) { _lookAt = target; }
  void SetLookAtGroup(std::vector<Ref<Transform>> group) { _lookAtGroup = std::move(group); }

  // The placement this camera asks for now, without shake.
  CameraState State() const;
  // The shake its impulse listener adds, or zero without one.
  glm::vec3 ShakeOffset() const;

  // Larger for a later activation; candidates of equal priority are told apart by it.
  std::uint64_t activationOrder() const { return _activationOrder; }

  void OnEnable() override;
  void OnDisable() override;

  // Candidates now (active and enabled), in no particular order.
  static const std::vector<VirtualCamera*>& candidates();
  // The candidate of highest priority, the latest activated among equals; null when there is none.
  static VirtualCamera* Best();

 private:
  std::int32_t _priority = 10;
  float _fieldOfView = 60.f;
  Ref<Transform> _lookAt;
  std::vector<Ref<Transform>> _lookAtGroup;
  std::uint64_t _activationOrder = 0;
};

}  // namespace platform
