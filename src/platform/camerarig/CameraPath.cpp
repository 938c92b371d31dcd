/*
 * Evaluates a Catmull-Rom curve through the waypoints as world positions, tangents and
 * orientations. A position in any unit is brought into range by StandardizeUnit and turned into
 * path units by ToPathUnits; Segment then splits it into a segment and a fraction. BuildDistances
 * samples the curve in world space into a table of running lengths, which PathLength and the
 * conversions to and from distance read. The setters mark that table stale, and a new transform
 * stamp also causes a rebuild, so even const queries may write to it.
 */
#include "platform/camerarig/CameraPath.h"

#include <algorithm>
#include <cmath>

#include "platform/core/MathUtil.h"
#include "platform/core/Transform.h"

namespace platform {

void CameraPath::Describe(FieldSet<CameraPath>& fields) {
  fields.Field("waypoints", &CameraPath::_waypoints)
      .Field("looped", &CameraPath::_looped)
      .Custom("resolution", [](CameraPath& p, const Json& j, ContentReader& r, const std::string& path) {
        content::Read(j, p._resolution, r, path);
        // The resolution is a divisor in the distance sampling, so 0 must not pass; the upper
        // bound limits the size of the table.
        if (p._resolution < 1 || p._resolution > 1000) r.Fail(path, "must be between 1 and 1000");
      });
}

void CameraPath::SetWaypoints(std::vector<glm::vec3> waypoints) {
  _waypoints = std::move(waypoints);
  _distancesValid = false;
}

void CameraPath::SetLooped(bool looped) {
  _looped = looped;
  _distancesValid = false;
}

// Four waypoints make three segments on an open path and four on a looped one, where the last
// leads back to the first.
std::int32_t CameraPath::SegmentCount() const {
  const auto n = static_cast<std::int32_t>(_waypoints.size());
  if (n < 2) return 0;
  return _looped ? n : n - 1;
}

// Needs at least two waypoints. Looped indices wrap, with the second modulo for negatives: of
// four, index -1 gives 3. On an open path the point before the first is mirrored through it:
// waypoints at x = 0 and 3 give -3. Callers reach at most one step past either end of an open
// path.
glm::vec3 CameraPath::Waypoint(std::int32_t index) const {
  const auto n = static_cast<std::int32_t>(_waypoints.size());
  if (_looped) return _waypoints[static_cast<std::size_t>(((index % n) + n) % n)];
  if (index < 0) return 2.f * _waypoints.front() - _waypoints[1];
  if (index >= n) return 2.f * _waypoints.back() - _waypoints[static_cast<std::size_t>(n - 2)];
  return _waypoints[static_cast<std::size_t>(index)];
}

void CameraPath::Segment(float pathUnits, std::int32_t& segment, float& t) const {
  const std::int32_t count = SegmentCount();
  const float u = std::clamp(pathUnits, 0.f, static_cast<float>(count));
  // The very end belongs to the last segment: with three segments, 3.0 becomes segment 2 with t =
  // 1, not a segment 3 that does not exist. Needs at least one segment.
  segment = std::min(static_cast<std::int32_t>(std::floor(u)), count - 1);
  t = u - static_cast<float>(segment);
}

// Catmull-Rom through the waypoints: the curve passes through every one of them with a continuous tangent.
glm::vec3 CameraPath::LocalPoint(float pathUnits) const {
  if (_waypoints.empty()) return glm::vec3(0.f);
  if (_waypoints.size() == 1) return _waypoints.front();
  std::int32_t i = 0;
  float t = 0.f;
  Segment(pathUnits, i, t);
  const glm::vec3 p0 = Waypoint(i - 1), p1 = Waypoint(i), p2 = Waypoint(i + 1), p3 = Waypoint(i + 2);
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * (2.f * p1 + (p2 - p0) * t + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * t2 +
                 (3.f * p1 - p0 - 3.f * p2 + p3) * t3);
}

// The derivative by t of the cubic in LocalPoint, so the two must change together. A segment is
// one path unit long, which makes it the derivative by path units as well.
glm::vec3 CameraPath::LocalTangent(float pathUnits) const {
  if (_waypoints.size() < 2) return glm::vec3(0.f);
  std::int32_t i = 0;
  float t = 0.f;
  Segment(pathUnits, i, t);
  const glm::vec3 p0 = Waypoint(i - 1), p1 = Waypoint(i), p2 = Waypoint(i + 1), p3 = Waypoint(i + 2);
  return 0.5f * ((p2 - p0) + 2.f * (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * t +
                 3.f * (3.f * p1 - p0 - 3.f * p2 + p3) * t * t);
}

// Entry s holds the length from the start to s / _resolution path units; three segments at
// resolution 20 give 61 entries. Lengths are measured after the object's transform, hence the
// stamp check.
void CameraPath::BuildDistances() const {
  const std::uint64_t stamp = transform()->changeStamp();
  if (_distancesValid && _distancesStamp == stamp) return;
  _distancesValid = true;
  _distancesStamp = stamp;
  const std::int32_t samples = SegmentCount() * _resolution;
  // The extra entry for the start means the table is never empty, so PathLength can read the last
  // one even without waypoints.
  _distances.assign(static_cast<std::size_t>(samples) + 1, 0.f);
  const Transform* t = transform();
  glm::vec3 previous = t->TransformPoint(LocalPoint(0.f));
  for (std::int32_t s = 1; s <= samples; ++s) {
    const glm::vec3 p =
        t->TransformPoint(LocalPoint(static_cast<float>(s) / static_cast<float>(_resolution)));
    // Adds straight chords, so the total comes out slightly short on bends; a higher resolution
    // narrows the gap.
    _distances[static_cast<std::size_t>(s)] =
        _distances[static_cast<std::size_t>(s - 1)] + glm::length(p - previous);
    previous = p;
  }
}

float CameraPath::PathLength() const {
  BuildDistances();
  return _distances.back();
}

float CameraPath::MaxUnit(PathPositionUnits units) const {
  switch (units) {
    case PathPositionUnits::PathUnits:
      return static_cast<float>(SegmentCount());
    case PathPositionUnits::Distance:
      return PathLength();
    case PathPositionUnits::Normalized:
      return 1.f;
  }
  return 0.f;
}

// With a range of 10, a looped path turns 12 into 2, -3 into 7 and 10 into 0, while an open one
// turns 12 into 10 and -3 into 0. NaN, infinity and a path of no length give 0.
float CameraPath::StandardizeUnit(float position, PathPositionUnits units) const {
  if (!std::isfinite(position)) return 0.f;
  const float max = MaxUnit(units);
  if (!(max > 0.f)) return 0.f;
  if (!_looped) return std::clamp(position, 0.f, max);
  float wrapped = std::fmod(position, max);
  if (wrapped < 0.f) wrapped += max;
  // Adding the range to a tiny negative remainder can round up to the range itself, which is the
  // same place as 0.
  return wrapped >= max ? 0.f : wrapped;
}

float CameraPath::ToPathUnits(float position, PathPositionUnits from) const {
  if (from == PathPositionUnits::PathUnits) return StandardizeUnit(position, from);
  const float length = PathLength();
  if (!(length > 0.f)) return 0.f;
  float distance = from == PathPositionUnits::Normalized ? StandardizeUnit(position, from) * length
                                                         : StandardizeUnit(position, from);
  // The sample at or after the distance, then straight between it and the one before.
  const auto it = std::lower_bound(_distances.begin(), _distances.end(), distance);
  if (it == _distances.begin()) return 0.f;
  if (it == _distances.end()) return static_cast<float>(SegmentCount());
  const auto s = static_cast<std::int32_t>(it - _distances.begin());
  const float d0 = *(it - 1);
  const float span = *it - d0;
  const float f = span > 0.f ? (distance - d0) / span : 0.f;
  // If samples 9 and 10 lie at distances 5 and 6, a distance of 5.5 finds s = 10 and f = 0.5,
  // giving 9.5 / 20 = 0.475 path units at resolution 20.
  return (static_cast<float>(s - 1) + f) / static_cast<float>(_resolution);
}

// The reverse of ToPathUnits on the same table: 0.475 at resolution 20 is sample 9.5, halfway
// between entries 9 and 10.
float CameraPath::FromPathUnits(float pathUnits, PathPositionUnits to) const {
  const float u = StandardizeUnit(pathUnits, PathPositionUnits::PathUnits);
  if (to == PathPositionUnits::PathUnits) return u;
  BuildDistances();
  const float sample = u * static_cast<float>(_resolution);
  const auto last = static_cast<std::int32_t>(_distances.size()) - 1;
  // Stops one short of the last entry, so the end of an open path is reached by interpolating
  // fully to it. The inner max covers a table of one entry.
  const std::int32_t s = std::min(static_cast<std::int32_t>(std::floor(sample)), std::max(last - 1, 0));
  float distance = _distances[static_cast<std::size_t>(s)];
  if (s + 1 <= last)
    distance += (_distances[static_cast<std::size_t>(s + 1)] - distance) * (sample - static_cast<float>(s));
  if (to == PathPositionUnits::Distance) return distance;
  const float length = PathLength();
  return length > 0.f ? distance / length : 0.f;
}

glm::vec3 CameraPath::EvaluatePosition(float position, PathPositionUnits units) const {
  return transform()->TransformPoint(LocalPoint(ToPathUnits(position, units)));
}

glm::vec3 CameraPath::EvaluateTangent(float position, PathPositionUnits units) const {
  return transform()->TransformVector(LocalTangent(ToPathUnits(position, units)));
}

glm::quat CameraPath::EvaluateOrientation(float position, PathPositionUnits units) const {
  const glm::vec3 tangent = EvaluateTangent(position, units);
  // A tangent of almost no length has no direction to face, so the object's own rotation is used.
  if (glm::dot(tangent, tangent) < 1e-12f) return transform()->rotation();
  return math::LookRotation(tangent, math::kUp);
}

}  // namespace platform
