#pragma once

#include <functional>

#include "platform/core/Component.h"

// A trigger part of an enemy that reports colliders entering it, when someone asks to hear of them.
class EnemyHit final : public platform::Component {
 public:
  std::function<void(platform::Collider&)> onTriggerEnter;

  void OnTriggerEnter(platform::Collider& other) override {
    if (onTriggerEnter) onTriggerEnter(other);
  }
};
