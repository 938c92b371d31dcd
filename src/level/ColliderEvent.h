/*
 * Lets other code listen to an object's trigger and collision events through callbacks, without a
 * component class of its own.
 */
#pragma once

#include <functional>

#include "platform/core/Component.h"

// Forwards its object's contacts to whoever set the callbacks; unset ones are skipped.
class ColliderEvent final : public platform::Component {
 public:
  // Each event has one slot, so assigning again replaces the earlier listener. A callback must not
  // rely on a captured object that can be destroyed before this component.
  std::function<void(platform::Collider&)> onTriggerEnter;
  std::function<void(platform::Collider&)> onTriggerStay;
  std::function<void(platform::Collider&)> onTriggerExit;
  std::function<void(const platform::Collision&)> onCollisionEnter;
  std::function<void(const platform::Collision&)> onCollisionStay;
  std::function<void(const platform::Collision&)> onCollisionExit;

  void OnTriggerEnter(platform::Collider& other) override {
    // Calling an empty std::function throws, hence the test here and in the other forwarders.
    if (onTriggerEnter) onTriggerEnter(other);
  }
  void OnTriggerStay(platform::Collider& other) override {
    if (onTriggerStay) onTriggerStay(other);
  }
  void OnTriggerExit(platform::Collider& other) override {
    if (onTriggerExit) onTriggerExit(other);
  }
  void OnCollisionEnter(const platform::Collision& collision) override {
    if (onCollisionEnter) onCollisionEnter(collision);
  }
  void OnCollisionStay(const platform::Collision& collision) override {
    if (onCollisionStay) onCollisionStay(collision);
  }
  void OnCollisionExit(const platform::Collision& collision) override {
    if (onCollisionExit) onCollisionExit(collision);
  }
};
