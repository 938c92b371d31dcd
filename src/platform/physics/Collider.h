#pragma once

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/resources/ContentReader.h"

class btCollisionShape;
class btCollisionObject;

namespace platform {

class PhysicsWorld;
struct PhysicsLink;
class Rigidbody;

// A shape in the physics world. A collider belongs to the nearest Rigidbody on its object or above it
// (several colliders of one body make a compound); without one it is static. Triggers report overlaps
// instead of colliding. Disabling a collider, or deactivating or destroying its object, forgets its
// contacts without reporting exits.
class Collider : public Component, private TransformWatcher {
 public:
  Collider();
  ~Collider() override;

  bool isTrigger() const { return _isTrigger; }
  void SetIsTrigger(bool trigger);

  // The body this collider moves with, or null for a static collider.
  Rigidbody* attachedRigidbody() const;

  // World-space bounding box; empty while the collider is disabled or its object inactive.
  Bounds bounds() const;
  glm::vec3 ClosestPointOnBounds(const glm::vec3& position) const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // The shape at this world scale (absolute values), offset from the transform by Offset(scale); null when
  // the parameters describe nothing (the collider then takes no part).
  virtual std::unique_ptr<btCollisionShape> BuildShape(const glm::vec3& scale) const = 0;
  virtual glm::vec3 Offset(const glm::vec3& scale) const { return _center * scale; }
  // Volume at this scale, for spreading a body's mass over its colliders.
  virtual float Volume(const glm::vec3& scale) const = 0;
  // Bounds of the shape in world space, for an active collider.
  virtual Bounds WorldBounds() const = 0;
  // Checked before every step, told whether the collider's body is dynamic: true when the shape must be
  // rebuilt (its source geometry changed, or it must take another form on such a body).
  virtual bool NeedsRebuild(bool /*dynamicBody*/) { return false; }
  // Parameters changed: the shape is rebuilt before the next step or query.
  void MarkShapeDirty();
  // Leaves the physics world; derived destructors call it while their geometry still exists.
  void Unregister();

  bool _isTrigger = false;
  glm::vec3 _center{0.f};
  // Looked at before every step whether or not it was told of a change (its source can change silently).
  bool _checkedEveryStep = false;

  template <class T>
  static void DescribeCommon(FieldSet<T>& fields) {
    fields.Field("isTrigger", static_cast<bool T::*>(&Collider::_isTrigger));
    fields.Field("center", static_cast<glm::vec3 T::*>(&Collider::_center));
  }

 private:
  friend class PhysicsWorld;
  friend class Rigidbody;

  void OnTransformChanged() override;
  void OnLayerChanged() override;

  static constexpr std::uint64_t kNotSeen = ~std::uint64_t{0};
  // The contact hooks (Component::Hook) the components of its object and its body's object have, as of
  // _listenersSeen (Component::contactListenersAdded); kNotSeen when they must be looked at again. Next
  // to _isTrigger: both are read for every touching pair at every step.
  std::uint64_t _listenersSeen = kNotSeen;
  std::uint8_t _listeners = 0;
  PhysicsWorld* _world = nullptr;  // set while registered (active and enabled)
  std::size_t _worldIndex = 0;
  Rigidbody* _attached = nullptr;
  std::unique_ptr<btCollisionShape> _shape;
  glm::vec3 _builtScale{0.f};
  // A collision object of this collider alone: a static collider, or a trigger of a body that also has
  // solid colliders (it follows the body).
  std::unique_ptr<btCollisionObject> _object;
  std::unique_ptr<PhysicsLink> _link;
  glm::vec3 _localPosition{0.f};  // placement relative to the attached body's transform
  glm::quat _localRotation{1.f, 0.f, 0.f, 0.f};
  std::uint64_t _seenStamp = 0;
  std::uint64_t _seenScaleStamp = 0;
  std::int32_t _seenLayer = -1;
  bool _shapeDirty = true;
  bool _needsAttach = true;
  bool _nonFiniteLogged = false;
};

class BoxCollider final : public Collider {
 public:
  const glm::vec3& size() const { return _size; }
  void SetSize(const glm::vec3& size);
  const glm::vec3& center() const { return _center; }
  void SetCenter(const glm::vec3& center);

  static void Describe(FieldSet<BoxCollider>& fields);

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const glm::vec3& scale) const override;
  float Volume(const glm::vec3& scale) const override;
  Bounds WorldBounds() const override;

 private:
  glm::vec3 _size{1.f};
};

class SphereCollider final : public Collider {
 public:
  float radius() const { return _radius; }
  void SetRadius(float radius);
  const glm::vec3& center() const { return _center; }
  void SetCenter(const glm::vec3& center);

  static void Describe(FieldSet<SphereCollider>& fields);

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const glm::vec3& scale) const override;
  float Volume(const glm::vec3& scale) const override;
  Bounds WorldBounds() const override;

 private:
  float _radius = 0.5f;
};

// A cylinder with hemispherical ends along one local axis; `height` includes the ends.
class CapsuleCollider final : public Collider {
 public:
  float radius() const { return _radius; }
  void SetRadius(float radius);
  float height() const { return _height; }
  void SetHeight(float height);
  // 0: X, 1: Y, 2: Z.
  std::int32_t direction() const { return _direction; }
  void SetDirection(std::int32_t direction);
  const glm::vec3& center() const { return _center; }
  void SetCenter(const glm::vec3& center);

  static void Describe(FieldSet<CapsuleCollider>& fields);

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const glm::vec3& scale) const override;
  float Volume(const glm::vec3& scale) const override;
  Bounds WorldBounds() const override;

 private:
  // Radius and cylinder half length at this scale.
  void Dimensions(const glm::vec3& scale, float& radius, float& halfLength) const;

  float _radius = 0.5f;
  float _height = 2.f;
  std::int32_t _direction = 1;
};

}  // namespace platform
