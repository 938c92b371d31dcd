#pragma once

#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

// Marks an enemy's shield in content; blocking is decided by the part's "EnemyShield" tag.
class EnemyShield final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<EnemyShield>& /*fields*/) {}
};
