#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/resources/ContentReader.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiEvent.h"

namespace platform {

// A control that can be pressed: whether it takes input, and the tint of its target graphic in the normal,
// pressed and disabled states.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  bool interactable() const { return _interactable; }
  void SetInteractable(bool interactable);
  Graphic* targetGraphic() const { return _targetGraphic.get(); }
  void SetTargetGraphic(Graphic* graphic);
  bool isPressed() const { return _pressed; }

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // Content fields shared by every selectable: "interactable", "targetGraphic", "normalColor",
  // "pressedColor", "disabledColor".
  template <class T>
  static void DescribeSelectable(FieldSet<T>& fields) {
    fields.Custom("interactable", [](T& s, const Json& j, ContentReader& r, const std::string& p) {
      content::Read(j, s._interactable, r, p);
    });
    fields.Custom("targetGraphic", [](T& s, const Json& j, ContentReader& r, const std::string& p) {
      content::Read(j, s._targetGraphic, r, p);
    });
    fields.Custom("normalColor", [](T& s, const Json& j, ContentReader& r, const std::string& p) {
      content::Read(j, s._normalColor, r, p);
    });
    fields.Custom("pressedColor", [](T& s, const Json& j, ContentReader& r, const std::string& p) {
      content::Read(j, s._pressedColor, r, p);
    });
    fields.Custom("disabledColor", [](T& s, const Json& j, ContentReader& r, const std::string& p) {
      content::Read(j, s._disabledColor, r, p);
    });
  }

 protected:
  void UpdateTint();

 private:
  bool _interactable = true;
  Ref<Graphic> _targetGraphic;
  glm::vec4 _normalColor{1.f};
  glm::vec4 _pressedColor{0.78f, 0.78f, 0.78f, 1.f};
  glm::vec4 _disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  bool _pressed = false;
};

// Calls its listeners on a click while interactable.
class Button final : public Selectable, public IPointerClickHandler {
 public:
  static void Describe(FieldSet<Button>& fields) { DescribeSelectable(fields); }

  UiEvent<>& onClick() { return _onClick; }
  void OnPointerClick(PointerEventData& eventData) override;

 private:
  UiEvent<> _onClick;
};

// An on/off switch flipped by a click; its `graphic` (a check mark) is shown while on.
class Toggle final : public Selectable, public IPointerClickHandler {
 public:
  static void Describe(FieldSet<Toggle>& fields);

  bool isOn() const { return _isOn; }
  // Sets the value and, when it changes, calls the value-changed listeners.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  UiEvent<bool>& onValueChanged() { return _onValueChanged; }
  Graphic* graphic() const { return _graphic.get(); }

  void OnPointerClick(PointerEventData& eventData) override;
  void Awake() override;

 private:
  void ShowGraphic();

  bool _isOn = false;
  Ref<Graphic> _graphic;
  UiEvent<bool> _onValueChanged;
};

}  // namespace platform
