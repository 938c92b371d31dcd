/*
 * Keeps a process-wide list of the enabled virtual cameras and ranks them. OnEnable and OnDisable
 * maintain the list, and OnEnable also draws the activation number that Best uses to break ties.
 * State turns a camera's transform and its live look-at targets into a CameraState, and
 * CameraState::Lerp blends two such states; shake is fetched apart from both, through ShakeOffset.
 */
#include "platform/camerarig/VirtualCamera.h"

#include <algorithm>

#include "platform/camerarig/Impulse.h"
#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"

namespace platform {

namespace {
// A function-local static is built on first use, so the list exists whenever the first camera
// registers. It does not own the cameras.
std::vector<VirtualCamera*>& Candidates() {
  static std::vector<VirtualCamera*> cameras;
  return cameras;
}
std::uint64_t g_activations = 0;
}  // namespace

CameraState CameraState::Lerp(const CameraState& a, const CameraState& b, float t) {
  t = math::Clamp01(t);
  CameraState out;
  out.position = a.position + (b.position - a.position) * t;
  out.rotation = glm::normalize(glm::slerp(a.rotation, b.rotation, t));
  out.fieldOfView = a.fieldOfView + (b.fieldOfView - a.fieldOfView) * t;
  if (a.hasLookAt && b.hasLookAt) {
    out.hasLookAt = true;
    out.lookAtPoint = a.lookAtPoint + (b.lookAtPoint - a.lookAtPoint) * t;
    const glm::vec3 view = out.lookAtPoint - out.position;
    // Replaces the slerped rotation. The bound is on the squared length: a point closer than 1e-5
    // gives no usable direction, and the slerped rotation then stays.
    if (glm::dot(view, view) > 1e-10f) out.rotation = math::LookRotation(view, math::kUp);
  }
  return out;
}

void VirtualCamera::Describe(FieldSet<VirtualCamera>& fields) {
  fields.Field("priority", &VirtualCamera::_priority)
      .Field("fieldOfView", &VirtualCamera::_fieldOfView)
      .Field("lookAt", &VirtualCamera::_lookAt)
      .Field("lookAtGroup", &VirtualCamera::_lookAtGroup);
}

CameraState VirtualCamera::State() const {
  CameraState state;
  const Transform* t = transform();
  state.position = t->position();
  state.rotation = t->rotation();
  state.fieldOfView = _fieldOfView;
  glm::vec3 sum(0.f);
  int count = 0;
  // Counts live targets only, so the mean ignores objects that are gone: x positions 0 and 4 plus
  // a dead reference give 4 / 2 = 2.
  const auto add = [&](const Ref<Transform>& target) {
    if (const Transform* t = target.get()) {
      sum += t->position();
      ++count;
    }
  };
  add(_lookAt);
  for (const Ref<Transform>& member : _lookAtGroup) add(member);
  // Without a live target the transform's own rotation stands and hasLookAt stays false, which
  // makes Lerp fall back to slerp.
  if (count > 0) {
    const glm::vec3 point = sum / static_cast<float>(count);
    const glm::vec3 toTarget = point - state.position;
    if (glm::dot(toTarget, toTarget) > 1e-10f) {
      state.rotation = math::LookRotation(toTarget, math::kUp);
      state.hasLookAt = true;
      state.lookAtPoint = point;
    }
  }
  return state;
}

glm::vec3 VirtualCamera::ShakeOffset() const {
  const auto* listener = GetComponent<ImpulseListener>();
  return listener && listener->enabled() ? listener->Offset() : glm::vec3(0.f);
}

void VirtualCamera::OnEnable() {
  // Each enabling draws a new number, so switching a camera off and on puts it ahead of its
  // equals. Counting starts at 1; 0 means never enabled.
  _activationOrder = ++g_activations;
  Candidates().push_back(this);
}

void VirtualCamera::OnDisable() {
  auto& list = Candidates();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<VirtualCamera*>& VirtualCamera::candidates() {
  return Candidates();
}

VirtualCamera* VirtualCamera::Best() {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* c : Candidates()) {
    if (!best || c->_priority > best->_priority ||
        (c->_priority == best->_priority && c->_activationOrder > best->_activationOrder))
      best = c;
  }
  return best;
}

}  // namespace platform
