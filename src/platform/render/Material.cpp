/*
 * Builds materials in three ways: from a JSON object, as a copy of another material, and as one
 * built-in default. The JSON path runs on the field table that Describe fills, so a property
 * becomes loadable by being listed there.
 */
#include "platform/render/Material.h"

namespace platform {

// Copies field by field, so a new member must be added here too. The texture is shared with the
// source, not duplicated.
std::shared_ptr<Material> Material::Clone() const {
  auto copy = std::make_shared<Material>();
  copy->_color = _color;
  copy->_mainTexture = _mainTexture;
  copy->_mainTextureOffset = _mainTextureOffset;
  copy->_mainTextureScale = _mainTextureScale;
  copy->_renderMode = _renderMode;
  copy->_lit = _lit;
  copy->_doubleSided = _doubleSided;
  copy->_renderQueue = _renderQueue;
  copy->SetName(name() + " (Instance)");
  return copy;
}

void Material::Describe(FieldSet<Material>& fields) {
  fields.Field("color", &Material::_color)
      .Field("mainTexture", &Material::_mainTexture)
      .Field("mainTextureOffset", &Material::_mainTextureOffset)
      .Field("mainTextureScale", &Material::_mainTextureScale)
      .Field("renderMode", &Material::_renderMode)
      .Field("lit", &Material::_lit)
      .Field("doubleSided", &Material::_doubleSided)
      .Field("renderQueue", &Material::_renderQueue);
}

std::shared_ptr<Material> Material::FromJson(const Json& json, const std::string& file) {
  // The field table is built once, on the first call, and reused for each later material.
  static const FieldSet<Material> fields = [] {
    FieldSet<Material> f;
    Describe(f);
    return f;
  }();
  ContentReader reader(file, nullptr);
  if (!json.is_object()) reader.Fail("", "a material must be a JSON object");
  auto material = std::make_shared<Material>();
  // "$type" is not in the field table, so it is named to ReadAll separately.
  fields.ReadAll(*material, json, reader, "", {"$type"});
  return material;
}

const std::shared_ptr<Material>& Material::defaultMaterial() {
  // One instance serves every caller, so a change made through the returned pointer shows wherever
  // the default is used.
  static const std::shared_ptr<Material> material = [] {
    auto m = std::make_shared<Material>();
    m->SetName("Default");
    m->SetColor({0.8f, 0.8f, 0.8f, 1.f});  // light grey: white lit surfaces would burn out
    return m;
  }();
  return material;
}

}  // namespace platform
