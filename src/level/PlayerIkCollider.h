#pragma once

#include "core/Enums.h"
#include "level/PlayerHit.h"
#include "platform/resources/ContentReader.h"

// Marks the bone of one body part, so that a contact of its collider names the limb that struck.
class PlayerIkCollider final : public TriggerForwarder {
 public:
  static void Describe(platform::FieldSet<PlayerIkCollider>& fields) {
    fields.Field("ikType", &PlayerIkCollider::ikType);
  }

  PlayerIkType ikType = PlayerIkType::None;
};
