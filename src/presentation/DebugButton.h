#pragma once

#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/resources/ContentReader.h"

// One button of the development panel.
class DebugButton final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<DebugButton>& fields);

  platform::Ref<platform::GameObject> text;  // the label's object
  platform::Ref<platform::GameObject> bg;    // the background's object
  std::function<void(DebugButton&)> onClick;

  const std::string& label() const { return _label; }
  void SetLabel(std::string label);
  void OnPointerClick();

 private:
  std::string _label;
};
