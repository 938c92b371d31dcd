/*
 * Turns the rectangle, the sprite and the draw colour into quads for the overlay batch. Populate
 * works in the rectangle's local space and carries each corner to the world through the object's
 * matrix, so rotation and scale apply to whole quads. The aspect fit comes first, and a sliced
 * border is then laid out inside the fitted rectangle.
 */
#include "platform/ui/Image.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/render/Overlay.h"
#include "platform/ui/RectTransform.h"

namespace platform {

namespace {
// Canvas units per sprite pixel for a sprite at 100 pixels per unit.
constexpr float kReferencePixelsPerUnit = 100.f;
}  // namespace

void Image::Describe(FieldSet<Image>& fields) {
  DescribeGraphic(fields);
  fields.Field("sprite", &Image::_sprite)
      .Field("imageType", &Image::_type)
      .Field("preserveAspect", &Image::_preserveAspect);
}

void Image::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!_sprite || !rt) return;
  // At 50 pixels per unit the factor is 100 / 50 = 2, so a 64 x 32 sprite gets a 128 x 64
  // rectangle.
  rt->SetSize(_sprite->size() * (kReferencePixelsPerUnit / _sprite->pixelsPerUnit()));
}

void Image::Populate(OverlayBatch& batch) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Rect r = rt->rect();
  if (r.width <= 0.f || r.height <= 0.f) return;
  const glm::vec4 color = drawColor();
  const glm::mat4& m = transform()->localToWorldMatrix();
  auto world = [&m](float x, float y) { return glm::vec2(m * glm::vec4(x, y, 0.f, 1.f)); };
  const Texture* texture = _sprite ? _sprite->texture().get() : nullptr;
  const Rect uv = _sprite ? _sprite->uv() : Rect(0.f, 0.f, 1.f, 1.f);

  if (_preserveAspect && _sprite && _sprite->size().x > 0.f && _sprite->size().y > 0.f) {
    const float aspect = _sprite->size().x / _sprite->size().y;
    glm::vec2 fit = r.size();
    // The side that is too long is cut. A square sprite (aspect 1) in a 200 x 100 rectangle has 2
    // > 1, so the width becomes 100, centred with 50 free on either side.
    if (fit.x / fit.y > aspect) {
      fit.x = fit.y * aspect;
    } else {
      fit.y = fit.x / aspect;
    }
    const glm::vec2 c = r.center();
    r = Rect(c.x - fit.x * 0.5f, c.y - fit.y * 0.5f, fit.x, fit.y);
  }

  auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    // A border side of 0 makes two neighbouring slice edges equal; those empty slices are dropped
    // here.
    if (x1 <= x0 || y1 <= y0) return;
    batch.DrawQuad(texture, {world(x0, y0), world(x0, y1), world(x1, y1), world(x1, y0)},
                   {glm::vec2(u0, v0), glm::vec2(u0, v1), glm::vec2(u1, v1), glm::vec2(u1, v0)}, color);
  };

  const glm::vec4 border = _sprite ? _sprite->border() : glm::vec4(0.f);
  // Without a sprite the border is zero, so this return also guards the sprite dereferences below.
  if (_type != Type::Sliced || border == glm::vec4(0.f)) {
    quad(r.xMin(), r.yMin(), r.xMax(), r.yMax(), uv.xMin(), uv.yMin(), uv.xMax(), uv.yMax());
    return;
  }
  // Nine slices; a rectangle smaller than the borders shrinks them in proportion.
  const float unitsPerPixel = kReferencePixelsPerUnit / _sprite->pixelsPerUnit();
  glm::vec4 b = border * unitsPerPixel;  // left, bottom, right, top
  // Borders of 30 and 10 in a width of 20 give 20 / 40 = 0.5, so they become 15 and 5 and meet
  // without overlapping.
  const float sx = b.x + b.z > r.width ? r.width / (b.x + b.z) : 1.f;
  const float sy = b.y + b.w > r.height ? r.height / (b.y + b.w) : 1.f;
  b *= glm::vec4(sx, sy, sx, sy);
  const float tw = static_cast<float>(_sprite->texture()->width());
  const float th = static_cast<float>(_sprite->texture()->height());
  const float xs[4] = {r.xMin(), r.xMin() + b.x, r.xMax() - b.z, r.xMax()};
  const float ys[4] = {r.yMin(), r.yMin() + b.y, r.yMax() - b.w, r.yMax()};
  // Texture coordinates use the unscaled border in pixels, so a shrunken corner still shows its
  // whole part of the sprite.
  const float us[4] = {uv.xMin(), uv.xMin() + border.x / tw, uv.xMax() - border.z / tw, uv.xMax()};
  const float vs[4] = {uv.yMin(), uv.yMin() + border.y / th, uv.yMax() - border.w / th, uv.yMax()};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) quad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1]);
  }
}

}  // namespace platform
