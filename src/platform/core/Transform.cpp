#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"

namespace platform {

namespace {
std::uint64_t gNextStamp = 2;  // main thread only
}

TransformWatcher::~TransformWatcher() {
  if (_watched) _watched->Unwatch(*this);
}

Transform::~Transform() {
  while (_watchers) {
    TransformWatcher* w = _watchers;
    _watchers = w->_nextWatcher;
    w->_watched = nullptr;
    w->_nextWatcher = nullptr;
  }
}

void Transform::Watch(TransformWatcher& watcher) {
  if (watcher._watched == this) return;
  if (watcher._watched) watcher._watched->Unwatch(watcher);
  watcher._watched = this;
  watcher._nextWatcher = _watchers;
  _watchers = &watcher;
}

void Transform::Unwatch(TransformWatcher& watcher) {
  if (watcher._watched != this) return;
  for (TransformWatcher** link = &_watchers; *link; link = &(*link)->_nextWatcher) {
    if (*link == &watcher) {
      *link = watcher._nextWatcher;
      break;
    }
  }
  watcher._watched = nullptr;
  watcher._nextWatcher = nullptr;
}

void Transform::NotifyLayerChanged() {
  for (TransformWatcher* w = _watchers; w; w = w->_nextWatcher) w->OnLayerChanged();
}

void Transform::MarkDirty() {
  // Invariant: a dirty transform has only dirty descendants, so an already dirty one stops the walk.
  if (_dirty) return;
  _dirty = true;
  _changeStamp = gNextStamp++;
  for (TransformWatcher* w = _watchers; w; w = w->_nextWatcher) w->OnTransformChanged();
  for (Transform* child : _children) child->MarkDirty();
}

void Transform::MarkScaled(std::uint64_t stamp) {
  // Unlike MarkDirty, the whole subtree: a dirty descendant may not have seen a scale change yet.
  _scaleStamp = stamp;
  for (Transform* child : _children) child->MarkScaled(stamp);
}

void Transform::Clean() const {
  // Placements are affine (the bottom row stays 0 0 0 1), so the local matrix is the scaled rotation
  // columns and the position, and the product with the parent's needs only its top three rows: the
  // same sums, term for term, as a full 4x4 product, without the terms that are zero.
  const glm::mat3 r = glm::mat3_cast(_localRotation);
  const glm::vec4 x(r[0] * _localScale.x, 0.f), y(r[1] * _localScale.y, 0.f), z(r[2] * _localScale.z, 0.f);
  const glm::vec4 t(_localPosition + 0.f, 1.f);  // + 0: a -0 reads back as +0, as the full product gave
  if (_parent) {
    const glm::mat4& p = _parent->localToWorldMatrix();
    const auto column = [&p](const glm::vec4& c) { return p[0] * c.x + p[1] * c.y + p[2] * c.z; };
    _localToWorld[0] = column(x);
    _localToWorld[1] = column(y);
    _localToWorld[2] = column(z);
    _localToWorld[3] = column(t) + p[3];
    for (int i = 0; i < 3; ++i) _localToWorld[i].w = 0.f;
    _worldRotation = glm::normalize(_parent->rotation() * _localRotation);
  } else {
    _localToWorld = glm::mat4(x, y, z, t);
    _worldRotation = _localRotation;
  }
  _dirty = false;
}

void Transform::SetLocalPosition(const glm::vec3& p) {
  _localPosition = p;
  _dirty = false;  // force the walk so the stamp moves even if a read has not cleaned us yet
  MarkDirty();
}

void Transform::SetLocalRotation(const glm::quat& q) {
  _localRotation = glm::normalize(q);
  _dirty = false;
  MarkDirty();
}

void Transform::SetLocalScale(const glm::vec3& s) {
  _localScale = s;
  _dirty = false;
  MarkDirty();
  MarkScaled(gNextStamp++);
}

void Transform::SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  _localPosition = p;
  _localRotation = glm::normalize(q);
  _dirty = false;
  MarkDirty();
}

glm::vec3 Transform::localEulerAngles() const {
  return math::ToEuler(_localRotation);
}
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
  SetLocalRotation(math::Euler(degrees));
}

void Transform::SetPosition(const glm::vec3& p) {
  SetLocalPosition(_parent ? _parent->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const glm::quat& q) {
  SetLocalRotation(_parent ? glm::inverse(_parent->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  if (_parent) {
    SetLocalPositionAndRotation(_parent->InverseTransformPoint(p), glm::inverse(_parent->rotation()) * q);
  } else {
    SetLocalPositionAndRotation(p, q);
  }
}

glm::vec3 Transform::eulerAngles() const {
  return math::ToEuler(rotation());
}
void Transform::SetEulerAngles(const glm::vec3& degrees) {
  SetRotation(math::Euler(degrees));
}

glm::vec3 Transform::lossyScale() const {
  // The product of the local scales up the chain: exact without rotated non-uniform scale, as is usual.
  glm::vec3 s(1.f);
  for (const Transform* t = this; t; t = t->_parent) s *= t->_localScale;
  return s;
}

glm::vec3 Transform::forward() const {
  return rotation() * math::kForward;
}
glm::vec3 Transform::up() const {
  return rotation() * math::kUp;
}
glm::vec3 Transform::right() const {
  return rotation() * math::kRight;
}

glm::mat4 Transform::worldToLocalMatrix() const {
  const glm::mat4& m = localToWorldMatrix();
  const glm::mat3 inverse = glm::inverse(glm::mat3(m));
  glm::mat4 result(inverse);
  result[3] = glm::vec4(inverse * -glm::vec3(m[3]), 1.f);
  return result;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  // The inverse of an affine matrix is the inverse of its 3x3 part, and the translation undone first.
  const glm::mat4& m = localToWorldMatrix();
  const glm::mat3 basis(m);
  if (std::abs(glm::determinant(basis)) < 1e-12f) {
    // A zero scale has no inverse; answer in the rotated, unscaled frame rather than with NaNs.
    return glm::inverse(rotation()) * (p - position());
  }
  return glm::inverse(basis) * (p - glm::vec3(m[3]));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& d) const {
  return rotation() * d;
}
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const {
  return glm::inverse(rotation()) * d;
}
glm::vec3 Transform::TransformVector(const glm::vec3& v) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0.f));
}

void Transform::LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp) {
  const glm::vec3 d = worldTarget - position();
  if (glm::dot(d, d) < 1e-12f) return;
  SetRotation(math::LookRotation(d, worldUp));
}

void Transform::Detach() {
  if (_parent) {
    auto& siblings = _parent->_children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    _parent = nullptr;
  }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == _parent) return;
  if (parent && parent->IsChildOf(this)) return;  // a transform cannot become its own descendant
  const glm::vec3 worldPos = position();
  const glm::quat worldRot = rotation();
  const glm::vec3 worldScale = lossyScale();
  GameObject* go = gameObject();
  const bool wasRoot = _parent == nullptr;
  Detach();
  _parent = parent;
  if (parent) parent->_children.push_back(this);
  if (go) go->OnParentChanged(wasRoot);
  if (worldPositionStays) {
    if (parent) {
      const glm::vec3 ps = parent->lossyScale();
      auto div = [](float a, float b) { return b != 0.f ? a / b : 0.f; };
      _localScale = glm::vec3(div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z));
      _localPosition = parent->InverseTransformPoint(worldPos);
      _localRotation = glm::normalize(glm::inverse(parent->rotation()) * worldRot);
    } else {
      _localScale = worldScale;
      _localPosition = worldPos;
      _localRotation = worldRot;
    }
  }
  _dirty = false;
  MarkDirty();
  MarkScaled(gNextStamp++);
}

std::int32_t Transform::GetSiblingIndex() const {
  if (!_parent) return gameObject() ? gameObject()->RootIndex() : 0;
  auto& siblings = _parent->_children;
  return static_cast<std::int32_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(std::int32_t index) {
  if (!_parent) return;
  auto& siblings = _parent->_children;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  index = std::clamp<std::int32_t>(index, 0, static_cast<std::int32_t>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->_parent) t = t->_parent;
  return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->_parent) {
    if (t == ancestor) return true;
  }
  return false;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      current = current->_parent;
      if (!current) return nullptr;
      continue;
    }
    const Transform* next = nullptr;
    for (Transform* child : current->_children) {
      if (child->gameObject() && child->gameObject()->name() == part) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

}  // namespace platform
