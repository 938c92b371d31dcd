/*
 * Turns pointer events and touches into state that other code polls. A press or release casts a
 * ray through the camera to find the object under the pointer, and a click is a release that finds
 * the same object as its press with no drag begun in between. The handlers set the state as events
 * arrive, UpdateEvent samples the touches, and ManualLateUpdate clears the one-frame part, so
 * readers must run before that last step.
 */
#include "input/InputManager.h"

#include <limits>

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

using platform::GameObject;
using platform::Input;
using platform::PointerEventData;
using platform::Ref;

namespace {
constexpr float kMaxFloat = std::numeric_limits<float>::max();  // 3.4028235e38
}

void InputManager::Describe(platform::FieldSet<InputManager>& fields) {
  fields.Field("_camera3d", &InputManager::_camera3d);
}

void InputManager::Initialize(platform::Camera* camera3d) {
  _camera3d = camera3d;
  _downObject = nullptr;
  _clickObject = nullptr;
  _clickableDown = false;
  _justDown = false;
  _justUp = false;
  _drag = false;
  _pinch = false;
  _hitPoint = glm::vec3(0.f);
  _prevDragScreenPosition = glm::vec3(0.f);
  _dragScreenPosition = glm::vec3(0.f);
  _prevPinchDistance = 0.f;
  _pinchDistance = 0.f;
}

platform::Camera* InputManager::eventCamera() const {
  return _camera3d.get();
}

void InputManager::Raycast(const PointerEventData& eventData,
                           std::vector<platform::RaycastResult>& resultAppendList) {
  if (!_camera3d) return;
  platform::RaycastResult hit;
  hit.gameObject = gameObject();
  hit.module = this;
  hit.distance = kMaxFloat;
  // Counts the hits already in the list: with three present, this one gets index 3.
  hit.index = static_cast<float>(resultAppendList.size());
  hit.depth = 0;
  hit.sortingLayer = 0;
  hit.sortingOrder = -32767;
  hit.worldPosition = glm::vec3(0.f, -kMaxFloat, 0.f);
  hit.worldNormal = glm::vec3(0.f, 1.f, 0.f);
  hit.screenPosition = eventData.position;
  hit.displayIndex = 0;
  resultAppendList.push_back(std::move(hit));
}

void InputManager::Raycast(Ref<GameObject>& hitObject, glm::vec3& hitPoint,
                           const PointerEventData& eventData) {
  // Both outputs are reset before the camera test, so without a camera the caller gets null and a
  // far-off point, not leftovers.
  hitObject = nullptr;
  hitPoint = glm::vec3(kMaxFloat);
  if (!_camera3d) return;
  const glm::vec3 screen(eventData.position, 0.f);
  platform::RaycastHit hit;
  if (platform::Physics::Raycast(_camera3d->ScreenPointToRay(screen), hit) && hit.collider) {
    hitObject = hit.collider->gameObject();
    hitPoint = hit.point;
  } else {
    // A miss still names an object, so press and release over empty space match and count as a
    // click on this one. The point is then in screen units, so check the object before using it as
    // a world position.
    hitObject = gameObject();
    hitPoint = screen;
  }
}

void InputManager::OnPointerDown(PointerEventData& eventData) {
  Ref<GameObject> picked;
  glm::vec3 point;
  Raycast(picked, point, eventData);
  _hitPoint = point;
  _justDown = true;
  _downObject = picked;
  _clickableDown = true;
  _downScreenPosition = glm::vec3(eventData.position, 0.f);
}

void InputManager::OnPointerUp(PointerEventData& eventData) {
  if (_clickableDown) {
    Ref<GameObject> picked;
    glm::vec3 point;
    Raycast(picked, point, eventData);
    _hitPoint = point;
    // Must run before `_downObject` is cleared below.
    if (picked == _downObject) _clickObject = _downObject;
  }
  _downObject = nullptr;
  _justUp = true;
  _clickableDown = false;
  _upScreenPosition = glm::vec3(eventData.position, 0.f);
}

void InputManager::OnBeginDrag(PointerEventData& /*eventData*/) {
  // Starting a drag cancels the click: OnPointerUp then skips its pick, and `_hitPoint` stays at
  // the press.
  _clickableDown = false;
  _drag = true;
  // Equal start values make the first drag movement zero.
  _prevDragScreenPosition = _dragScreenPosition = Input::mousePosition();
}

void InputManager::OnDrag(PointerEventData& /*eventData*/) {
  _dragScreenPosition = Input::mousePosition();
}

void InputManager::OnEndDrag(PointerEventData& /*eventData*/) {
  _drag = false;
  _dragScreenPosition = Input::mousePosition();
}

void InputManager::UpdateEvent() {
  if (Input::touchCount() < 2) {
    _pinch = false;
    return;
  }
  const float d = glm::length(Input::GetTouch(0).position - Input::GetTouch(1).position);
  _pinchDistance = d;
  // The first frame with two touches stores the same distance twice, so a pinch starts without a
  // jump.
  if (!_pinch) _prevPinchDistance = d;
  _pinch = true;
}

void InputManager::ManualLateUpdate() {
  _clickObject = nullptr;
  _justDown = false;
  _justUp = false;
  // Readers take the difference as this frame's movement: 100 to 130 reads as 30, then as 0 until
  // the next drag event.
  _prevDragScreenPosition = _dragScreenPosition;
}
