#pragma once

#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

// Marks a piece thrown off by a MeshBreaker explosion; it carries no data or behaviour.
class Debris final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<Debris>& /*fields*/) {}
};
