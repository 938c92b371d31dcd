#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/render/Texture.h"
#include "platform/resources/Asset.h"
#include "platform/resources/ContentReader.h"

namespace platform {

enum class RenderMode : std::uint8_t {
  Opaque,       // depth tested and written, drawn first
  Transparent,  // alpha blended over what is behind, back to front, no depth writes
  Additive,     // added onto what is behind (sparks, glows), no depth writes
};

// How a surface looks: colour times main texture (with offset and scale of its coordinates) times the
// vertex colours, lit by the scene's light or not. Loaded from JSON:
//
//   { "$type": "Material", "color": [1, 0.8, 0.3, 1], "mainTexture": "Textures/spark",
//     "mainTextureOffset": [0, 0], "mainTextureScale": [1, 1], "renderMode": "Additive", "lit": false,
//     "doubleSided": true }
//
// A material's name is its file's name, as with every asset. Materials loaded by path are shared; change a
// copy (Clone, or Renderer::material()) for one object only.
class Material final : public Asset {
 public:
  Material() = default;

  const glm::vec4& color() const { return _color; }
  void SetColor(const glm::vec4& colour) { _color = colour; }
  const std::shared_ptr<Texture>& mainTexture() const { return _mainTexture; }
  void SetMainTexture(std::shared_ptr<Texture> texture) { _mainTexture = std::move(texture); }
  const glm::vec2& mainTextureOffset() const { return _mainTextureOffset; }
  void SetMainTextureOffset(const glm::vec2& offset) { _mainTextureOffset = offset; }
  const glm::vec2& mainTextureScale() const { return _mainTextureScale; }
  void SetMainTextureScale(const glm::vec2& scale) { _mainTextureScale = scale; }
  RenderMode renderMode() const { return _renderMode; }
  void SetRenderMode(RenderMode mode) { _renderMode = mode; }
  bool lit() const { return _lit; }
  void SetLit(bool lit) { _lit = lit; }
  bool doubleSided() const { return _doubleSided; }
  void SetDoubleSided(bool on) { _doubleSided = on; }
  // Among blended materials, a higher queue draws later (on top); opaque ones ignore it.
  std::int32_t renderQueue() const { return _renderQueue; }
  void SetRenderQueue(std::int32_t queue) { _renderQueue = queue; }

  std::shared_ptr<Material> Clone() const;

  // Reads the JSON form; throws ContentError naming the file and field at fault.
  static std::shared_ptr<Material> FromJson(const Json& json, const std::string& file);
  // What a renderer without a material draws with: lit, opaque, light grey.
  static const std::shared_ptr<Material>& defaultMaterial();

  static void Describe(FieldSet<Material>& fields);

 private:
  glm::vec4 _color{1.f};
  std::shared_ptr<Texture> _mainTexture;
  glm::vec2 _mainTextureOffset{0.f};
  glm::vec2 _mainTextureScale{1.f};
  RenderMode _renderMode = RenderMode::Opaque;
  bool _lit = true;
  bool _doubleSided = false;
  std::int32_t _renderQueue = 0;
};

}  // namespace platform
