/*
 * Turns box, sphere and capsule parameters into Bullet shapes, volumes and world bounds, and tells
 * the physics world when a collider changes. Setters and transform or layer changes do no
 * rebuilding themselves: they flag the collider or call Touch, and the shape is made later through
 * BuildShape with the scale handed in. Bounds take another path, computed on demand from the
 * current transform, so they do not wait for a rebuild. A null _world means the collider is not
 * registered, and notifications are then skipped.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace platform {

namespace {

// Shapes thinner than this are thickened to it: Bullet needs some volume.
constexpr float kMinExtent = 1e-4f;

// Makes a length usable for Bullet: -2 becomes 2, while 0, NaN and infinity all become kMinExtent.
float Sanitize(float v) {
  return std::isfinite(v) ? std::max(std::abs(v), kMinExtent) : kMinExtent;
}

float MaxComponent(const glm::vec3& v) {
  return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

// A margin small against the box, so thin walls keep their thickness in the narrow phase.
float BoxMargin(const btVector3& half) {
  // With a smallest half extent of 0.5 the 0.04 cap applies; a wall with a half extent of 0.05
  // gets 0.005.
  return std::min(0.04f, 0.1f * half[half.minAxis()]);
}

}  // namespace

Collider::Collider() = default;

// The derived part is already gone at this point, so a subclass whose shape refers to its own data
// has to unregister in its own destructor first.
Collider::~Collider() {
  Unregister();
}

void Collider::Unregister() {
  if (_world) _world->Remove(*this);
}

void Collider::SetIsTrigger(bool trigger) {
  if (_isTrigger == trigger) return;
  _isTrigger = trigger;
  if (_world) _world->TriggerChanged(*this);
}

// The flag is set even while unregistered, so a change made on a disabled collider is still
// pending when it is next added.
void Collider::MarkShapeDirty() {
  _shapeDirty = true;
  if (_world) _world->Touch(*this);
}

void Collider::OnTransformChanged() {
  if (_world) _world->Touch(*this);
}

void Collider::OnLayerChanged() {
  if (_world) _world->Touch(*this);
}

// The cached body is used only while it is known to be current. When the collider is unregistered,
// waits to be attached, or the world's associations are out of date, the hierarchy is searched
// instead, which is slower but right at once after a reparenting.
Rigidbody* Collider::attachedRigidbody() const {
  if (_world && !_needsAttach && !_world->associationDirty()) return _attached;
  return GetComponentInParent<Rigidbody>();
}

Bounds Collider::bounds() const {
  if (!isActiveAndEnabled()) return Bounds();
  return WorldBounds();
}

glm::vec3 Collider::ClosestPointOnBounds(const glm::vec3& position) const {
  return bounds().ClosestPoint(position);
}

void Collider::OnEnable() {
  if (PhysicsWorld* world = PhysicsSystem::WorldFor(gameObject()->scene())) world->Add(*this);
}

void Collider::OnDisable() {
  Unregister();
}

// ---- box ----

void BoxCollider::SetSize(const glm::vec3& size) {
  _size = size;
  MarkShapeDirty();
}

void BoxCollider::SetCenter(const glm::vec3& center) {
  _center = center;
  MarkShapeDirty();
}

void BoxCollider::Describe(FieldSet<BoxCollider>& fields) {
  DescribeCommon(fields);
  fields.Field("size", &BoxCollider::_size);
}

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(const glm::vec3& scale) const {
  const glm::vec3 s = _size * scale;
  // Sanitize works on the full size before halving, so a flat box ends up kMinExtent thick in
  // total.
  const btVector3 half(Sanitize(s.x) * 0.5f, Sanitize(s.y) * 0.5f, Sanitize(s.z) * 0.5f);
  auto shape = std::make_unique<btBoxShape>(half);
  shape->setMargin(BoxMargin(half));
  return shape;
}

float BoxCollider::Volume(const glm::vec3& scale) const {
  const glm::vec3 s = glm::abs(_size * scale);
  return s.x * s.y * s.z;
}

Bounds BoxCollider::WorldBounds() const {
  const Transform* t = transform();
  const glm::vec3 half = glm::abs(_size * t->lossyScale()) * 0.5f;
  const glm::mat3 r = glm::mat3_cast(t->rotation());
  glm::vec3 extents(0.f);
  // Each column of r is one box axis in world space. Summing their absolute values, weighted by
  // the half extents, gives the tightest axis-aligned box: a half extent of 1 on all axes, turned
  // 45 degrees about Z, gives about (1.41, 1.41, 1).
  for (int column = 0; column < 3; ++column) extents += glm::abs(r[column]) * half[column];
  Bounds b;
  b.center = t->TransformPoint(_center);
  b.extents = extents;
  return b;
}

// ---- sphere ----

void SphereCollider::SetRadius(float radius) {
  _radius = radius;
  MarkShapeDirty();
}

void SphereCollider::SetCenter(const glm::vec3& center) {
  _center = center;
  MarkShapeDirty();
}

void SphereCollider::Describe(FieldSet<SphereCollider>& fields) {
  DescribeCommon(fields);
  fields.Field("radius", &SphereCollider::_radius);
}

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(const glm::vec3& scale) const {
  // A sphere cannot be stretched, so the largest scale component decides: radius 0.5 at scale (1,
  // 3, 2) gives 1.5. Volume and WorldBounds follow the same rule.
  return std::make_unique<btSphereShape>(Sanitize(_radius * MaxComponent(scale)));
}

float SphereCollider::Volume(const glm::vec3& scale) const {
  const float r = std::abs(_radius) * MaxComponent(scale);
  return 4.f / 3.f * std::numbers::pi_v<float> * r * r * r;
}

Bounds SphereCollider::WorldBounds() const {
  const Transform* t = transform();
  Bounds b;
  b.center = t->TransformPoint(_center);
  b.extents = glm::vec3(std::abs(_radius) * MaxComponent(t->lossyScale()));
  return b;
}

// ---- capsule ----

void CapsuleCollider::SetRadius(float radius) {
  _radius = radius;
  MarkShapeDirty();
}

void CapsuleCollider::SetHeight(float height) {
  _height = height;
  MarkShapeDirty();
}

// An invalid axis is logged and leaves both the direction and the built shape as they were.
void CapsuleCollider::SetDirection(std::int32_t direction) {
  if (direction < 0 || direction > 2) {
    Log::Warning("CapsuleCollider.SetDirection: " + std::to_string(direction) +
                 " is no axis (0, 1 or 2); keeping " + std::to_string(_direction));
    return;
  }
  _direction = direction;
  MarkShapeDirty();
}

void CapsuleCollider::SetCenter(const glm::vec3& center) {
  _center = center;
  MarkShapeDirty();
}

void CapsuleCollider::Describe(FieldSet<CapsuleCollider>& fields) {
  DescribeCommon(fields);
  fields.Field("radius", &CapsuleCollider::_radius);
  fields.Field("height", &CapsuleCollider::_height);
  fields.Field("direction", &CapsuleCollider::_direction);
}

// The radius follows the larger scale across the axis, the height the scale along it. Radius 0.5,
// height 2, direction 1 at scale (2, 3, 1) give radius 1 and a total height of 6, so halfLength is
// 6 / 2 - 1 = 2. A height below two radii, or a non-finite one, gives halfLength 0, a plain
// sphere. The direction is clamped because a value set through the described field does not pass
// SetDirection's check.
void CapsuleCollider::Dimensions(const glm::vec3& scale, float& radius, float& halfLength) const {
  const int axis = std::clamp(_direction, 0, 2);
  const glm::vec3 s = glm::abs(scale);
  const float radial = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
  radius = Sanitize(_radius * radial);
  const float height = std::isfinite(_height) ? std::abs(_height) * s[axis] : 0.f;
  halfLength = std::max(height * 0.5f - radius, 0.f);
}

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(const glm::vec3& scale) const {
  float radius, halfLength;
  Dimensions(scale, radius, halfLength);
  // Bullet's capsule height is the distance between the centres of the two end spheres, hence
  // halfLength * 2 and not the full height. The plain btCapsuleShape lies along Y.
  switch (std::clamp(_direction, 0, 2)) {
    case 0:
      return std::make_unique<btCapsuleShapeX>(radius, halfLength * 2.f);
    case 2:
      return std::make_unique<btCapsuleShapeZ>(radius, halfLength * 2.f);
    default:
      return std::make_unique<btCapsuleShape>(radius, halfLength * 2.f);
  }
}

float CapsuleCollider::Volume(const glm::vec3& scale) const {
  float radius, halfLength;
  Dimensions(scale, radius, halfLength);
  const float pi = std::numbers::pi_v<float>;
  // The cylinder plus the two ends, which together make one full sphere.
  return pi * radius * radius * (2.f * halfLength) + 4.f / 3.f * pi * radius * radius * radius;
}

Bounds CapsuleCollider::WorldBounds() const {
  const Transform* t = transform();
  float radius, halfLength;
  Dimensions(t->lossyScale(), radius, halfLength);
  glm::vec3 local(0.f);
  local[std::clamp(_direction, 0, 2)] = 1.f;
  const glm::vec3 axis = t->rotation() * local;
  Bounds b;
  b.center = t->TransformPoint(_center);
  // A capsule is a segment swept by a sphere, so its extents are the segment's reach on each world
  // axis plus the radius. Axis (0.6, 0.8, 0) with halfLength 2 and radius 1 gives (2.2, 2.6, 1).
  b.extents = glm::abs(axis) * halfLength + glm::vec3(radius);
  return b;
}

}  // namespace platform
