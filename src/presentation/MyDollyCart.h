#pragma once

#include <glm/glm.hpp>

#include "platform/camerarig/CameraPath.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/resources/ContentReader.h"
#include "platform/timeline/TimelineTargets.h"

// Puts its object (typically a virtual camera) on a rig path at a position set from outside, usually by
// the level's timeline animating `m_Position`, turned to face along the path but never tilted.
class MyDollyCart final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<MyDollyCart>& fields);
  static void DescribeTimelineTargets(platform::TimelineTargetSet<MyDollyCart>& targets);

  void SetCartPosition(float distanceAlongPath);
  void LateUpdate() override { SetCartPosition(m_Position); }

  platform::Ref<platform::CameraPath> m_Path;
  platform::PathPositionUnits m_PositionUnits = platform::PathPositionUnits::Distance;
  float m_Position = 0.f;

 private:
  glm::vec3 _offset{0.f};
};
