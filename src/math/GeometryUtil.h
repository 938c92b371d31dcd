#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace Vorlan {

// Nearest points on lines and segments given as lineBegin + t * lineVector; the segment is t in [0, 1].
// A zero lineVector (a segment that is a single point) answers t = 0.
class GeometryUtil {
 public:
  static float GetNearestTimeInLine(glm::vec2 lineBegin, glm::vec2 lineVector, glm::vec2 point);
  static float GetNearestTimeInLine(glm::vec3 lineBegin, glm::vec3 lineVector, glm::vec3 point);
  static float GetNearestTimeInLineSegment(glm::vec2 lineBegin, glm::vec2 lineVector, glm::vec2 point);
  static float GetNearestTimeInLineSegment(glm::vec3 lineBegin, glm::vec3 lineVector, glm::vec3 point);
  static glm::vec2 GetNearestInLineSegment(glm::vec2 lineBegin, glm::vec2 lineVector, glm::vec2 point);
  static glm::vec3 GetNearestInLineSegment(glm::vec3 lineBegin, glm::vec3 lineVector, glm::vec3 point);
};

}  // namespace Vorlan
