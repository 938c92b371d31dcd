/*
 * Records where the object has been and turns that path into a ribbon. LateUpdate appends points
 * to _points, Expire removes them from the front, and CollectDraws rebuilds the strip from what is
 * left.
 */
#include "platform/render/TrailRenderer.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace platform {

// Points are appended in time order, so the loop can stop at the first live one.
void TrailRenderer::Expire() {
  const double now = Time::time();
  while (!_points.empty() && now - _points.front().birth >= static_cast<double>(_time)) _points.pop_front();
}

void TrailRenderer::LateUpdate() {
  Expire();
  if (!_emitting) return;
  const glm::vec3 here = transform()->position();
  // Distance is measured from the last stored point, so slow movement adds up: at 0.04 a frame and
  // a minimum of 0.1, the third frame drops a point.
  if (_points.empty() || glm::distance(_points.back().position, here) >= _minVertexDistance) {
    _points.push_back({here, Time::time()});
  }
}

Bounds TrailRenderer::bounds() const {
  Bounds b(transform()->position(), glm::vec3(0.f));
  for (const auto& p : _points) b.Encapsulate(p.position);
  b.Expand(widest());
  return b;
}

void TrailRenderer::CollectDraws(const Camera& camera, std::vector<DrawItem>& out) {
  Expire();
  const double now = Time::time();
  // The floor avoids dividing by zero when _time is 0. With a life of 5 s, a point 2 s old has age
  // 0.4.
  const double life = std::max(static_cast<double>(_time), 1e-6);
  auto age = [&](double birth) { return std::clamp(static_cast<float>((now - birth) / life), 0.f, 1.f); };
  _strip.clear();
  // Newest first, from the object itself back to the oldest point.
  if (emitting()) _strip.push_back(PointAt(transform()->position(), 0.f));
  for (auto it = _points.rbegin(); it != _points.rend(); ++it)
    _strip.push_back(PointAt(it->position, age(it->birth)));
  DrawStrip(camera, true, out);
}

void TrailRenderer::Describe(FieldSet<TrailRenderer>& fields) {
  DescribeRibbon(fields);
  fields.Field("time", &TrailRenderer::_time)
      .Field("minVertexDistance", &TrailRenderer::_minVertexDistance)
      .Field("emitting", &TrailRenderer::_emitting);
}

}  // namespace platform
