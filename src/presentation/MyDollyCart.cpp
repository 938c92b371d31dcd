#include "presentation/MyDollyCart.h"

#include "platform/core/MathUtil.h"
#include "platform/core/Transform.h"

void MyDollyCart::Describe(platform::FieldSet<MyDollyCart>& fields) {
  fields.Field("m_Path", &MyDollyCart::m_Path)
      .Field("_offset", &MyDollyCart::_offset)
      .Field("m_PositionUnits", &MyDollyCart::m_PositionUnits)
      .Field("m_Position", &MyDollyCart::m_Position);
}

void MyDollyCart::DescribeTimelineTargets(platform::TimelineTargetSet<MyDollyCart>& targets) {
  targets.FloatField("m_Position", &MyDollyCart::m_Position);
}

void MyDollyCart::SetCartPosition(float distanceAlongPath) {
  const platform::CameraPath* path = m_Path.get();
  if (!path) return;
  m_Position = path->StandardizeUnit(distanceAlongPath, m_PositionUnits);
  platform::Transform* t = transform();
  t->SetPosition(path->EvaluatePosition(m_Position, m_PositionUnits) + _offset);
  const glm::vec3 tangent = path->EvaluateTangent(m_Position, m_PositionUnits);
  const glm::vec3 level(tangent.x, 0.f, tangent.z);
  // Only a turn about the vertical axis; where the path runs straight up or down there is no heading to
  // take, and the cart keeps the one it had.
  if (glm::dot(level, level) > 1e-12f)
    t->SetRotation(platform::math::LookRotation(level, platform::math::kUp));
}
