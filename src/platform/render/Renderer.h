#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Bounds.h"
#include "platform/core/Component.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/resources/ContentReader.h"

namespace platform {

class Camera;

// One draw the render system makes: a sub-mesh with a material at a placement. With `skin`, the mesh is
// skinned on the device by those matrices (bone to world times bind pose) and `model` is not used.
struct DrawItem {
  const Mesh* mesh = nullptr;
  std::int32_t subMesh = 0;
  const Material* material = nullptr;
  glm::mat4 model{1.f};
  const std::vector<glm::mat4>* skin = nullptr;
  // Drawn whole in the shadow pass in place of `mesh` (by the item of sub-mesh 0) when set: a coarser
  // shape with the same bones costs the light's pass less.
  const Mesh* shadowMesh = nullptr;
  bool castShadows = true;
  bool receiveShadows = true;
  bool twoSided = false;  // ribbons and billboards: both faces, whatever the material says
  std::int32_t sortingOrder = 0;
  glm::vec3 sortPoint{0.f};  // where blended draws are sorted by distance
};

// Opaque draws are grouped by material, then mesh, to save state changes. Groups follow the order the assets
// were made, not their addresses: where two parts meet at equal depth the later draw wins the pixel, and
// that must not change from run to run. Items of one group keep the order they were handed in (both point
// into the same list).
inline bool OpaqueDrawsBefore(const DrawItem* a, const DrawItem* b) {
  if (a->material != b->material) return a->material->serial() < b->material->serial();
  if (a->mesh != b->mesh) return a->mesh->serial() < b->mesh->serial();
  return a < b;
}

// What every visible component has: materials, shadow switches and the draws it hands the render system
// each frame. Renderers that are enabled on active objects take part; the rest are skipped.
class Renderer : public Component {
 public:
  ~Renderer() override;

  // One material per sub-mesh; a mesh with more sub-meshes than materials uses the last for the rest.
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return _materials; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
  // The first material (null when there is none).
  const std::shared_ptr<Material>& sharedMaterial() const;
  // Replaces the first material (or sets the only one).
  void SetSharedMaterial(std::shared_ptr<Material> material);
  // This renderer's own copy of its first material, made at the first call: changing it changes only this
  // renderer. Null when there is no material.
  const std::shared_ptr<Material>& material();
  void SetMaterial(std::shared_ptr<Material> material) { SetSharedMaterial(std::move(material)); }

  bool castShadows() const { return _castShadows; }
  void SetCastShadows(bool on) { _castShadows = on; }
  bool receiveShadows() const { return _receiveShadows; }
  void SetReceiveShadows(bool on) { _receiveShadows = on; }
  // Blended draws of a higher order go on top, before distance decides.
  std::int32_t sortingOrder() const { return _sortingOrder; }
  void SetSortingOrder(std::int32_t order) { _sortingOrder = order; }

  // World-space box around what is drawn.
  virtual Bounds bounds() const = 0;
  // Appends this frame's draws as seen by `camera`.
  virtual void CollectDraws(const Camera& camera, std::vector<DrawItem>& out) = 0;

  // Every renderer that is enabled on an active object, in the order they were enabled.
  static const std::vector<Renderer*>& enabledRenderers();

  void OnEnable() final;
  void OnDisable() final;

 protected:
  virtual void OnRendererEnable() {}
  virtual void OnRendererDisable() {}
  // The material for sub-mesh `index`, never null.
  const Material* MaterialFor(std::int32_t index) const;
  DrawItem BaseItem() const;

  // Content fields shared by every renderer: "materials" (resource paths), "material" (one path),
  // "castShadows", "receiveShadows", "sortingOrder".
  template <class T>
  static void DescribeRenderer(FieldSet<T>& fields) {
    fields
        .Custom("materials",
                [](T& r, const Json& j, ContentReader& reader, const std::string& path) {
                  content::Read(j, static_cast<Renderer&>(r)._materials, reader, path);
                })
        .Custom("material",
                [](T& r, const Json& j, ContentReader& reader, const std::string& path) {
                  std::shared_ptr<Material> m;
                  content::Read(j, m, reader, path);
                  static_cast<Renderer&>(r).SetSharedMaterial(std::move(m));
                })
        .Custom("castShadows",
                [](T& r, const Json& j, ContentReader& reader, const std::string& path) {
                  content::Read(j, static_cast<Renderer&>(r)._castShadows, reader, path);
                })
        .Custom("receiveShadows",
                [](T& r, const Json& j, ContentReader& reader, const std::string& path) {
                  content::Read(j, static_cast<Renderer&>(r)._receiveShadows, reader, path);
                })
        .Custom("sortingOrder", [](T& r, const Json& j, ContentReader& reader, const std::string& path) {
          content::Read(j, static_cast<Renderer&>(r)._sortingOrder, reader, path);
        });
  }

 private:
  std::vector<std::shared_ptr<Material>> _materials;
  bool _ownsFirstMaterial = false;  // material() made the first one a private copy
  bool _castShadows = true;
  bool _receiveShadows = true;
  std::int32_t _sortingOrder = 0;
};

}  // namespace platform
