/*
 * Keeps the label even when no text component is set, and passes clicks to `onClick` if there is
 * one.
 */
#include "presentation/DebugButton.h"

void DebugButton::Describe(platform::FieldSet<DebugButton>& fields) {
  fields.Field("text", &DebugButton::text).Field("bg", &DebugButton::bg);
}

void DebugButton::SetLabel(std::string label) {
  _label = std::move(label);
  if (text) text->SetText(_label);
}

void DebugButton::OnPointerClick(platform::PointerEventData& /*eventData*/) {
  if (onClick) onClick(*this);
}
