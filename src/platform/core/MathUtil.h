#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

// Conventions of the game's geometry: left-handed, +Y up, +Z forward, +X right. Euler angles are degrees and
// are applied Z first, then X, then Y (roll, pitch, yaw) about the fixed axes.
namespace math {

inline constexpr glm::vec3 kForward{0.f, 0.f, 1.f};
inline constexpr glm::vec3 kUp{0.f, 1.f, 0.f};
inline constexpr glm::vec3 kRight{1.f, 0.f, 0.f};

glm::quat Euler(const glm::vec3& degrees);
glm::quat Euler(float x, float y, float z);
// Euler angles in degrees, each in [0, 360), of a unit quaternion.
glm::vec3 ToEuler(const glm::quat& q);
glm::quat AngleAxis(float degrees, const glm::vec3& axis);
// The rotation that turns +Z onto `forward` and keeps +Y as close to `up` as possible; identity for a zero
// forward.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = kUp);
glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to);
// Angle in degrees between two rotations.
float Angle(const glm::quat& a, const glm::quat& b);

float Clamp01(float v);
float Lerp(float a, float b, float t);  // t clamped to [0, 1]
float InverseLerp(float a, float b, float v);
float MoveTowards(float current, float target, float maxDelta);
glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance);
// Length-safe normalisation: a vector shorter than 1e-5 normalises to zero.
glm::vec3 SafeNormalize(const glm::vec3& v);

}  // namespace math
}  // namespace platform
