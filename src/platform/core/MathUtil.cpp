/*
 * Rotation and interpolation helpers that give defined results for degenerate input. The rotation
 * builders pass directions through SafeNormalize, which turns very short vectors into exact zero,
 * and they answer zero with the identity. Euler and ToEuler share one axis order and must change
 * together.
 */
#include "platform/core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace platform::math {

glm::quat Euler(float x, float y, float z) {
  const glm::quat qx = glm::angleAxis(glm::radians(x), kRight);
  const glm::quat qy = glm::angleAxis(glm::radians(y), kUp);
  const glm::quat qz = glm::angleAxis(glm::radians(z), kForward);
  // Applied to a vector, this turns about z first, then x, then y.
  return qy * qx * qz;
}

glm::quat Euler(const glm::vec3& degrees) {
  return Euler(degrees.x, degrees.y, degrees.z);
}

glm::vec3 ToEuler(const glm::quat& q) {
  // Inverse of Euler(): R = Ry * Rx * Rz, so m[2][1] (row 1, column 2 in glm's column-major terms) is
  // -sin(x).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // Rounding can push the value just past 1, where asin would return NaN.
  const float sx = std::clamp(-m[2][1], -1.f, 1.f);
  float x = std::asin(sx);
  float y;
  float z;
  // The limit is reached when x is within about 0.8 degrees of straight up or down.
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold the roll into the yaw.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.f;
  }
  auto wrap = [](float radians) {
    float d = glm::degrees(radians);
    d = std::fmod(d, 360.f);
    // -90 becomes 270. A tiny negative angle plus 360 can round to exactly 360, which the next
    // test brings back to 0.
    if (d < 0.f) d += 360.f;
    if (d >= 360.f) d -= 360.f;
    return d;
  };
  return {wrap(x), wrap(y), wrap(z)};
}

glm::quat AngleAxis(float degrees, const glm::vec3& axis) {
  const glm::vec3 n = SafeNormalize(axis);
  if (n == glm::vec3(0.f)) return glm::quat(1.f, 0.f, 0.f, 0.f);
  return glm::angleAxis(glm::radians(degrees), n);
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  glm::vec3 f = SafeNormalize(forward);
  if (f == glm::vec3(0.f)) return glm::quat(1.f, 0.f, 0.f, 0.f);
  glm::vec3 r = glm::cross(up, f);
  if (glm::dot(r, r) < 1e-10f) {
    // Up and forward are parallel: pick any perpendicular right.
    r = glm::cross(std::abs(f.y) < 0.99f ? kUp : kRight, f);
  }
  r = glm::normalize(r);
  // f and r are perpendicular unit vectors, so u needs no normalizing. As matrix columns the three
  // send +x, +y and +z to r, u and f.
  const glm::vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to) {
  const glm::vec3 a = SafeNormalize(from);
  const glm::vec3 b = SafeNormalize(to);
  if (a == glm::vec3(0.f) || b == glm::vec3(0.f)) return glm::quat(1.f, 0.f, 0.f, 0.f);
  const float d = glm::dot(a, b);
  // For nearly opposite vectors both 1 + d and the cross product vanish, so a half turn about some
  // perpendicular axis is used instead.
  if (d < -0.999999f) {
    glm::vec3 axis = glm::cross(kRight, a);
    if (glm::dot(axis, axis) < 1e-8f) axis = glm::cross(kUp, a);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  const glm::vec3 c = glm::cross(a, b);
  // Normalizing this gives the half-angle quaternion without trigonometry: at 90 degrees d is 0
  // and w becomes 1 / sqrt(2), the cosine of 45 degrees.
  return glm::normalize(glm::quat(1.f + d, c.x, c.y, c.z));
}

float Angle(const glm::quat& a, const glm::quat& b) {
  // q and -q are the same rotation, hence the absolute value.
  const float d = std::min(std::abs(glm::dot(a, b)), 1.f);
  // Near 1 acos magnifies rounding error, so angles below about 0.16 degrees count as 0.
  return d > 1.f - 1e-6f ? 0.f : glm::degrees(2.f * std::acos(d));
}

float Clamp01(float v) {
  return std::clamp(v, 0.f, 1.f);
}
float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
float InverseLerp(float a, float b, float v) {
  // Descending ranges work too: from 10 to 0, the value 7.5 gives 0.25.
  return a != b ? Clamp01((v - a) / (b - a)) : 0.f;
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance) {
  const glm::vec3 d = target - current;
  const float len = glm::length(d);
  // The zero test matters for a negative maxDistance, where the first test fails and the division
  // would be by zero.
  if (len <= maxDistance || len == 0.f) return target;
  return current + d / len * maxDistance;
}

glm::vec3 SafeNormalize(const glm::vec3& v) {
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : glm::vec3(0.f);
}

}  // namespace platform::math
