/*
 * Derives a hit's body and transform from its collider; without a collider both are null.
 */
#include "platform/physics/PhysicsTypes.h"

#include "platform/core/Component.h"
#include "platform/physics/Collider.h"

namespace platform {

Rigidbody* RaycastHit::rigidbody() const {
  return collider ? collider->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
  return collider ? collider->transform() : nullptr;
}

}  // namespace platform
