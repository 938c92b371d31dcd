/*
 * Stores a corner and a size, from which edges and centre are computed on demand.
 */
#pragma once

#include <glm/glm.hpp>

namespace platform {

// An axis-aligned rectangle: corner (x, y) with the smallest coordinates, and its size.
struct Rect {
  float x = 0.f;
  float y = 0.f;
  float width = 0.f;
  float height = 0.f;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}

  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  glm::vec2 position() const { return {x, y}; }
  glm::vec2 size() const { return {width, height}; }
  glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(const glm::vec2& p) const {
    // Half-open on both axes: with x = 0 and width = 10, 0 is inside and 10 is not. A zero or
    // negative size contains no point.
    return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
  }
  bool operator==(const Rect&) const = default;
};

}  // namespace platform
