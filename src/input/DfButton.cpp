#include "input/DfButton.h"

void DfButton::SetActive(bool active) {
  // Clears even when the state does not change, as enabling or disabling always does.
  SetEnabled(active);
  ClearAll();
}

void DfButton::ManualLateUpdate() {
  _justPointerUp = false;
  _justClicked = false;
  _justPointerDown = false;
}

void DfButton::ClearAll() {
  ManualLateUpdate();
  _pointerDown = false;
}

void DfButton::OnPointerDown(platform::PointerEventData& /*eventData*/) {
  _pointerDown = true;
  _justPointerDown = true;
}

void DfButton::OnPointerUp(platform::PointerEventData& /*eventData*/) {
  _justPointerUp = true;
  _pointerDown = false;
}

void DfButton::OnPointerClick(platform::PointerEventData& /*eventData*/) {
  _justClicked = true;
}

void DfButton::OnEnable() {
  ClearAll();
}
void DfButton::OnDisable() {
  ClearAll();
}
void DfButton::LateUpdate() {
  ManualLateUpdate();
}
