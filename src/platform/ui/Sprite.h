#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "platform/core/Rect.h"
#include "platform/render/Texture.h"
#include "platform/resources/Asset.h"

namespace platform {

// A picture for UI images: a rectangle of a texture, with a pivot and a nine-slice border.
class Sprite final : public Asset {
 public:
  // rect: in pixels of the texture (origin bottom left); border: left, bottom, right, top in pixels (zero:
  // no slicing). A missing texture is the white one.
  Sprite(std::shared_ptr<Texture> texture, const Rect& rect, glm::vec2 pivot = glm::vec2(0.5f),
         const glm::vec4& border = glm::vec4(0.f), float pixelsPerUnit = 100.f);
  // The whole texture.
  static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture,
                                             const glm::vec4& border = glm::vec4(0.f));

  const std::shared_ptr<Texture>& texture() const { return _texture; }
  const Rect& rect() const { return _rect; }
  glm::vec2 size() const { return _rect.size(); }
  glm::vec2 pivot() const { return _pivot; }
  const glm::vec4& border() const { return _border; }
  float pixelsPerUnit() const { return _pixelsPerUnit; }
  // The rect in texture coordinates (0..1, origin bottom left).
  Rect uv() const;

 private:
  std::shared_ptr<Texture> _texture;
  Rect _rect;
  glm::vec2 _pivot;
  glm::vec4 _border;
  float _pixelsPerUnit;
};

// Registers the sprites that the game's UI draws with code, under their resource paths:
// "Sprites/player_ik_ui_normal" and "Sprites/player_ik_ui_active" (the limb handles), "Sprites/ui_white"
// (a white square), "Sprites/ui_arrow_segment" (one segment of the direction arrow, pointing along +x),
// "Sprites/ui_rounded_rect" (a nine-sliced button background), "Sprites/ui_icon_retry" and
// "Sprites/ui_icon_next".
void RegisterProceduralSprites();

}  // namespace platform
