#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Rect.h"

namespace platform {

class Texture;

// One corner of a 2D quad: position in screen pixels (origin bottom left), texture coordinate, colour.
struct OverlayVertex {
  glm::vec2 position{0.f};
  glm::vec2 uv{0.f};
  glm::vec4 colour{1.f};
};

// The 2D batch drawn over the 3D scene, in pixels of the Screen resolution with the origin at the bottom
// left. Quads are drawn in the order given (later ones on top), textured (nullptr: plain colour) and
// tinted by `colour` (straight alpha, RGBA 0..1) with ordinary alpha blending. The batch is only a list: it
// can be filled and inspected where no graphics context exists.
class OverlayBatch {
 public:
  struct Draw {
    const Texture* texture = nullptr;  // nullptr: white
    Rect clip;                         // in pixels; the whole target when nothing is pushed
    bool clipped = false;
    std::uint32_t firstQuad = 0;
    std::uint32_t quadCount = 0;
  };

  void Begin(std::int32_t width, std::int32_t height);
  std::int32_t width() const { return _width; }
  std::int32_t height() const { return _height; }

  // An axis-aligned quad; `uvRect` is the part of the texture to show (0..1, origin bottom left).
  void DrawQuad(const Texture* texture, const Rect& pixelRect, const Rect& uvRect = Rect(0.f, 0.f, 1.f, 1.f),
                const glm::vec4& colour = glm::vec4(1.f));
  // Any quad (rotated, skewed): corners in order around it, each with its texture coordinate.
  void DrawQuad(const Texture* texture, const std::array<glm::vec2, 4>& corners,
                const std::array<glm::vec2, 4>& uvs, const glm::vec4& colour = glm::vec4(1.f));
  // Until the matching pop, only pixels inside `rect` (also inside the enclosing clip) are drawn.
  void PushClipRect(const Rect& rect);
  void PopClipRect();

  const std::vector<OverlayVertex>& vertices() const { return _vertices; }  // four per quad
  const std::vector<Draw>& draws() const { return _draws; }                 // runs of quads sharing state
  std::size_t quadCount() const { return _vertices.size() / 4; }

 private:
  void StartDraw(const Texture* texture);

  std::int32_t _width = 0;
  std::int32_t _height = 0;
  std::vector<OverlayVertex> _vertices;
  std::vector<Draw> _draws;
  std::vector<Rect> _clips;
};

// The passes that draw the 2D layer (the UI canvas, debug views). The renderer runs them after the 3D scene
// of every rendered frame, by ascending `order`, equal orders in the order they were added.
class Overlay {
 public:
  using Pass = std::function<void(OverlayBatch&)>;
  // Returns an id for RemovePass.
  static int AddPass(Pass pass, int order = 0);
  static void RemovePass(int id);
  static std::size_t passCount();
  // Renderer side: begins the batch at the target size and lets every pass fill it.
  static void Collect(OverlayBatch& batch, std::int32_t width, std::int32_t height);
};

}  // namespace platform
