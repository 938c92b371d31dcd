/*
 * Keeps device copies of meshes and textures in a cache slot reached through each asset. Upload
 * replaces an entry made under another context generation, then resends the data if the asset's
 * version has moved on. For meshes, Bind follows Upload and selects the vertex array for drawing.
 * All of it needs a current GL context, except the destructors, which do nothing without one.
 */
#include "platform/render/GpuCache.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::gl {

namespace {

// Replaces the buffer's content; a dynamic mesh gets a fresh store each time, which lets the driver keep
// drawing from the old one meanwhile.
template <class T>
void Fill(GLenum target, GLuint buffer, const std::vector<T>& data, bool dynamic) {
  glBindBuffer(target, buffer);
  glBufferData(target, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.empty() ? nullptr : data.data(),
               dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
}

// The count has to match exactly: 3 normals on a 4-vertex mesh count as missing, since drawing
// would otherwise read past the end of the buffer.
template <class T>
bool Usable(const std::vector<T>& attribute, std::size_t vertices) {
  return !attribute.empty() && attribute.size() == vertices;
}

}  // namespace

GpuMesh::~GpuMesh() {
  // Names belong to the context that made them; under a new one the same number may denote another
  // object. Plain generation is the member here, which hides the function, hence the gl:: on the
  // call.
  if (!ready() || generation != gl::generation()) return;
  glDeleteVertexArrays(1, &vao);
  glDeleteBuffers(6, buffers);
  glDeleteBuffers(1, &indices);
}

GpuTexture::~GpuTexture() {
  if (!ready() || generation != gl::generation()) return;
  glDeleteTextures(1, &name);
}

const GpuMesh* Upload(const Mesh& mesh) {
  auto& cache = mesh.gpuCache();
  // The cast yields null for an empty slot as well as for a resource of another type, so both lead
  // to creation.
  auto* gpu = dynamic_cast<GpuMesh*>(cache.get());
  if (!gpu || gpu->generation != generation()) {
    auto fresh = std::make_shared<GpuMesh>();
    fresh->generation = generation();
    glGenVertexArrays(1, &fresh->vao);
    glGenBuffers(6, fresh->buffers);
    glGenBuffers(1, &fresh->indices);
    gpu = fresh.get();
    // Any outdated entry released here deletes nothing on the device, because its generation no
    // longer matches. The raw pointer stays valid since only ownership moves.
    cache = std::move(fresh);
  }
  // A new entry starts at version 0, so an asset must report a non-zero version to get its first
  // upload.
  if (gpu->version != mesh.version()) {
    gpu->version = mesh.version();
    const std::size_t n = mesh.vertices().size();
    const bool dynamic = mesh.isDynamic();
    // Bound before the rest because the vertex array records the attribute pointers, their enabled
    // state and the index buffer binding.
    glBindVertexArray(gpu->vao);
    // Each attribute gets its own buffer; a missing one reads a constant default at draw time (Bind).
    Fill(GL_ARRAY_BUFFER, gpu->buffers[kPosition], mesh.vertices(), dynamic);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, 0, nullptr);

    auto optional = [&](GLuint slot, const auto& data, GLint components) {
      gpu->present[slot] = Usable(data, n);
      if (gpu->present[slot]) {
        Fill(GL_ARRAY_BUFFER, gpu->buffers[slot], data, dynamic);
        glEnableVertexAttribArray(slot);
        glVertexAttribPointer(slot, components, GL_FLOAT, GL_FALSE, 0, nullptr);
      } else {
        // The array may still be enabled from an earlier version of the mesh that had this
        // attribute.
        glDisableVertexAttribArray(slot);
      }
    };
    optional(kNormal, mesh.normals(), 3);
    optional(kUv, mesh.uv(), 2);
    optional(kColor, mesh.colors(), 4);

    // Weights without bind poses do not count as skinning; the mesh is then drawn as a rigid one.
    gpu->skinned = Usable(mesh.boneWeights(), n) && !mesh.bindposes().empty();
    if (gpu->skinned) {
      // Bone indices and weights interleaved as they are stored: four ints, then four floats.
      Fill(GL_ARRAY_BUFFER, gpu->buffers[kBoneIndices], mesh.boneWeights(), dynamic);
      glEnableVertexAttribArray(kBoneIndices);
      glVertexAttribIPointer(kBoneIndices, 4, GL_INT, sizeof(BoneWeight),
                             reinterpret_cast<const void*>(offsetof(BoneWeight, boneIndex)));
      glEnableVertexAttribArray(kBoneWeights);
      glVertexAttribPointer(kBoneWeights, 4, GL_FLOAT, GL_FALSE, sizeof(BoneWeight),
                            reinterpret_cast<const void*>(offsetof(BoneWeight, weight)));
    } else {
      glDisableVertexAttribArray(kBoneIndices);
      glDisableVertexAttribArray(kBoneWeights);
    }
    gpu->present[kBoneIndices] = gpu->present[kBoneWeights] = gpu->skinned;

    // All sub-meshes in one buffer; the scratch list keeps streamed meshes from allocating every frame.
    static std::vector<std::uint32_t> all;
    all.clear();
    gpu->subMeshStart.clear();
    gpu->subMeshCount.clear();
    for (std::int32_t s = 0; s < mesh.subMeshCount(); ++s) {
      const auto& sub = mesh.GetTriangles(s);
      // Sub-meshes of 6 and 3 indices get starts 0 and 6 and counts 6 and 3. Starts are in
      // indices, so a byte offset needs a factor of four.
      gpu->subMeshStart.push_back(static_cast<std::uint32_t>(all.size()));
      gpu->subMeshCount.push_back(static_cast<std::uint32_t>(sub.size()));
      all.insert(all.end(), sub.begin(), sub.end());
    }
    Fill(GL_ELEMENT_ARRAY_BUFFER, gpu->indices, all, dynamic);
    // Unbound so that a later index buffer binding cannot change this mesh's vertex array.
    glBindVertexArray(0);
  }
  // Tested after the refresh, so a mesh that has been emptied still updates its entry; callers
  // have to skip drawing on null.
  if (mesh.vertices().empty() || mesh.indexCount() == 0) return nullptr;
  return gpu;
}

// Leaves the vertex array bound for the draw call. A mesh without skinning gets bone 0 at full
// weight.
void Bind(const GpuMesh& mesh) {
  glBindVertexArray(mesh.vao);
  // Constant attribute values are context state, not part of the vertex array: set them per draw.
  if (!mesh.present[kNormal]) glVertexAttrib4f(kNormal, 0.f, 1.f, 0.f, 0.f);
  if (!mesh.present[kUv]) glVertexAttrib4f(kUv, 0.f, 0.f, 0.f, 0.f);
  if (!mesh.present[kColor]) glVertexAttrib4f(kColor, 1.f, 1.f, 1.f, 1.f);
  if (!mesh.present[kBoneIndices]) {
    glVertexAttribI4i(kBoneIndices, 0, 0, 0, 0);
    glVertexAttrib4f(kBoneWeights, 1.f, 0.f, 0.f, 0.f);
  }
}

GLuint Upload(const Texture& texture) {
  auto& cache = texture.gpuCache();
  auto* gpu = dynamic_cast<GpuTexture*>(cache.get());
  if (!gpu || gpu->generation != generation()) {
    auto fresh = std::make_shared<GpuTexture>();
    fresh->generation = generation();
    glGenTextures(1, &fresh->name);
    gpu = fresh.get();
    cache = std::move(fresh);
  }
  if (gpu->version != texture.version()) {
    gpu->version = texture.version();
    glBindTexture(GL_TEXTURE_2D, gpu->name);
    // Rows are tightly packed. With the default alignment of 4, a one-channel row 5 pixels wide
    // would be read as 8 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
#if defined(__EMSCRIPTEN__)
    // WebGL 2 has no texture swizzle: a one-channel image goes up as the white RGBA image it reads as.
    const bool alphaOnly = false;
    // Declared outside the condition because pixels may point into it until the upload below.
    std::vector<std::uint8_t> expanded;
    if (texture.format() == TextureFormat::Alpha8) expanded = texture.RgbaPixels();
    const std::uint8_t* pixels = expanded.empty() ? texture.pixels().data() : expanded.data();
#else
    const bool alphaOnly = texture.format() == TextureFormat::Alpha8;
    const std::uint8_t* pixels = texture.pixels().data();
#endif
    const GLenum layout = alphaOnly ? GL_RED : GL_RGBA;
    // An unchanged size reuses the existing storage. A new entry has size 0 by 0, so a texture
    // with real dimensions takes the allocating branch first.
    if (gpu->width == texture.width() && gpu->height == texture.height()) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width(), texture.height(), layout, GL_UNSIGNED_BYTE,
                      pixels);
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, alphaOnly ? GL_R8 : GL_RGBA8, texture.width(), texture.height(), 0,
                   layout, GL_UNSIGNED_BYTE, pixels);
      gpu->width = texture.width();
      gpu->height = texture.height();
      if (alphaOnly) {
        // One channel on the device too: shaders sample it as white with that channel as alpha.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
      }
    }
    const bool point = texture.filterMode() == FilterMode::Point;
    // Must follow the level 0 upload, from which the smaller levels are computed, and is repeated
    // on each refresh.
    if (texture.mipmaps()) glGenerateMipmap(GL_TEXTURE_2D);
    // A mipmap filter on a texture without mipmaps would leave it incomplete, and it would sample
    // as black.
    const GLint minFilter = texture.mipmaps() ? (point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR)
                                              : (point ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    const GLint wrap = texture.wrapMode() == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  }
  // The texture is bound above only when it was refreshed, so callers must bind the name
  // themselves.
  return gpu->name;
}

}  // namespace platform::gl
