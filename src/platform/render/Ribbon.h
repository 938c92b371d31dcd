#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"

namespace platform {

// A strip of quads along a polyline that turns its face to the viewer: what trails and lines draw.
// Points, widths and colours are parallel; u runs along the strip (by `uScale` per unit of length, or
// 0..1 over the whole length when `stretch`), v across it.
class Ribbon {
 public:
  struct Point {
    glm::vec3 position{0.f};
    float width = 1.f;
    glm::vec4 colour{1.f};
  };

  Ribbon();
  // Rebuilds the mesh from world-space points as seen from `eye`; fewer than two points empty it.
  void Build(const std::vector<Point>& points, const glm::vec3& eye, bool stretch, float uScale = 1.f);
  const std::shared_ptr<Mesh>& mesh() const { return _mesh; }

 private:
  std::shared_ptr<Mesh> _mesh;
  std::vector<glm::vec3> _positions;
  std::vector<glm::vec4> _colours;
  std::vector<glm::vec2> _uvs;
  std::vector<std::uint32_t> _indices;
};

// What trails and lines share: width and colour from start to end, and drawing their strip.
class RibbonRenderer : public Renderer {
 public:
  float startWidth() const { return _startWidth; }
  void SetStartWidth(float w) { _startWidth = w; }
  float endWidth() const { return _endWidth; }
  void SetEndWidth(float w) { _endWidth = w; }
  float widthMultiplier() const { return _widthMultiplier; }
  void SetWidthMultiplier(float m) { _widthMultiplier = m; }
  const glm::vec4& startColor() const { return _startColor; }
  void SetStartColor(const glm::vec4& c) { _startColor = c; }
  const glm::vec4& endColor() const { return _endColor; }
  void SetEndColor(const glm::vec4& c) { _endColor = c; }

 protected:
  RibbonRenderer();
  // Width and colour at t in [0, 1] from start to end.
  Ribbon::Point PointAt(const glm::vec3& position, float t) const;
  float widest() const;
  // Builds the strip from `strip` for `camera` and hands its draw over.
  void DrawStrip(const Camera& camera, bool stretch, std::vector<DrawItem>& out);

  // Content fields "startWidth", "endWidth", "widthMultiplier", "startColor", "endColor" and the
  // renderer's.
  template <class T>
  static void DescribeRibbon(FieldSet<T>& fields) {
    DescribeRenderer(fields);
    auto field = [](auto member) {
      return [member](T& r, const Json& j, ContentReader& reader, const std::string& path) {
        content::Read(j, static_cast<RibbonRenderer&>(r).*member, reader, path);
      };
    };
    fields.Custom("startWidth", field(&RibbonRenderer::_startWidth))
        .Custom("endWidth", field(&RibbonRenderer::_endWidth))
        .Custom("widthMultiplier", field(&RibbonRenderer::_widthMultiplier))
        .Custom("startColor", field(&RibbonRenderer::_startColor))
        .Custom("endColor", field(&RibbonRenderer::_endColor));
  }

  std::vector<Ribbon::Point> _strip;

 private:
  float _startWidth = 1.f;
  float _endWidth = 1.f;
  float _widthMultiplier = 1.f;
  glm::vec4 _startColor{1.f};
  glm::vec4 _endColor{1.f};
  Ribbon _ribbon;
};

}  // namespace platform
