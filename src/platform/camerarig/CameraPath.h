#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

namespace platform {

// How a position along a path is measured: in path units (0 at the first waypoint, 1 at the second, ...),
// in world distance from the start, or normalised (0 at the start, 1 at the end, by distance).
enum class PathPositionUnits : std::uint8_t { PathUnits, Distance, Normalized };

// A smooth curve through waypoints (local to its object), open or looped. An open path runs from the first
// waypoint to the last; a looped one closes back to the first.
//
// Content fields: "waypoints" ([[x, y, z], ...]), "looped" (false), "resolution" (distance samples per
// segment, 20).
class CameraPath final : public Component {
 public:
  static void Describe(FieldSet<CameraPath>& fields);

  const std::vector<glm::vec3>& waypoints() const { return _waypoints; }
  void SetWaypoints(std::vector<glm::vec3> waypoints);
  bool looped() const { return _looped; }
  void SetLooped(bool looped);

  // The range of positions in a unit: from 0 to the number of segments, the length, or 1.
  float MaxUnit(PathPositionUnits units) const;
  // `position` brought into that range: wrapped on a looped path, clamped on an open one.
  float StandardizeUnit(float position, PathPositionUnits units) const;
  float PathLength() const;

  // World position on the curve; the object's position for a path without waypoints.
  glm::vec3 EvaluatePosition(float position, PathPositionUnits units) const;
  // World direction of travel at a position, scaled as the curve's derivative by path units; zero where the
  // path has no length.
  glm::vec3 EvaluateTangent(float position, PathPositionUnits units) const;
  // Facing along the tangent with the world up as up.
  glm::quat EvaluateOrientation(float position, PathPositionUnits units) const;

  float ToPathUnits(float position, PathPositionUnits from) const;
  float FromPathUnits(float pathUnits, PathPositionUnits to) const;

 private:
  std::int32_t SegmentCount() const;
  glm::vec3 Waypoint(std::int32_t index) const;  // local; beyond the ends of an open path, mirrored
  void Segment(float pathUnits, std::int32_t& segment, float& t) const;
  glm::vec3 LocalPoint(float pathUnits) const;
  glm::vec3 LocalTangent(float pathUnits) const;
  void BuildDistances() const;

  std::vector<glm::vec3> _waypoints;
  bool _looped = false;
  std::int32_t _resolution = 20;

  // World distance at every sample, rebuilt when the waypoints or the object's placement change.
  mutable std::vector<float> _distances;
  mutable std::uint64_t _distancesStamp = 0;
  mutable bool _distancesValid = false;
};

}  // namespace platform
