#pragma once

#include "core/Data.h"
#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

// The level screens: label, retry button, success, fail and replay screens.
class UiManager final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<UiManager>& fields);

  void Initialize(Data& data);
  void StartLevel(Data& data);
};
