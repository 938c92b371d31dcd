#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/Gl.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace platform::gl {

// Vertex attribute slots shared by every shader.
enum Attribute : GLuint {
  kPosition = 0,
  kNormal = 1,
  kUv = 2,
  kColor = 3,
  kBoneIndices = 4,
  kBoneWeights = 5,
};

// A mesh on the device: one buffer per attribute, all sub-meshes in one index buffer.
struct GpuMesh final : detail::GpuResource {
  ~GpuMesh() override;
  GLuint vao = 0;
  GLuint buffers[6] = {0, 0, 0, 0, 0, 0};
  GLuint indices = 0;
  std::vector<std::uint32_t> subMeshStart;  // offset of each sub-mesh in the index buffer, in indices
  std::vector<std::uint32_t> subMeshCount;
  std::uint64_t version = 0;
  std::uint32_t generation = 0;
  bool skinned = false;
  bool present[6] = {true, false, false, false, false, false};  // which attributes have data
};

struct GpuTexture final : detail::GpuResource {
  ~GpuTexture() override;
  GLuint name = 0;
  std::uint64_t version = 0;
  std::uint32_t generation = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The device copy of a mesh, uploaded or refreshed as needed; null for a mesh with nothing to draw.
const GpuMesh* Upload(const Mesh& mesh);
// Binds the mesh's vertex array and gives the attributes it lacks their defaults (white, no UV, up).
void Bind(const GpuMesh& mesh);
// The texture name, uploaded or refreshed as needed.
GLuint Upload(const Texture& texture);

}  // namespace platform::gl
