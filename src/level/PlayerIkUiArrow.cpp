/*
 * Keeps a blinking arrow pinned to one transform and turned towards the screen position of
 * another. Set supplies the camera and both ends and restarts the blink; each ManualLateUpdate
 * then moves the arrow, lights one segment and, if target and camera are there, turns it.
 */
#include "level/PlayerIkUiArrow.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"

void PlayerIkUiArrow::Set(platform::Camera* camera, platform::Transform* from, platform::Transform* to) {
  _camera = camera;
  _from = from;
  _to = to;
  _time = 0.f;
}

void PlayerIkUiArrow::SetActive(bool active) {
  gameObject()->SetActive(active);
}

void PlayerIkUiArrow::ManualLateUpdate() {
  if (!gameObject()->activeSelf()) return;
  platform::Transform* from = _from.get();
  if (from) transform()->SetPosition(from->position());
  const glm::vec3 origin = transform()->position();

  _time += platform::Time::unscaledDeltaTime();
  // Dropping whole cycles at once keeps the segment index within 0 to 2 even after a long frame:
  // 4.0 s becomes 0.4 s, segment 0.
  _time -= std::floor(_time / kCycleTime) * kCycleTime;
  if (_time >= kCycleTime || _time < 0.f) _time = 0.f;  // rounding at the cycle's edge
  const int lit = static_cast<int>(_time / kSegmentTime);
  const std::int32_t segments = std::min<std::int32_t>(transform()->childCount(), 3);
  for (std::int32_t i = 0; i < segments; ++i) transform()->GetChild(i)->gameObject()->SetActive(i == lit);

  platform::Transform* to = _to.get();
  platform::Camera* camera = _camera.get();
  if (!to || !camera) return;
  const glm::vec3 s = camera->WorldToScreenPoint(to->position());
  // The arrow's own position is taken as screen coordinates; the target's depth in s.z is left
  // out.
  const glm::vec3 right(s.x - origin.x, s.y - origin.y, 0.f - origin.z);
  const float length = glm::length(right);
  if (!(length > 1e-6f)) return;
  // The arrow's right axis points from the handle to the target on the screen.
  transform()->SetRotation(platform::math::FromToRotation(glm::vec3(1.f, 0.f, 0.f), right / length));
}
