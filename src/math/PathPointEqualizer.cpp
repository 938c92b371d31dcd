/*
 * Places points at equal arc-length steps along a polyline, starting with its first point.
 * Equalize crosses segments until the next step falls inside one, places a point there and
 * repeats. It stops at the end of the path, or at a step limit with an error in the log.
 */
#include "math/PathPointEqualizer.h"

#include <string>

#include <glm/geometric.hpp>

#include "math/MathFormat.h"
#include "platform/core/Log.h"
#include "platform/core/MathUtil.h"

namespace {

// Ends the walk for a step of 0, which would place the same point for ever. The points found so
// far are still returned.
constexpr int kMaxSteps = 10000;

void ReportTooLong(const char* prefix, std::size_t segment, std::size_t count, float offset, float stepLength,
                   float remaining, float length) {
  platform::Log::Error(std::string(prefix) + std::to_string(segment) + "/" + std::to_string(count) + "\t " +
                       MathFormat::Default(offset) + "\t " + MathFormat::Default(stepLength) + "  --  " +
                       MathFormat::Default(remaining) + " " + MathFormat::Default(length));
}

}  // namespace

std::vector<glm::vec3> PathPointEqualizer::Equalize(std::span<const glm::vec3> points, float stepLength) {
  std::vector<glm::vec3> result;
  const std::size_t count = points.size();
  if (count < 2) return result;
  result.push_back(points[0]);

  std::size_t segment = 0;
  float length = glm::length(points[1] - points[0]);
  float offset = 0.f;            // of the last placed point within the segment
  float remaining = stepLength;  // to the next point
  int steps = 1;                 // points placed plus segments crossed
  while (true) {
    // With >=, a zero-length segment is crossed and never divided by. Points at 0, 1.5 and 3 with
    // step 1 give 0, 1 and 2: the step that lands on 3 leaves the path, so the end point is not
    // added.
    while (offset + remaining >= length) {
      ++steps;
      if (steps >= kMaxSteps + 1) {
        ReportTooLong("TooLongPath(1) ", segment, count, offset, stepLength, remaining, length);
        return result;
      }
      // The distance used up on this segment is subtracted, so spacing continues round the corner.
      remaining -= length - offset;
      offset = 0.f;
      ++segment;
      if (segment + 1 >= count) break;
      length = glm::length(points[segment + 1] - points[segment]);
    }
    if (segment + 1 >= count) return result;
    offset += remaining;
    result.push_back(points[segment] +
                     (points[segment + 1] - points[segment]) * platform::math::Clamp01(offset / length));
    remaining = stepLength;
    ++steps;
    if (steps > kMaxSteps) {
      ReportTooLong("TooLongPath(0) ", segment, count, offset, stepLength, remaining, length);
      return result;
    }
  }
}
