#include "platform/render/LineRenderer.h"

#include <algorithm>

#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

namespace platform {

LineRenderer::LineRenderer() {
  SetCastShadows(false);
  SetReceiveShadows(false);
}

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
  b.Expand(std::max(_startWidth, _endWidth) * _widthMultiplier);
  return b;
}

void LineRenderer::CollectDraws(const Camera& camera, std::vector<DrawItem>& out) {
  if (_positions.size() < 2) return;
  const std::size_t count = _positions.size() + (_loop ? 1 : 0);
  float total = 0.f;
  for (std::size_t i = 1; i < count; ++i) {
    total += glm::distance(_positions[(i - 1) % _positions.size()], _positions[i % _positions.size()]);
  }
  _strip.clear();
  float along = 0.f;
  for (std::size_t i = 0; i < count; ++i) {
    const glm::vec3& p = _positions[i % _positions.size()];
    if (i > 0) along += glm::distance(_positions[(i - 1) % _positions.size()], p);
    const float t = total > 0.f ? along / total : 0.f;
    _strip.push_back({World(p), (_startWidth + (_endWidth - _startWidth) * t) * _widthMultiplier,
                      _startColor + (_endColor - _startColor) * t});
  }
  _ribbon.Build(_strip, camera.transform()->position(), _textureMode == LineTextureMode::Stretch, 1.f);
  if (_ribbon.mesh()->indexCount() == 0) return;
  DrawItem item = BaseItem();
  item.mesh = _ribbon.mesh().get();
  item.model = glm::mat4(1.f);
  item.material = MaterialFor(0);
  item.twoSided = true;
  item.sortPoint = bounds().center;
  out.push_back(item);
}

void LineRenderer::Describe(FieldSet<LineRenderer>& fields) {
  DescribeRenderer(fields);
  fields.Field("positions", &LineRenderer::_positions)
      .Field("useWorldSpace", &LineRenderer::_useWorldSpace)
      .Field("loop", &LineRenderer::_loop)
      .Field("startWidth", &LineRenderer::_startWidth)
      .Field("endWidth", &LineRenderer::_endWidth)
      .Field("widthMultiplier", &LineRenderer::_widthMultiplier)
      .Field("startColor", &LineRenderer::_startColor)
      .Field("endColor", &LineRenderer::_endColor)
      .Field("textureMode", &LineRenderer::_textureMode);
}

}  // namespace platform
