/*
 * Reports world-space bounds and emits one draw item per sub-mesh, for rigid and for bone-deformed
 * meshes. Both collectors fill one item and push copies that differ only in sub-mesh and material.
 * Items hold raw pointers to the mesh and, when skinned, to the component's own matrix list, so
 * both must outlive the items' use. The skinned collector rebuilds that list before it fills the
 * item.
 */
#include "platform/render/MeshRenderer.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace platform {

void MeshFilter::Describe(FieldSet<MeshFilter>& fields) {
  fields.Field("mesh", &MeshFilter::_mesh);
}

Bounds MeshRenderer::bounds() const {
  const auto* filter = GetComponent<MeshFilter>();
  if (!filter || !filter->sharedMesh()) return Bounds(transform()->position(), glm::vec3(0.f));
  return filter->sharedMesh()->bounds().Transformed(transform()->localToWorldMatrix());
}

void MeshRenderer::CollectDraws(const Camera& /*camera*/, std::vector<DrawItem>& out) {
  const auto* filter = GetComponent<MeshFilter>();
  if (!filter || !filter->sharedMesh()) return;
  const Mesh& mesh = *filter->sharedMesh();
  DrawItem item = BaseItem();
  item.mesh = &mesh;
  // The w of 1 lets the model matrix's translation apply, so sorting uses the transformed centre
  // of the bounds, not the mesh's origin.
  item.sortPoint = glm::vec3(item.model * glm::vec4(mesh.bounds().center, 1.f));
  for (std::int32_t s = 0; s < mesh.subMeshCount(); ++s) {
    item.subMesh = s;
    item.material = MaterialFor(s);
    out.push_back(item);
  }
}

void MeshRenderer::Describe(FieldSet<MeshRenderer>& fields) {
  DescribeRenderer(fields);
}

const std::vector<glm::mat4>& SkinnedMeshRenderer::ComputeSkinMatrices() {
  _skin.clear();
  if (!_mesh) return _skin;
  const auto& bindposes = _mesh->bindposes();
  const glm::mat4& own = transform()->localToWorldMatrix();
  // With 3 bind poses and 5 bones, 3 products are computed and the resize below fills entries 3
  // and 4.
  const std::size_t count = std::min(bindposes.size(), _bones.size());
  for (std::size_t i = 0; i < count; ++i) {
    const Transform* bone = _bones[i].get();
    _skin.push_back(bone ? bone->localToWorldMatrix() * bindposes[i] : own);
  }
  // Weights may name bones past the list; those follow the renderer.
  _skin.resize(std::max(bindposes.size(), _bones.size()), own);
  return _skin;
}

Bounds SkinnedMeshRenderer::bounds() const {
  Bounds b(transform()->position(), glm::vec3(0.f));
  bool any = false;
  for (const auto& bone : _bones) {
    if (!bone) continue;
    if (!any) {
      // The first live bone replaces the starting box, so the renderer's own position does not
      // stretch the result.
      b = Bounds(bone->position(), glm::vec3(0.f));
      any = true;
    } else {
      b.Encapsulate(bone->position());
    }
  }
  // Flesh around the bones: a fraction of the mesh's own size.
  if (_mesh) b.Expand(glm::length(_mesh->bounds().size()) * 0.25f);
  return b;
}

void SkinnedMeshRenderer::CollectDraws(const Camera& /*camera*/, std::vector<DrawItem>& out) {
  if (!_mesh) return;
  ComputeSkinMatrices();
  // Over the limit no item is pushed at all; the flag keeps the error from repeating every frame.
  if (_skin.size() > kMaxBones) {
    if (!_warnedTooManyBones) {
      Log::Error("SkinnedMeshRenderer on \"" + gameObject()->name() + "\": " + std::to_string(_skin.size()) +
                 " bones, at most " + std::to_string(kMaxBones) + " are drawn");
      _warnedTooManyBones = true;
    }
    return;
  }
  DrawItem item = BaseItem();
  item.mesh = _mesh.get();
  // Points at the member, so the next ComputeSkinMatrices call rewrites what this item reads.
  item.skin = _skin.empty() ? nullptr : &_skin;
  item.shadowMesh = _shadowMesh.get();
  if (Transform* root = _rootBone.get()) item.sortPoint = root->position();
  for (std::int32_t s = 0; s < _mesh->subMeshCount(); ++s) {
    item.subMesh = s;
    item.material = MaterialFor(s);
    out.push_back(item);
  }
}

void SkinnedMeshRenderer::Describe(FieldSet<SkinnedMeshRenderer>& fields) {
  DescribeRenderer(fields);
  fields.Field("mesh", &SkinnedMeshRenderer::_mesh)
      .Field("shadowMesh", &SkinnedMeshRenderer::_shadowMesh)
      .Field("bones", &SkinnedMeshRenderer::_bones)
      .Field("rootBone", &SkinnedMeshRenderer::_rootBone);
}

}  // namespace platform
