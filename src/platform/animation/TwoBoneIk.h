#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Transform.h"

namespace platform {

// A goal for a chain of two bones (upper arm, forearm, hand; thigh, shin, foot).
struct TwoBoneIkGoal {
  glm::vec3 position{0.f};
  float positionWeight = 0.f;
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};  // world rotation of the end bone
  float rotationWeight = 0.f;
  // Where the middle joint should point; without it (weight 0) the limb bends in its current plane.
  glm::vec3 hint{0.f};
  float hintWeight = 0.f;
  // World direction the middle joint bends towards when the current pose is too straight to tell (knees
  // forward, elbows back).
  glm::vec3 fallbackBend{0.f, 0.f, 1.f};
  // How much the end bone turns with the lower bone (1) instead of keeping its world rotation (0).
  float followWeight = 1.f;
};

// Analytic two-bone IK: turns `upper` and `lower` so that `end` reaches the goal (or straightens towards
// it when it is out of reach), keeping the elbow or knee on its side of the limb, and then turns `end`.
// Only rotations change, so bones keep their lengths. Non-finite goals and degenerate chains leave the bones
// as they are and return false; no input gives a NaN.
bool SolveTwoBoneIk(Transform& upper, Transform& lower, Transform& end, const TwoBoneIkGoal& goal);

// The closest the end of a chain may come to its root, as a share of the chain's length: a joint folds no
// further than this.
inline constexpr float kTwoBoneMinReach = 0.1f;

namespace ik {
// Component of v perpendicular to the unit vector n.
inline glm::vec3 Perpendicular(const glm::vec3& v, const glm::vec3& n) {
  return v - n * glm::dot(v, n);
}
// Any unit vector perpendicular to the unit vector n.
glm::vec3 AnyPerpendicular(const glm::vec3& n);
bool IsFinite(const glm::vec3& v);
bool IsFinite(const glm::quat& q);
// A unit quaternion from q, or nothing usable (zero length or not finite).
bool NormalizeRotation(glm::quat& q);
}  // namespace ik

}  // namespace platform
