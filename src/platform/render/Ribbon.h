#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Mesh.h"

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

}  // namespace platform
