/*
 * Projects a point onto a line given by a start and a vector, in 2D or 3D. The result is a
 * parameter in units of the vector's length, which the segment versions clamp to 0..1 and the
 * nearest-point versions turn back into a position.
 */
#include "math/GeometryUtil.h"

#include <glm/geometric.hpp>

#include "platform/core/MathUtil.h"

namespace Vorlan {

namespace {

template <class V>
float NearestTime(V lineBegin, V lineVector, V point) {
  const float lengthSquared = glm::dot(lineVector, lineVector);
  // Every t is nearest on a degenerate line; 0 keeps the answer finite.
  if (lengthSquared == 0.f) return 0.f;
  // For a line from (0, 0) along (4, 0) and the point (1, 3), this is 4 / 16 = 0.25.
  return -glm::dot(lineBegin - point, lineVector) / lengthSquared;
}

}  // namespace

float GeometryUtil::GetNearestTimeInLine(glm::vec2 lineBegin, glm::vec2 lineVector, glm::vec2 point) {
  return NearestTime(lineBegin, lineVector, point);
}
float GeometryUtil::GetNearestTimeInLine(glm::vec3 lineBegin, glm::vec3 lineVector, glm::vec3 point) {
  return NearestTime(lineBegin, lineVector, point);
}
float GeometryUtil::GetNearestTimeInLineSegment(glm::vec2 lineBegin, glm::vec2 lineVector, glm::vec2 point) {
  // Clamping picks the nearer end when the projection falls outside the segment: 1.5 becomes 1,
  // the far end.
  return platform::math::Clamp01(NearestTime(lineBegin, lineVector, point));
}
float GeometryUtil::GetNearestTimeInLineSegment(glm::vec3 lineBegin, glm::vec3 lineVector, glm::vec3 point) {
  return platform::math::Clamp01(NearestTime(lineBegin, lineVector, point));
}
glm::vec2 GeometryUtil::GetNearestInLineSegment(glm::vec2 lineBegin, glm::vec2 lineVector, glm::vec2 point) {
  return lineBegin + lineVector * GetNearestTimeInLineSegment(lineBegin, lineVector, point);
}
glm::vec3 GeometryUtil::GetNearestInLineSegment(glm::vec3 lineBegin, glm::vec3 lineVector, glm::vec3 point) {
  return lineBegin + lineVector * GetNearestTimeInLineSegment(lineBegin, lineVector, point);
}

}  // namespace Vorlan
