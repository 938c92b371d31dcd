#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Bounds.h"
#include "platform/resources/Asset.h"

namespace platform {

namespace detail {
// Whatever the renderer keeps on the graphics device for an asset (buffers, a texture name). Meshes and
// textures hold it opaquely, so they stay usable where no graphics context exists.
class GpuResource {
 public:
  virtual ~GpuResource() = default;
};
}  // namespace detail

// Up to four bones that move a vertex, with weights that sum to 1 (unused slots weigh 0).
struct BoneWeight {
  std::array<std::int32_t, 4> boneIndex{0, 0, 0, 0};
  glm::vec4 weight{0.f};
};

// Triangle geometry on the CPU side, in the object's local space of the left-handed world (+Y up,
// +Z forward). A triangle's front face is the one from which its corners run clockwise; normals point out
// of the front face. Vertex attributes are parallel arrays: an attribute array that is not empty must have
// one entry per vertex or the renderer ignores it. Indices are grouped in sub-meshes, one per material.
//
// Every change bumps `version()`, which the renderer compares with what it uploaded last. Setters copy into
// the existing storage, so a mesh rebuilt every frame does not reallocate.
class Mesh final : public Asset {
 public:
  Mesh() = default;

  // Vertex data.
  std::int32_t vertexCount() const { return static_cast<std::int32_t>(_vertices.size()); }
  const std::vector<glm::vec3>& vertices() const { return _vertices; }
  const std::vector<glm::vec3>& normals() const { return _normals; }
  const std::vector<glm::vec2>& uv() const { return _uv; }
  const std::vector<glm::vec4>& colors() const { return _colors; }
  const std::vector<BoneWeight>& boneWeights() const { return _boneWeights; }
  // One matrix per bone: from the mesh's space into the bone's space at bind time.
  const std::vector<glm::mat4>& bindposes() const { return _bindposes; }

  void SetVertices(std::span<const glm::vec3> v);
  void SetVertices(std::vector<glm::vec3>&& v);
  void SetNormals(std::span<const glm::vec3> n);
  void SetNormals(std::vector<glm::vec3>&& n);
  void SetUVs(std::span<const glm::vec2> uv);
  void SetUVs(std::vector<glm::vec2>&& uv);
  void SetColors(std::span<const glm::vec4> c);
  void SetColors(std::vector<glm::vec4>&& c);
  void SetBoneWeights(std::span<const BoneWeight> w);
  void SetBoneWeights(std::vector<BoneWeight>&& w);
  void SetBindposes(std::span<const glm::mat4> b);

  // Index data. Setting the triangles of sub-mesh i adds sub-meshes up to i as needed.
  std::int32_t subMeshCount() const { return _usedSubMeshes; }
  void SetSubMeshCount(std::int32_t count);
  // Empty for a sub-mesh that does not exist.
  const std::vector<std::uint32_t>& GetTriangles(std::int32_t subMesh) const;
  // Indices in triples, each below vertexCount(). A bad list is refused with a logged error and leaves the
  // sub-mesh as it was; returns false then. With calculateBounds the bounds are recomputed from the
  // vertices.
  bool SetTriangles(std::span<const std::uint32_t> indices, std::int32_t subMesh = 0,
                    bool calculateBounds = true);
  bool SetTriangles(std::vector<std::uint32_t>&& indices, std::int32_t subMesh = 0,
                    bool calculateBounds = true);
  // The indices of every sub-mesh in order, as one list.
  std::vector<std::uint32_t> triangles() const;
  std::size_t indexCount() const;

  const Bounds& bounds() const { return _bounds; }
  void SetBounds(const Bounds& b) { _bounds = b; }
  void RecalculateBounds();
  // Smooth normals: each vertex gets the area-weighted sum of the face normals of its triangles. Vertices
  // that share a position but not an index keep separate normals (hard edges stay hard).
  void RecalculateNormals();

  // Removes every vertex and index (and the bone data); keeps the storage for the next fill.
  void Clear();
  // A hint that the mesh changes often: the renderer streams it instead of keeping a static buffer.
  void MarkDynamic() { _dynamic = true; }
  bool isDynamic() const { return _dynamic; }

  std::uint64_t version() const { return _version; }

  // Procedural shapes centred on the origin, with normals and UVs.
  // A box of the given size.
  static std::shared_ptr<Mesh> CreateBox(const glm::vec3& size = glm::vec3(1.f));
  // A UV sphere: `segments` around the Y axis, `rings` from pole to pole.
  static std::shared_ptr<Mesh> CreateSphere(float radius = 0.5f, std::int32_t segments = 24,
                                            std::int32_t rings = 16);
  // A capsule along the Y axis; `height` is the whole length, caps included (at least 2 x radius).
  static std::shared_ptr<Mesh> CreateCapsule(float radius = 0.5f, float height = 2.f,
                                             std::int32_t segments = 24, std::int32_t capRings = 8);
  // A closed cylinder along the Y axis, flat caps with their own vertices.
  static std::shared_ptr<Mesh> CreateCylinder(float radius = 0.5f, float height = 2.f,
                                              std::int32_t segments = 24);
  // A plane in XZ facing +Y, divided into `divisions` x `divisions` quads.
  static std::shared_ptr<Mesh> CreatePlane(float width = 10.f, float depth = 10.f,
                                           std::int32_t divisions = 10);

  // The renderer's device-side copy; not for game code.
  std::shared_ptr<detail::GpuResource>& gpuCache() const { return _gpu; }

 private:
  void Touch() { ++_version; }
  bool CheckTriangles(std::span<const std::uint32_t> indices, std::int32_t subMesh) const;

  std::vector<glm::vec3> _vertices;
  std::vector<glm::vec3> _normals;
  std::vector<glm::vec2> _uv;
  std::vector<glm::vec4> _colors;
  std::vector<BoneWeight> _boneWeights;
  std::vector<glm::mat4> _bindposes;
  std::vector<std::vector<std::uint32_t>> _subMeshes;
  std::int32_t _usedSubMeshes = 0;  // sub-meshes beyond this keep their storage for reuse after Clear
  Bounds _bounds;
  bool _dynamic = false;
  std::uint64_t _version = 1;
  mutable std::shared_ptr<detail::GpuResource> _gpu;
};

}  // namespace platform
