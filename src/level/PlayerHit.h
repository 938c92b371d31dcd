#pragma once

#include <functional>

#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

namespace platform {
class Collider;
}

// Hands every collider that enters a trigger of its object to a callback, when one is set.
class TriggerForwarder : public platform::Component {
 public:
  std::function<void(platform::Collider& other)> onTriggerEnter;

  void OnTriggerEnter(platform::Collider& other) override {
    if (onTriggerEnter) onTriggerEnter(other);
  }
};

// Added by the fighter to each of its colliders; the fighter binds the callback to its contact rule.
class PlayerHit final : public TriggerForwarder {
 public:
  static void Describe(platform::FieldSet<PlayerHit>& /*fields*/) {}
};
