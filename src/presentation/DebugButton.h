/*
 * A clickable panel button whose behaviour is supplied from outside: whoever creates it sets the
 * label and `onClick`, and the pointer click handler calls that function.
 */
#pragma once

#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/resources/ContentReader.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

// One button of the development panel.
class DebugButton final : public platform::Component, public platform::IPointerClickHandler {
 public:
  static void Describe(platform::FieldSet<DebugButton>& fields);

  platform::Ref<platform::Text> text;
  platform::Ref<platform::Image> bg;
  // Receives the button itself, so that a handler can relabel it; may be empty.
  std::function<void(DebugButton&)> onClick;

  const std::string& label() const { return _label; }
  void SetLabel(std::string label);
  void OnPointerClick(platform::PointerEventData& eventData) override;

 private:
  // Change it through SetLabel, which updates the shown text too.
  std::string _label;
};
