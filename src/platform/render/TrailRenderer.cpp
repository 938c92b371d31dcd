#include "platform/render/TrailRenderer.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

namespace platform {

TrailRenderer::TrailRenderer() {
  SetCastShadows(false);
  SetReceiveShadows(false);
}

void TrailRenderer::Expire() {
  const double now = Time::time();
  while (!_points.empty() && now - _points.front().birth >= static_cast<double>(_time)) _points.pop_front();
}

void TrailRenderer::LateUpdate() {
  Expire();
  if (!_emitting) return;
  const glm::vec3 here = transform()->position();
  if (_points.empty() || glm::distance(_points.back().position, here) >= _minVertexDistance) {
    _points.push_back({here, Time::time()});
  }
}

Bounds TrailRenderer::bounds() const {
  Bounds b(transform()->position(), glm::vec3(0.f));
  for (const auto& p : _points) b.Encapsulate(p.position);
  b.Expand(std::max(_startWidth, _endWidth) * _widthMultiplier);
  return b;
}

void TrailRenderer::CollectDraws(const Camera& camera, std::vector<DrawItem>& out) {
  Expire();
  const double now = Time::time();
  const float life = std::max(_time, 1e-6f);
  _strip.clear();
  auto add = [&](const glm::vec3& position, double birth) {
    const float t = std::clamp(static_cast<float>((now - birth) / static_cast<double>(life)), 0.f, 1.f);
    _strip.push_back({position, (_startWidth + (_endWidth - _startWidth) * t) * _widthMultiplier,
                      _startColor + (_endColor - _startColor) * t});
  };
  // Newest first, from the object itself back to the oldest point.
  if (_emitting) add(transform()->position(), now);
  for (auto it = _points.rbegin(); it != _points.rend(); ++it) add(it->position, it->birth);
  _ribbon.Build(_strip, camera.transform()->position(), true);
  if (_ribbon.mesh()->indexCount() == 0) return;
  DrawItem item = BaseItem();
  item.mesh = _ribbon.mesh().get();
  item.model = glm::mat4(1.f);
  item.material = MaterialFor(0);
  item.twoSided = true;
  item.sortPoint = bounds().center;
  out.push_back(item);
}

void TrailRenderer::Describe(FieldSet<TrailRenderer>& fields) {
  DescribeRenderer(fields);
  fields.Field("time", &TrailRenderer::_time)
      .Field("startWidth", &TrailRenderer::_startWidth)
      .Field("endWidth", &TrailRenderer::_endWidth)
      .Field("widthMultiplier", &TrailRenderer::_widthMultiplier)
      .Field("startColor", &TrailRenderer::_startColor)
      .Field("endColor", &TrailRenderer::_endColor)
      .Field("minVertexDistance", &TrailRenderer::_minVertexDistance)
      .Field("emitting", &TrailRenderer::_emitting);
}

}  // namespace platform
