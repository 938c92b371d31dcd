#include "platform/animation/TwoBoneIk.h"

#include <algorithm>
#include <cmath>

#include "platform/core/MathUtil.h"

namespace platform {

namespace ik {

glm::vec3 AnyPerpendicular(const glm::vec3& n) {
  const glm::vec3 axis = std::abs(n.y) < 0.9f ? glm::vec3(0.f, 1.f, 0.f) : glm::vec3(1.f, 0.f, 0.f);
  return glm::normalize(glm::cross(n, axis));
}

bool IsFinite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

bool NormalizeRotation(glm::quat& q) {
  if (!IsFinite(q)) return false;
  const float len = glm::length(q);
  if (!(len > 1e-6f)) return false;
  q /= len;
  return true;
}

}  // namespace ik

namespace {

using ik::AnyPerpendicular;
using ik::Perpendicular;

// The rotation taking the orthonormal frame (a, b) onto (c, d); each pair is unit and perpendicular.
glm::quat FrameToFrame(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d) {
  const glm::mat3 from(a, b, glm::cross(a, b));
  const glm::mat3 to(c, d, glm::cross(c, d));
  return glm::normalize(glm::quat_cast(to * glm::transpose(from)));
}

// A unit vector perpendicular to `u` made from `v`; false when v is (nearly) along u.
bool OrthoUnit(const glm::vec3& v, const glm::vec3& u, glm::vec3& out) {
  const glm::vec3 p = Perpendicular(v, u);
  const float len = glm::length(p);
  if (len < 1e-6f) return false;
  out = p / len;
  return true;
}

float Weight(float w) {
  return std::isfinite(w) ? std::clamp(w, 0.f, 1.f) : 0.f;
}

}  // namespace

bool SolveTwoBoneIk(Transform& upper, Transform& lower, Transform& end, const TwoBoneIkGoal& goal) {
  const float wPos = ik::IsFinite(goal.position) ? Weight(goal.positionWeight) : 0.f;
  const float wRot = Weight(goal.rotationWeight);
  const float wHint = Weight(goal.hintWeight);
  glm::quat goalRotation = goal.rotation;
  const bool rotationUsable = wRot > 0.f && ik::NormalizeRotation(goalRotation);
  if (wPos <= 0.f && !rotationUsable) return false;

  const glm::quat endRotation0 = end.rotation();
  if (wPos > 0.f) {
    const glm::vec3 a = upper.position();
    const glm::vec3 b = lower.position();
    const glm::vec3 c = end.position();
    const float l1 = glm::length(b - a);
    const float l2 = glm::length(c - b);
    const float reach = l1 + l2;
    if (l1 < 1e-5f || l2 < 1e-5f || !ik::IsFinite(a) || !ik::IsFinite(c)) return false;

    // The current line of the limb and the side its middle joint bends to.
    glm::vec3 dir0 = math::SafeNormalize(c - a);
    if (dir0 == glm::vec3(0.f)) dir0 = glm::normalize(b - a);
    glm::vec3 bend0 = Perpendicular(b - a, dir0);
    {
      // A straight limb has no side: lean on the fallback direction, fading in as the limb straightens.
      const float straightness = 1.f - std::min(glm::length(bend0) / (0.02f * reach), 1.f);
      glm::vec3 fallback;
      if (straightness > 0.f) {
        if (!OrthoUnit(ik::IsFinite(goal.fallbackBend) ? goal.fallbackBend : glm::vec3(0.f), dir0, fallback))
          fallback = AnyPerpendicular(dir0);
        bend0 += fallback * (straightness * 0.02f * reach);
      }
      if (!OrthoUnit(bend0, dir0, bend0)) bend0 = AnyPerpendicular(dir0);
    }
    // The joint's hinge axis; the limb keeps bending about it wherever the target goes.
    const glm::vec3 hinge = glm::normalize(glm::cross(dir0, bend0));

    const glm::vec3 target = glm::mix(c, goal.position, wPos);
    const glm::vec3 toTarget = target - a;
    const float distance = glm::length(toTarget);
    const glm::vec3 tn = distance > 1e-6f ? toTarget / distance : dir0;

    // Bend side for the target: about the hinge, with the current side as a tie-breaker where the target
    // lies along the hinge axis itself.
    glm::vec3 bendSide = glm::cross(hinge, tn);
    glm::vec3 keepSide;
    if (OrthoUnit(bend0, tn, keepSide)) bendSide += 0.25f * keepSide;
    glm::vec3 bend;
    if (!OrthoUnit(bendSide, tn, bend)) bend = AnyPerpendicular(tn);
    if (wHint > 0.f && ik::IsFinite(goal.hint)) {
      glm::vec3 hintSide;
      if (OrthoUnit(goal.hint - a, tn, hintSide)) {
        glm::vec3 mixed;
        bend = OrthoUnit(glm::mix(bend, hintSide, wHint), tn, mixed) ? mixed : hintSide;
      }
    }

    const float minReach = std::max(std::abs(l1 - l2), kTwoBoneMinReach * reach) + 1e-5f;
    const float d = std::clamp(distance, minReach, reach);
    const float x = (l1 * l1 - l2 * l2 + d * d) / (2.f * d);
    const float y = std::sqrt(std::max(0.f, l1 * l1 - x * x));
    const glm::vec3 b1 = a + tn * x + bend * y;
    const glm::vec3 c1 = a + tn * d;

    // Upper bone: carry (bone direction, hinge) of the current pose onto the solved one, so the limb does not
    // twist about itself.
    const glm::vec3 u0 = (b - a) / l1;
    const glm::vec3 u1 = (b1 - a) / l1;
    glm::vec3 n0;
    glm::vec3 n1;
    glm::quat q1;
    if (OrthoUnit(hinge, u0, n0) && OrthoUnit(glm::cross(tn, bend), u1, n1)) {
      q1 = FrameToFrame(u0, n0, u1, n1);
    } else {
      q1 = math::FromToRotation(u0, u1);
    }
    upper.SetRotation(glm::normalize(q1 * upper.rotation()));
    // Lower bone: from where the end is now to where it must be.
    const glm::vec3 bNow = lower.position();
    const glm::vec3 cNow = end.position();
    const glm::quat q2 = math::FromToRotation(cNow - bNow, c1 - bNow);
    lower.SetRotation(glm::normalize(q2 * lower.rotation()));
  }

  const float follow = wPos > 0.f ? Weight(goal.followWeight) * wPos : 1.f;
  glm::quat r = glm::slerp(endRotation0, end.rotation(), follow);
  if (rotationUsable) r = glm::slerp(r, goalRotation, wRot);
  if (ik::NormalizeRotation(r)) end.SetRotation(r);
  return true;
}

}  // namespace platform
