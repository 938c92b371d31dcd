/*
 * Manages a renderer's materials and its place in the shared list of enabled renderers. Derived
 * classes start their draws from BaseItem and pick materials with MaterialFor.
 */
#include "platform/render/Renderer.h"

#include <algorithm>

#include "platform/core/EnabledComponents.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace platform {

namespace {
using Enabled = EnabledComponents<Renderer>;
// The accessors return references, so "none" needs an object that outlives the call.
const std::shared_ptr<Material> kNoMaterial;
}  // namespace

Renderer::~Renderer() {
  // Leaves no dangling pointer in the list; after OnDisable this is a second removal, which Remove
  // has to tolerate.
  Enabled::Remove(this);
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
  _materials = std::move(materials);
  _ownsFirstMaterial = false;
}

const std::shared_ptr<Material>& Renderer::sharedMaterial() const {
  return _materials.empty() ? kNoMaterial : _materials.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (_materials.empty()) {
    _materials.push_back(std::move(material));
  } else {
    _materials.front() = std::move(material);
  }
  _ownsFirstMaterial = false;
}

const std::shared_ptr<Material>& Renderer::material() {
  if (_materials.empty() || !_materials.front()) return kNoMaterial;
  if (!_ownsFirstMaterial) {
    // The copy takes the first slot, so sharedMaterial() returns it too from now on.
    _materials.front() = _materials.front()->Clone();
    _ownsFirstMaterial = true;
  }
  return _materials.front();
}

const std::vector<Renderer*>& Renderer::enabledRenderers() {
  return Enabled::items();
}

void Renderer::OnEnable() {
  // Listed before the hook runs, so the hook already sees itself in the list.
  Enabled::Add(this);
  OnRendererEnable();
}

void Renderer::OnDisable() {
  Enabled::Remove(this);
  OnRendererDisable();
}

const Material* Renderer::MaterialFor(std::int32_t index) const {
  if (_materials.empty()) return Material::defaultMaterial().get();
  // With three materials, index 5 uses the last and -1 the first.
  const auto i = std::min(static_cast<std::size_t>(std::max(index, 0)), _materials.size() - 1);
  const Material* m = _materials[i].get();
  return m ? m : Material::defaultMaterial().get();
}

// Mesh and material stay null for the caller to fill in.
DrawItem Renderer::BaseItem() const {
  DrawItem item;
  item.castShadows = _castShadows;
  item.receiveShadows = _receiveShadows;
  item.sortingOrder = _sortingOrder;
  item.model = transform()->localToWorldMatrix();
  item.sortPoint = transform()->position();
  return item;
}

}  // namespace platform
