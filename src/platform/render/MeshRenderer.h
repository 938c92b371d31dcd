#pragma once

#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"

namespace platform {

// The mesh of an object, drawn by the MeshRenderer beside it. Content: "mesh" (a resource path, e.g.
// "Meshes/Cube").
class MeshFilter final : public Component {
 public:
  const std::shared_ptr<Mesh>& sharedMesh() const { return _mesh; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) { _mesh = std::move(mesh); }
  // The same mesh: changing it changes every filter that shares it.
  const std::shared_ptr<Mesh>& mesh() const { return _mesh; }

  static void Describe(FieldSet<MeshFilter>& fields);

 private:
  std::shared_ptr<Mesh> _mesh;
};

// Draws the MeshFilter's mesh of its object, sub-mesh i with material i.
class MeshRenderer final : public Renderer {
 public:
  Bounds bounds() const override;
  void CollectDraws(const Camera& camera, std::vector<DrawItem>& out) override;
  static void Describe(FieldSet<MeshRenderer>& fields);
};

// Draws a mesh deformed by bones on the device: every vertex moves with up to four bones by its weights.
// Bone i of the mesh's weights is `bones()[i]`, with bind pose i of the mesh. A missing or destroyed bone
// holds its vertices at the renderer's own placement. A shadow mesh (same bones and bind poses, fewer
// triangles) is drawn in the mesh's place into the shadow map. Content: "mesh", "shadowMesh", "bones" (object
// paths), "rootBone".
class SkinnedMeshRenderer final : public Renderer {
 public:
  // The most bones one mesh may use.
  static constexpr std::size_t kMaxBones = 128;

  const std::shared_ptr<Mesh>& sharedMesh() const { return _mesh; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) { _mesh = std::move(mesh); }
  const std::shared_ptr<Mesh>& shadowMesh() const { return _shadowMesh; }
  void SetShadowMesh(std::shared_ptr<Mesh> mesh) { _shadowMesh = std::move(mesh); }
  const std::vector<Ref<Transform>>& bones() const { return _bones; }
  void SetBones(std::vector<Ref<Transform>> bones) { _bones = std::move(bones); }
  Transform* rootBone() const { return _rootBone.get(); }
  void SetRootBone(Transform* bone) { _rootBone = bone; }

  Bounds bounds() const override;
  void CollectDraws(const Camera& camera, std::vector<DrawItem>& out) override;
  // Bone-to-world times bind pose for every bone, as the device uses them (also read by tests).
  const std::vector<glm::mat4>& ComputeSkinMatrices();

  static void Describe(FieldSet<SkinnedMeshRenderer>& fields);

 private:
  std::shared_ptr<Mesh> _mesh;
  std::shared_ptr<Mesh> _shadowMesh;
  std::vector<Ref<Transform>> _bones;
  Ref<Transform> _rootBone;
  std::vector<glm::mat4> _skin;
  bool _warnedTooManyBones = false;
};

}  // namespace platform
