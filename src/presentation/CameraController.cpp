/*
 * Works with two poses, the current one and the goal one, each a position, a look-at target and an
 * up vector. The setters and the two fits write only goals; nothing moves on screen until
 * UpdateInterpolation eases towards them or Converge jumps to them, and both end in Place, which
 * writes the pose to the control transform. The camera itself supplies the starting pose, the
 * field of view and the aspect. Camera and control transform are separate references, and each is
 * checked for null before use.
 */
#include "presentation/CameraController.h"

#include <algorithm>
#include <limits>

#include "platform/core/MathUtil.h"
#include "presentation/CameraUtil.h"

namespace Vorlan {

namespace {
// The frame at `origin` whose +Z is `forward` and +Y as near the world up as it can be.
glm::mat4 LookFrame(const glm::vec3& origin, const glm::vec3& forward) {
  // Rotation plus translation with no scale, so lengths measured inside the frame are world
  // lengths; column 3 is the translation.
  glm::mat4 m = glm::mat4_cast(platform::math::LookRotation(forward, platform::math::kUp));
  m[3] = glm::vec4(origin, 1.f);
  return m;
}
glm::vec3 Apply(const glm::mat4& m, const glm::vec3& p) {
  return glm::vec3(m * glm::vec4(p, 1.f));
}
}  // namespace

CameraController::CameraController(platform::Camera* camera, platform::Transform* controlTransform,
                                   bool processFov)
    : _camera(camera), _controlTransform(controlTransform), _processFov(processFov) {
  if (!camera) return;  // nothing to start from: the goals stay at the origin, looking along +Z
  const platform::Transform& t = *camera->transform();
  _position = _positionGoal = t.position();
  _target = _targetGoal = _position + t.forward();
  _upVector = _upVectorGoal = t.up();
  _fieldOfViewGoal = camera->fieldOfView();
}

void CameraController::UpdateInterpolation(float deltaTime) {
  // The share of the remaining way covered in this step: stiffness 5 at 0.02 s gives 0.1. Above 1
  // the position, length and up vector overshoot their goals; only the turn below is clamped.
  const float k = _stiffness * deltaTime;
  // Taken before the position moves, so that direction and length still describe the last pose.
  const glm::vec3 view = _target - _position;
  _position += (_positionGoal - _position) * k;

  const glm::vec3 goalView = _targetGoal - _positionGoal;
  const float length = glm::length(view);
  const float goalLength = glm::length(goalView);
  glm::vec3 direction = platform::math::SafeNormalize(view);
  const glm::vec3 goalDirection = platform::math::SafeNormalize(goalView);
  // With target and position at one point there is no direction to turn from, so the goal's is
  // taken at once. A goal without a direction leaves the current one.
  if (direction == glm::vec3(0.f)) {
    direction = goalDirection;
  } else if (goalDirection != glm::vec3(0.f)) {
    const glm::quat turn = platform::math::FromToRotation(direction, goalDirection);
    direction = glm::slerp(glm::quat(1.f, 0.f, 0.f, 0.f), turn, std::clamp(k, 0.f, 1.f)) * direction;
  }
  // The target is rebuilt from the moved position, with the viewing distance eased separately from
  // the direction: from 10 towards 20 at k = 0.1 it becomes 11.
  _target = _position + direction * (length + (goalLength - length) * k);

  _upVector += (_upVectorGoal - _upVector) * k;
  Place(_upVector);
  if (_processFov) {
    if (platform::Camera* camera = _camera.get())
      camera->SetFieldOfView(camera->fieldOfView() + (_fieldOfViewGoal - camera->fieldOfView()) * k);
  }
}

// The field of view jumps as well, whether or not _processFov lets UpdateInterpolation ease it.
void CameraController::Converge() {
  _position = _positionGoal;
  _target = _targetGoal;
  _upVector = _upVectorGoal;
  if (platform::Camera* camera = _camera.get()) camera->SetFieldOfView(_fieldOfViewGoal);
  Place(platform::math::kUp);
}

void CameraController::Place(const glm::vec3& up) {
  platform::Transform* t = _controlTransform.get();
  if (!t) return;
  // The position goes first, because LookAt aims from where the transform stands.
  t->SetPosition(_position);
  t->LookAt(_target, up);
}

void CameraController::FitByMoveSphere(const glm::vec3& forward, const glm::vec3& center, float radius,
                                       float topMargin, float bottomMargin) {
  const platform::Camera* camera = _camera.get();
  if (!camera) return;
  const float tV = CameraUtil::TanHalfFov(camera->fieldOfView());
  const float aspect = camera->aspect();
  // Margins that leave no room, or a camera that sees nothing, have no fit: the goals stay.
  if (!(bottomMargin + topMargin < 1.f) || !(tV > 0.f)) return;
  // Half the view height at the sphere's centre that leaves the diameter just the share between
  // the margins: radius 1 with margins 0.3 and 0.1 gives 1 / 0.6 = 1.67.
  const float h = radius / (1.f - bottomMargin - topMargin);
  // The larger distance wins: the first fits the height with its margins, the second the bare
  // width. When the width decides, the space above and below grows beyond the margins.
  const float distance = std::max(h / tV, radius / (tV * aspect));
  const glm::mat4 frame = LookFrame(center, forward);
  // Raising camera and target together lowers the sphere in the picture. In the example above y is
  // 0.33, so the gap over the sphere is 0.33 + 1.67 - 1 = 1, which is 0.3 of the full height 3.33.
  const float y = (topMargin - bottomMargin) * h;
  _positionGoal = Apply(frame, {0.f, y, -distance});
  _targetGoal = Apply(frame, {0.f, y, 0.f});
}

// Works in a frame at the camera with +Z along `forward`, where each view edge is a line of fixed
// slope. One deciding point is found per edge, and the camera goes where the edge lines through
// those points meet.
void CameraController::FitByMove(const glm::vec3& forward, float topMargin, float bottomMargin,
                                 float leftMargin, float rightMargin, const std::vector<glm::vec3>& points) {
  const platform::Camera* camera = _camera.get();
  if (!camera || points.empty() || !(topMargin + bottomMargin < 1.f) || !(leftMargin + rightMargin < 1.f))
    return;
  const glm::mat4 frame = LookFrame(camera->transform()->position(), forward);
  const glm::mat4 toFrame = glm::inverse(frame);
  const float tV = CameraUtil::TanHalfFov(camera->fieldOfView());
  const float tH = tV * camera->aspect();

  // The points that decide each edge of the view, each with its depth.
  constexpr float kMax = std::numeric_limits<float>::max();
  float bestR = -kMax, bestL = kMax, bestT = -kMax, bestB = kMax;
  float xR = 0.f, zR = 0.f, xL = 0.f, zL = 0.f, yT = 0.f, zT = 0.f, yB = 0.f, zB = 0.f;
  for (const glm::vec3& world : points) {
    const glm::vec3 p = Apply(toFrame, world);
    // Ranks points by how far they lie beyond the right edge, x = tH * z; the other three lines do
    // the same for their edges.
    if (p.x - tH * p.z > bestR) bestR = p.x - tH * p.z, xR = p.x, zR = p.z;
    if (p.x + tH * p.z < bestL) bestL = p.x + tH * p.z, xL = p.x, zL = p.z;
    if (p.y - tV * p.z > bestT) bestT = p.y - tV * p.z, yT = p.y, zT = p.z;
    if (p.y + tV * p.z < bestB) bestB = p.y + tV * p.z, yB = p.y, zB = p.z;
  }
  // Edge slopes narrowed by the margins: a top margin of 0.1 leaves 0.8 of tV. The margin check
  // above keeps kB - kT and kL - kR below zero, so the divisions are defined.
  const float kT = (1.f - 2.f * topMargin) * tV;
  const float kB = (2.f * bottomMargin - 1.f) * tV;
  const float kR = (1.f - 2.f * rightMargin) * tH;
  const float kL = (2.f * leftMargin - 1.f) * tH;
  // Where the narrowed edge line through the deciding point crosses depth 0.
  const float cT = yT - kT * zT;
  const float cB = yB - kB * zB;
  const float cR = xR - kR * zR;
  const float cL = xL - kL * zL;
  // Opposite lines meet at the camera's place on that axis. Points at x = -2 and 2, depth 10, with
  // tH = 1 and no margins give cR = -8 and cL = 8, so x = 0 and depth 8. Height and width each ask
  // for a depth, and the smaller one, farther back, satisfies both.
  const glm::vec3 local{(kL * cR - kR * cL) / (kL - kR), (kB * cT - kT * cB) / (kB - kT),
                        std::min((cT - cB) / (kB - kT), (cR - cL) / (kL - kR))};
  _positionGoal = Apply(frame, local);
  _targetGoal = _positionGoal + forward;
}

}  // namespace Vorlan
