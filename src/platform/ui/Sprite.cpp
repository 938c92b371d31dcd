#include "platform/ui/Sprite.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "platform/resources/Resources.h"

namespace platform {

Sprite::Sprite(std::shared_ptr<Texture> texture, const Rect& rect, glm::vec2 pivot, const glm::vec4& border,
               float pixelsPerUnit)
    : _texture(std::move(texture)),
      _rect(rect),
      _pivot(pivot),
      _border(border),
      _pixelsPerUnit(pixelsPerUnit > 0.f ? pixelsPerUnit : 100.f) {
  if (!_texture) _texture = Texture::white();
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture, const glm::vec4& border) {
  const Rect rect(0.f, 0.f, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
  return std::make_shared<Sprite>(std::move(texture), rect, glm::vec2(0.5f), border);
}

Rect Sprite::uv() const {
  const float w = static_cast<float>(_texture->width());
  const float h = static_cast<float>(_texture->height());
  return Rect(_rect.x / w, _rect.y / h, _rect.width / w, _rect.height / h);
}

namespace {

// Shapes are drawn from signed distances in pixels (negative inside), with one pixel of anti-aliasing.
using Shape = std::function<float(glm::vec2 p)>;  // p: pixel centre, origin at the picture's centre, y up

float Coverage(float distance) {
  return std::clamp(0.5f - distance, 0.f, 1.f);
}

// White pixels whose alpha is the union of the layers, each layer a shape with its own opacity.
// Transparent pixels are white too, so that filtering at the edges fades the tint instead of darkening it.
std::shared_ptr<Texture> Draw(int size, std::initializer_list<std::pair<Shape, float>> layers) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4u, 255);
  const float half = static_cast<float>(size) * 0.5f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const glm::vec2 p(static_cast<float>(x) + 0.5f - half, static_cast<float>(y) + 0.5f - half);
      float alpha = 0.f;
      for (const auto& [shape, opacity] : layers) alpha = std::max(alpha, Coverage(shape(p)) * opacity);
      rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4u +
           3] = static_cast<std::uint8_t>(std::lround(alpha * 255.f));
    }
  }
  auto texture = std::make_shared<Texture>(size, size, std::move(rgba));
  texture->SetWrapMode(TextureWrapMode::Clamp);
  return texture;
}

Shape Disk(float radius) {
  return [radius](glm::vec2 p) { return glm::length(p) - radius; };
}
Shape Ring(float radius, float width) {
  return [radius, width](glm::vec2 p) { return std::abs(glm::length(p) - radius) - width * 0.5f; };
}
Shape RoundedRect(glm::vec2 halfSize, float radius) {
  return [halfSize, radius](glm::vec2 p) {
    const glm::vec2 q = glm::abs(p) - halfSize + glm::vec2(radius);
    return glm::length(glm::max(q, glm::vec2(0.f))) + std::min(std::max(q.x, q.y), 0.f) - radius;
  };
}
// A convex polygon, corners counter-clockwise: the largest distance to the edge lines (exact enough at the
// edges, where the anti-aliasing happens).
Shape Polygon(std::vector<glm::vec2> corners) {
  return [corners = std::move(corners)](glm::vec2 p) {
    float d = -1e9f;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const glm::vec2 a = corners[i];
      const glm::vec2 b = corners[(i + 1) % corners.size()];
      const glm::vec2 e = glm::normalize(b - a);
      const glm::vec2 outward(e.y, -e.x);
      d = std::max(d, glm::dot(p - a, outward));
    }
    return d;
  };
}
// A line from a to b, `width` thick, with round ends.
Shape Capsule(glm::vec2 a, glm::vec2 b, float width) {
  return [=](glm::vec2 p) {
    const glm::vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.f, 1.f);
    return glm::length(p - (a + ab * t)) - width * 0.5f;
  };
}
// A thick open arc from angle `from` to `to` (radians, counter-clockwise), with round ends.
Shape Arc(float radius, float width, float from, float to) {
  return [=](glm::vec2 p) {
    float a = std::atan2(p.y, p.x);
    while (a < from) a += 2.f * std::numbers::pi_v<float>;
    if (a <= to) return std::abs(glm::length(p) - radius) - width * 0.5f;
    const glm::vec2 e0 = radius * glm::vec2(std::cos(from), std::sin(from));
    const glm::vec2 e1 = radius * glm::vec2(std::cos(to), std::sin(to));
    return std::min(glm::length(p - e0), glm::length(p - e1)) - width * 0.5f;
  };
}

std::shared_ptr<Sprite> MakeRetryIcon() {
  constexpr float kPi = std::numbers::pi_v<float>;
  const float r = 40.f;
  const float w = 14.f;
  const float end = 2.f * kPi * 0.8f + kPi * 0.5f;  // the arc stops short of closing, at the upper right
  const glm::vec2 tip = r * glm::vec2(std::cos(end), std::sin(end));
  const glm::vec2 tangent(-std::sin(end), std::cos(end));
  const glm::vec2 normal(std::cos(end), std::sin(end));
  const float head = 22.f;
  std::vector<glm::vec2> triangle = {tip + normal * head, tip + tangent * head * 1.3f, tip - normal * head};
  // Keep the corners counter-clockwise for the polygon test.
  const glm::vec2 ab = triangle[1] - triangle[0];
  const glm::vec2 ac = triangle[2] - triangle[0];
  if (ab.x * ac.y - ab.y * ac.x < 0.f) std::swap(triangle[1], triangle[2]);
  return Sprite::FromTexture(Draw(128, {{Arc(r, w, kPi * 0.5f, end), 1.f}, {Polygon(triangle), 1.f}}));
}

}  // namespace

void RegisterProceduralSprites() {
  auto provide = [](const char* path, std::function<std::shared_ptr<Sprite>()> make) {
    Resources::RegisterProvider(path, [make = std::move(make)]() -> AssetPtr { return make(); });
  };
  // The handles: a ring with a faint fill while free, a brighter, larger disk with a rim while held. Both are
  // white so that the handle's colour tints them.
  provide("Sprites/player_ik_ui_normal", [] {
    return Sprite::FromTexture(Draw(144, {{Ring(62.f, 10.f), 1.f}, {Disk(62.f), 0.28f}}));
  });
  provide("Sprites/player_ik_ui_active", [] {
    return Sprite::FromTexture(Draw(176, {{Ring(78.f, 12.f), 1.f}, {Disk(78.f), 0.55f}, {Disk(18.f), 1.f}}));
  });
  provide("Sprites/ui_white", [] {
    auto white = std::make_shared<Texture>(32, 32, glm::u8vec4(255));
    white->SetWrapMode(TextureWrapMode::Clamp);
    return Sprite::FromTexture(white);
  });
  provide("Sprites/ui_arrow_segment", [] {
    // A chevron pointing along +x.
    return Sprite::FromTexture(Draw(64, {{Capsule({-12.f, 20.f}, {12.f, 0.f}, 12.f), 1.f},
                                         {Capsule({12.f, 0.f}, {-12.f, -20.f}, 12.f), 1.f}}));
  });
  provide("Sprites/ui_rounded_rect", [] {
    return Sprite::FromTexture(Draw(96, {{RoundedRect(glm::vec2(47.f), 30.f), 1.f}}), glm::vec4(36.f));
  });
  provide("Sprites/ui_icon_retry", [] { return MakeRetryIcon(); });
  provide("Sprites/ui_icon_next", [] {
    return Sprite::FromTexture(Draw(96, {{Polygon({{-26.f, -34.f}, {34.f, 0.f}, {-26.f, 34.f}}), 1.f}}));
  });
}

}  // namespace platform
