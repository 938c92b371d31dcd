/*
 * Does box arithmetic on a centre and half sizes, deriving the corners on demand; both Encapsulate
 * overloads work on corners and convert back through SetMinMax.
 */
#pragma once

#include <glm/glm.hpp>

namespace platform {

// An axis-aligned box: centre and half size. Empty boxes have zero extents.
struct Bounds {
  glm::vec3 center{0.f};
  glm::vec3 extents{0.f};

  Bounds() = default;
  Bounds(const glm::vec3& c, const glm::vec3& size) : center(c), extents(size * 0.5f) {}

  static Bounds FromMinMax(const glm::vec3& min, const glm::vec3& max) {
    Bounds b;
    b.SetMinMax(min, max);
    return b;
  }

  glm::vec3 min() const { return center - extents; }
  glm::vec3 max() const { return center + extents; }
  glm::vec3 size() const { return extents * 2.f; }
  void SetMinMax(const glm::vec3& min, const glm::vec3& max) {
    center = (min + max) * 0.5f;
    extents = (max - min) * 0.5f;
  }
  // A default box is the point at the origin, not a neutral start: adding (4, 0, 0) to it gives x
  // from 0 to 4. Start from the first point instead.
  void Encapsulate(const glm::vec3& point) { SetMinMax(glm::min(min(), point), glm::max(max(), point)); }
  void Encapsulate(const Bounds& other) {
    SetMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
  }
  // The amount is added to the full size, so 2 moves each face out by 1.
  void Expand(float amount) { extents += glm::vec3(amount * 0.5f); }
  bool Contains(const glm::vec3& p) const {
    const glm::vec3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
  }
  bool Intersects(const Bounds& o) const {
    const glm::vec3 d = glm::abs(o.center - center);
    // Boxes overlap on an axis when their centres are no further apart than the summed half sizes;
    // touching counts.
    const glm::vec3 r = extents + o.extents;
    return d.x <= r.x && d.y <= r.y && d.z <= r.z;
  }
  glm::vec3 ClosestPoint(const glm::vec3& p) const { return glm::clamp(p, min(), max()); }
  // The box around this one after an affine transform.
  Bounds Transformed(const glm::mat4& m) const {
    const glm::vec3 c = glm::vec3(m * glm::vec4(center, 1.f));
    const glm::mat3 a = glm::mat3(m);
    glm::vec3 e{0.f};
    // Column i is where axis i lands; absolute values keep mirrored or rotated axes from
    // cancelling. A quarter turn about z takes extents (1, 2, 3) to (2, 1, 3).
    for (int i = 0; i < 3; ++i) e += glm::abs(a[i]) * extents[i];
    Bounds b;
    b.center = c;
    b.extents = e;
    return b;
  }
};

}  // namespace platform
