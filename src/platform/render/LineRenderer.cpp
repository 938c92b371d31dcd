/*
 * Stores the points of a line and turns them into a ribbon strip when draws are collected. Each
 * point is converted to world space and tagged with its fraction of the line's length, then the
 * ribbon base draws the strip. Points are stored as given, so a moved object affects its
 * local-space line at the next collection.
 */
#include "platform/render/LineRenderer.h"

#include <algorithm>

#include "platform/core/Transform.h"

namespace platform {

// Existing points are kept, new ones start at zero, and a negative count empties the line.
void LineRenderer::SetPositionCount(std::int32_t count) {
  _positions.resize(static_cast<std::size_t>(std::max(count, 0)), glm::vec3(0.f));
}

glm::vec3 LineRenderer::GetPosition(std::int32_t index) const {
  if (index < 0 || index >= positionCount()) return glm::vec3(0.f);
  return _positions[static_cast<std::size_t>(index)];
}

void LineRenderer::SetPosition(std::int32_t index, const glm::vec3& position) {
  if (index < 0 || index >= positionCount()) return;
  _positions[static_cast<std::size_t>(index)] = position;
}

glm::vec3 LineRenderer::World(const glm::vec3& p) const {
  return _useWorldSpace ? p : transform()->TransformPoint(p);
}

Bounds LineRenderer::bounds() const {
  if (_positions.empty()) return Bounds(transform()->position(), glm::vec3(0.f));
  Bounds b(World(_positions.front()), glm::vec3(0.f));
  for (const auto& p : _positions) b.Encapsulate(World(p));
  b.Expand(widest());
  return b;
}

void LineRenderer::CollectDraws(const Camera& camera, std::vector<DrawItem>& out) {
  if (_positions.size() < 2) return;
  // A loop visits one point more, and the modulo below maps it back to the first.
  const std::size_t count = _positions.size() + (_loop ? 1 : 0);
  float total = 0.f;
  for (std::size_t i = 1; i < count; ++i) {
    // Length is measured between the points as stored, before World. A closed 3-4-5 triangle
    // totals 12, giving fractions 0, 0.25, 0.583 and 1.
    total += glm::distance(_positions[(i - 1) % _positions.size()], _positions[i % _positions.size()]);
  }
  _strip.clear();
  float along = 0.f;
  for (std::size_t i = 0; i < count; ++i) {
    const glm::vec3& p = _positions[i % _positions.size()];
    if (i > 0) along += glm::distance(_positions[(i - 1) % _positions.size()], p);
    // When all points coincide the total is 0, so the fraction stays 0 instead of dividing by it.
    _strip.push_back(PointAt(World(p), total > 0.f ? along / total : 0.f));
  }
  DrawStrip(camera, _textureMode == LineTextureMode::Stretch, out);
}

void LineRenderer::Describe(FieldSet<LineRenderer>& fields) {
  DescribeRibbon(fields);
  fields.Field("positions", &LineRenderer::_positions)
      .Field("useWorldSpace", &LineRenderer::_useWorldSpace)
      .Field("loop", &LineRenderer::_loop)
      .Field("textureMode", &LineRenderer::_textureMode);
}

}  // namespace platform
