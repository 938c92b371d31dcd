#pragma once

#include "core/Data.h"
#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

// Development tools: debug keys during play and the development panel.
class DebugManager final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<DebugManager>& fields);

  void Initialize();
  void StartLevel(Data& data);
  void UpdateEvent(Data& data);
};
