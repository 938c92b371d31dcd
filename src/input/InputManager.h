#pragma once

#include <glm/glm.hpp>

#include "platform/core/Object.h"
#include "platform/resources/ContentReader.h"
#include "platform/ui/BaseRaycaster.h"
#include "platform/ui/EventHandlers.h"

namespace platform {
class Camera;
}

// Pointer state for a 3D scene. As a raycaster of the UI event system it reports its own object for every
// pointer, below every other hit, so it receives exactly the presses that no UI element takes; it then picks
// the scene object under the pointer with a physics ray and keeps press, release, click, drag and
// two-finger pinch state. Its owner steps it: Initialize once, UpdateEvent in the frame update,
// ManualLateUpdate at the end of the frame.
class InputManager final : public platform::BaseRaycaster,
                           public platform::IPointerDownHandler,
                           public platform::IPointerUpHandler,
                           public platform::IBeginDragHandler,
                           public platform::IDragHandler,
                           public platform::IEndDragHandler {
 public:
  static void Describe(platform::FieldSet<InputManager>& fields);

  // Stores the camera and resets the state; the press and release screen positions keep their values.
  void Initialize(platform::Camera* camera3d);
  // Updates the pinch state; once per frame update.
  void UpdateEvent();
  // Ends the frame: clears the one-frame state; once per frame, after all readers.
  void ManualLateUpdate();

  platform::GameObject* downObject() const { return _downObject.get(); }
  platform::GameObject* clickObject() const { return _clickObject.get(); }
  bool clickableDown() const { return _clickableDown; }
  bool justDown() const { return _justDown; }
  bool justUp() const { return _justUp; }
  bool drag() const { return _drag; }
  bool pinch() const { return _pinch; }
  const glm::vec3& hitPoint() const { return _hitPoint; }
  const glm::vec3& downScreenPosition() const { return _downScreenPosition; }
  const glm::vec3& upScreenPosition() const { return _upScreenPosition; }
  const glm::vec3& prevDragScreenPosition() const { return _prevDragScreenPosition; }
  const glm::vec3& dragScreenPosition() const { return _dragScreenPosition; }
  float prevPinchDistance() const { return _prevPinchDistance; }
  float pinchDistance() const { return _pinchDistance; }

  // The raycaster query: one hit, its own object, at the lowest order; nothing without a camera.
  void Raycast(const platform::PointerEventData& eventData,
               std::vector<platform::RaycastResult>& resultAppendList) override;
  platform::Camera* eventCamera() const override;

  void OnPointerDown(platform::PointerEventData& eventData) override;
  void OnPointerUp(platform::PointerEventData& eventData) override;
  void OnBeginDrag(platform::PointerEventData& eventData) override;
  void OnDrag(platform::PointerEventData& eventData) override;
  void OnEndDrag(platform::PointerEventData& eventData) override;

 private:
  // The pick: the object of the collider under the pointer and the hit point, or, without a hit, this
  // object and the screen position itself.
  void Raycast(platform::Ref<platform::GameObject>& hitObject, glm::vec3& hitPoint,
               const platform::PointerEventData& eventData);

  platform::Ref<platform::Camera> _camera3d;
  platform::Ref<platform::GameObject> _downObject;
  platform::Ref<platform::GameObject> _clickObject;
  bool _clickableDown = false;
  bool _justDown = false;
  bool _justUp = false;
  bool _drag = false;
  bool _pinch = false;
  glm::vec3 _hitPoint{0.f};
  glm::vec3 _downScreenPosition{0.f};
  glm::vec3 _upScreenPosition{0.f};
  glm::vec3 _prevDragScreenPosition{0.f};
  glm::vec3 _dragScreenPosition{0.f};
  float _prevPinchDistance = 0.f;
  float _pinchDistance = 0.f;
};
