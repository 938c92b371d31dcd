/*
 * Turns a polyline into a camera-facing strip mesh and wraps it in a draw item. Derived renderers
 * fill _strip, using PointAt for width and colour, and then call DrawStrip. The vertex arrays are
 * members so that rebuilding reuses their memory.
 */
#include "platform/render/Ribbon.h"

#include <algorithm>

#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

namespace platform {

Ribbon::Ribbon() : _mesh(std::make_shared<Mesh>()) {
  _mesh->SetName("Ribbon");
  _mesh->MarkDynamic();
}

void Ribbon::Build(const std::vector<Point>& points, const glm::vec3& eye, bool stretch, float uScale) {
  _positions.clear();
  _colours.clear();
  _uvs.clear();
  _indices.clear();
  // A strip without length has nothing to show.
  float total = 0.f;
  for (std::size_t i = 1; i < points.size(); ++i)
    total += glm::distance(points[i - 1].position, points[i].position);
  if (points.size() < 2 || total <= 1e-6f) {
    _mesh->Clear();
    return;
  }
  float along = 0.f;
  glm::vec3 lastSide(0.f, 1.f, 0.f);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point& p = points[i];
    if (i > 0) along += glm::distance(points[i - 1].position, p.position);
    // Neighbours are clamped at the ends: of three points, the first looks from 0 to 1 and the
    // middle one from 0 to 2.
    const glm::vec3 prev = points[i == 0 ? 0 : i - 1].position;
    const glm::vec3 next = points[i + 1 < points.size() ? i + 1 : i].position;
    glm::vec3 tangent = next - prev;
    const glm::vec3 toEye = eye - p.position;
    // Perpendicular to both the strip and the line of sight, so the quad faces the eye.
    glm::vec3 side = glm::cross(tangent, toEye);
    const float len = glm::length(side);
    // Seen end-on (or at a repeated point) keep the previous side rather than collapse.
    side = len > 1e-8f ? side / len : lastSide;
    lastSide = side;
    const glm::vec3 half = side * (p.width * 0.5f);
    // Points at lengths 0, 1 and 4 get u = 0, 0.25, 1 when stretched, or 0, 1, 4 at a scale of 1.
    const float u = stretch ? along / total : along * uScale;
    _positions.push_back(p.position - half);
    _positions.push_back(p.position + half);
    _colours.push_back(p.colour);
    _colours.push_back(p.colour);
    _uvs.emplace_back(u, 0.f);
    _uvs.emplace_back(u, 1.f);
    if (i > 0) {
      // Two triangles join this pair of vertices to the previous one: i = 1 gives 0, 1, 3 and 3,
      // 2, 0.
      const auto b = static_cast<std::uint32_t>(2 * i);
      _indices.insert(_indices.end(), {b - 2, b - 1, b + 1, b + 1, b, b - 2});
    }
  }
  _mesh->Clear();
  _mesh->SetVertices(std::span<const glm::vec3>(_positions));
  _mesh->SetColors(std::span<const glm::vec4>(_colours));
  _mesh->SetUVs(std::span<const glm::vec2>(_uvs));
  _mesh->SetTriangles(std::span<const std::uint32_t>(_indices));
}

RibbonRenderer::RibbonRenderer() {
  SetCastShadows(false);
  SetReceiveShadows(false);
}

Ribbon::Point RibbonRenderer::PointAt(const glm::vec3& position, float t) const {
  // Widths 1 to 0 with a multiplier of 2 give 1 at t = 0.5.
  return {position, (_startWidth + (_endWidth - _startWidth) * t) * _widthMultiplier,
          _startColor + (_endColor - _startColor) * t};
}

float RibbonRenderer::widest() const {
  return std::max(_startWidth, _endWidth) * _widthMultiplier;
}

// The item points at the renderer's single mesh, so it must be drawn before another call rebuilds
// it.
void RibbonRenderer::DrawStrip(const Camera& camera, bool stretch, std::vector<DrawItem>& out) {
  _ribbon.Build(_strip, camera.transform()->position(), stretch);
  if (_ribbon.mesh()->indexCount() == 0) return;
  DrawItem item = BaseItem();
  item.mesh = _ribbon.mesh().get();
  // The points are already in world space; the object's matrix would move them twice.
  item.model = glm::mat4(1.f);
  item.material = MaterialFor(0);
  item.twoSided = true;
  item.sortPoint = bounds().center;
  out.push_back(item);
}

}  // namespace platform
