#pragma once

#include "core/Data.h"
#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

// Kept for the level rules: both operations do nothing.
class EffectManager final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<EffectManager>& /*fields*/) {}
  void Initialize(Data& /*data*/) {}
  void Attack(AttackData& /*attackData*/) {}
};
