#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Component.h"

namespace platform {

class Transform;

// Told when the world placement of the transform it watches changes (also through a parent) and when the
// layer of the transform's object changes, so that a system mirroring transforms (physics) visits only what
// changed. The calls come while the change is being made: note it and read the transform later, and leave
// the watcher lists alone. The transform links its watchers (nothing is allocated); a watcher leaves its
// transform when it goes, and a transform that goes first lets go of its watchers.
class TransformWatcher {
 public:
  TransformWatcher(const TransformWatcher&) = delete;
  TransformWatcher& operator=(const TransformWatcher&) = delete;

  virtual void OnTransformChanged() = 0;
  virtual void OnLayerChanged() = 0;
  Transform* watched() const { return _watched; }

 protected:
  TransformWatcher() = default;
  ~TransformWatcher();

 private:
  friend class Transform;
  Transform* _watched = nullptr;
  TransformWatcher* _nextWatcher = nullptr;
};

// Placement of a game object: local position, rotation and scale relative to its parent, with the world
// placement derived and cached. Children are ordered; their order is the hierarchy order of look-ups.
class Transform final : public Component {
 public:
  Transform() = default;
  ~Transform() override;

  // Local placement.
  const glm::vec3& localPosition() const { return _localPosition; }
  const glm::quat& localRotation() const { return _localRotation; }
  const glm::vec3& localScale() const { return _localScale; }
  void SetLocalPosition(const glm::vec3& p);
  void SetLocalRotation(const glm::quat& q);
  void SetLocalScale(const glm::vec3& s);
  void SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& q);
  glm::vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);

  // World placement. The readers are inline: they are asked for far more often than anything changes.
  glm::vec3 position() const { return glm::vec3(localToWorldMatrix()[3]); }
  glm::quat rotation() const {
    if (_dirty) Clean();
    return _worldRotation;
  }
  void SetPosition(const glm::vec3& p);
  void SetRotation(const glm::quat& q);
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);
  glm::vec3 eulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  glm::vec3 lossyScale() const;

  glm::vec3 forward() const;
  glm::vec3 up() const;
  glm::vec3 right() const;

  const glm::mat4& localToWorldMatrix() const {
    if (_dirty) Clean();
    return _localToWorld;
  }
  glm::mat4 worldToLocalMatrix() const;
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const;  // rotation only
  glm::vec3 InverseTransformDirection(const glm::vec3& d) const;
  glm::vec3 TransformVector(const glm::vec3& v) const;  // rotation and scale

  void Translate(const glm::vec3& worldOffset) { SetPosition(position() + worldOffset); }
  void Rotate(const glm::quat& worldRotation) { SetRotation(worldRotation * rotation()); }
  void LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp = glm::vec3(0.f, 1.f, 0.f));

  // Hierarchy.
  Transform* parent() const { return _parent; }
  // With worldPositionStays the world placement is kept (the local one recomputed), otherwise the local one.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  std::int32_t childCount() const { return static_cast<std::int32_t>(_children.size()); }
  Transform* GetChild(std::int32_t index) const { return _children.at(static_cast<size_t>(index)); }
  const std::vector<Transform*>& children() const { return _children; }
  std::int32_t GetSiblingIndex() const;
  void SetSiblingIndex(std::int32_t index);
  Transform* root() const;
  bool IsChildOf(const Transform* ancestor) const;  // true for itself
  // A child by name or by a path of names separated by "/", relative to this transform.
  Transform* Find(std::string_view path) const;

  // Bumped whenever the world placement changes (also through a parent); systems that mirror transforms
  // (physics) compare it to what they last saw.
  std::uint64_t changeStamp() const { return _changeStamp; }
  // Bumped whenever the lossy scale may have changed (its own scale, an ancestor's, a new parent), so that
  // what depends on the scale alone (a collider's shape) looks again only then.
  std::uint64_t scaleStamp() const { return _scaleStamp; }
  // A watcher watches one transform at a time: watching this one leaves the one before.
  void Watch(TransformWatcher& watcher);
  void Unwatch(TransformWatcher& watcher);

 private:
  friend class GameObject;
  friend class Scene;

  void MarkDirty();
  void MarkScaled(std::uint64_t stamp);
  void Clean() const;  // only while dirty
  void Detach();
  void NotifyLayerChanged();

  glm::vec3 _localPosition{0.f};
  glm::quat _localRotation{1.f, 0.f, 0.f, 0.f};
  glm::vec3 _localScale{1.f};
  Transform* _parent = nullptr;
  std::vector<Transform*> _children;

  mutable glm::mat4 _localToWorld{1.f};
  mutable glm::quat _worldRotation{1.f, 0.f, 0.f, 0.f};
  mutable bool _dirty = true;
  std::uint64_t _changeStamp = 1;
  std::uint64_t _scaleStamp = 1;
  TransformWatcher* _watchers = nullptr;
};

}  // namespace platform
