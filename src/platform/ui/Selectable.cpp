/*
 * Turns pointer events into a pressed state, a tint on the target graphic, and click or value
 * events. Changes to the pressed or interactable state are followed by UpdateTint, which picks the
 * colour from both. Button and Toggle act on the click and check interactability themselves.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/GameObject.h"

namespace platform {

void Selectable::SetInteractable(bool interactable) {
  _interactable = interactable;
  // Otherwise the control could look pressed when made interactable again.
  if (!interactable) _pressed = false;
  UpdateTint();
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
  // The old graphic goes back to white, a neutral factor, or it would keep this control's last
  // tint.
  if (Graphic* old = _targetGraphic.get()) old->SetTint(glm::vec4(1.f));
  _targetGraphic = graphic;
  UpdateTint();
}

void Selectable::UpdateTint() {
  Graphic* g = _targetGraphic.get();
  if (!g) return;
  if (!_interactable) {
    g->SetTint(_disabledColor);
  } else {
    g->SetTint(_pressed ? _pressedColor : _normalColor);
  }
}

void Selectable::OnPointerDown(PointerEventData& /*eventData*/) {
  if (!_interactable) return;
  _pressed = true;
  UpdateTint();
}

void Selectable::OnPointerUp(PointerEventData& /*eventData*/) {
  // Not conditional on being interactable, so a release clears the press in either case.
  _pressed = false;
  UpdateTint();
}

void Selectable::Awake() {
  // The usual layout: the control's own picture is what it tints.
  if (!_targetGraphic) _targetGraphic = gameObject()->GetComponent<Graphic>();
}

void Selectable::OnEnable() {
  UpdateTint();
}

void Selectable::OnDisable() {
  _pressed = false;
  UpdateTint();
}

void Button::OnPointerClick(PointerEventData& /*eventData*/) {
  if (interactable()) _onClick.Invoke();
}

void Toggle::Describe(FieldSet<Toggle>& fields) {
  DescribeSelectable(fields);
  fields.Field("isOn", &Toggle::_isOn).Field("graphic", &Toggle::_graphic);
}

void Toggle::Awake() {
  Selectable::Awake();
  ShowGraphic();
}

void Toggle::ShowGraphic() {
  if (Graphic* g = _graphic.get()) g->SetEnabled(_isOn);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  _isOn = on;
  ShowGraphic();
}

void Toggle::SetIsOn(bool on) {
  if (on == _isOn) return;
  // Value and graphic change before the listeners run, so they already see the new state.
  SetIsOnWithoutNotify(on);
  _onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData& /*eventData*/) {
  if (interactable()) SetIsOn(!_isOn);
}

}  // namespace platform
