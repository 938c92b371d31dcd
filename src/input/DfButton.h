#pragma once

#include "platform/core/Component.h"
#include "platform/ui/EventHandlers.h"

// A button that game code polls: whether it was clicked, pressed or released in this frame, and whether it
// is held. The UI event system sets the flags at the frame start, before any Update; the button's own late
// update lowers the one-frame flags, so a reader in an Update sees each of them in exactly one frame.
// It needs a raycast-target graphic on its object (or below it) to receive presses.
class DfButton final : public platform::Component,
                       public platform::IPointerDownHandler,
                       public platform::IPointerUpHandler,
                       public platform::IPointerClickHandler {
 public:
  bool justClicked() const { return _justClicked; }
  void SetJustClicked(bool value) { _justClicked = value; }
  bool justPointerDown() const { return _justPointerDown; }
  void SetJustPointerDown(bool value) { _justPointerDown = value; }
  bool justPointerUp() const { return _justPointerUp; }
  void SetJustPointerUp(bool value) { _justPointerUp = value; }
  bool pointerDown() const { return _pointerDown; }
  void SetPointerDown(bool value) { _pointerDown = value; }

  // Enables or disables this component (not its object); either clears all four flags.
  void SetActive(bool active);
  // Lowers the one-frame flags, as the button's own late update does every frame.
  void ManualLateUpdate();

  void OnPointerDown(platform::PointerEventData& eventData) override;
  void OnPointerUp(platform::PointerEventData& eventData) override;
  void OnPointerClick(platform::PointerEventData& eventData) override;

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void ClearAll();

  bool _justClicked = false;
  bool _justPointerDown = false;
  bool _justPointerUp = false;
  bool _pointerDown = false;
};
