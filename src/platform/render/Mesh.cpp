/*
 * Holds the vertex arrays and per-sub-mesh index lists of a mesh and derives bounds and normals
 * from them. Vertices have to be set before triangles, because an index list is checked against
 * the current vertex count before it is stored. The setters raise the version so that a reader can
 * tell its copy is stale. Sub-mesh lists past the used count stay allocated but empty, ready for
 * the next fill.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"

namespace platform {

namespace {

template <class T>
void Assign(std::vector<T>& into, std::span<const T> from) {
  // Unlike a move, assign reuses the capacity the vector already has.
  into.assign(from.begin(), from.end());
}

const std::vector<std::uint32_t>& EmptyIndices() {
  // GetTriangles returns a reference, so the empty answer needs an object that outlives the call.
  static const std::vector<std::uint32_t> empty;
  return empty;
}

}  // namespace

void Mesh::SetVertices(std::span<const glm::vec3> v) {
  Assign(_vertices, v);
  Touch();
}
void Mesh::SetVertices(std::vector<glm::vec3>&& v) {
  _vertices = std::move(v);
  Touch();
}
void Mesh::SetNormals(std::span<const glm::vec3> n) {
  Assign(_normals, n);
  Touch();
}
void Mesh::SetNormals(std::vector<glm::vec3>&& n) {
  _normals = std::move(n);
  Touch();
}
void Mesh::SetUVs(std::span<const glm::vec2> uv) {
  Assign(_uv, uv);
  Touch();
}
void Mesh::SetUVs(std::vector<glm::vec2>&& uv) {
  _uv = std::move(uv);
  Touch();
}
void Mesh::SetColors(std::span<const glm::vec4> c) {
  Assign(_colors, c);
  Touch();
}
void Mesh::SetColors(std::vector<glm::vec4>&& c) {
  _colors = std::move(c);
  Touch();
}
void Mesh::SetBoneWeights(std::span<const BoneWeight> w) {
  Assign(_boneWeights, w);
  Touch();
}
void Mesh::SetBoneWeights(std::vector<BoneWeight>&& w) {
  _boneWeights = std::move(w);
  Touch();
}
void Mesh::SetBindposes(std::span<const glm::mat4> b) {
  Assign(_bindposes, b);
  Touch();
}

void Mesh::SetSubMeshCount(std::int32_t count) {
  count = std::max(count, 0);
  if (static_cast<std::size_t>(count) > _subMeshes.size()) _subMeshes.resize(static_cast<std::size_t>(count));
  // Lists past the new count are emptied, not freed. Going from 3 to 1 and back to 3 gives two
  // empty sub-meshes whose storage is reused.
  for (std::size_t i = static_cast<std::size_t>(count); i < _subMeshes.size(); ++i) _subMeshes[i].clear();
  _usedSubMeshes = count;
  Touch();
}

const std::vector<std::uint32_t>& Mesh::GetTriangles(std::int32_t subMesh) const {
  // Tested against the used count, not the vector's size, which may still include retired lists.
  if (subMesh < 0 || subMesh >= _usedSubMeshes) return EmptyIndices();
  return _subMeshes[static_cast<std::size_t>(subMesh)];
}

// Stops at the first problem, logs it with the mesh's name and changes nothing. With 4 vertices,
// index 3 passes and index 4 is refused.
bool Mesh::CheckTriangles(std::span<const std::uint32_t> indices, std::int32_t subMesh) const {
  std::string problem;
  if (subMesh < 0) {
    problem = "negative sub-mesh index " + std::to_string(subMesh);
  } else if (indices.size() % 3 != 0) {
    problem = std::to_string(indices.size()) + " indices are not whole triangles";
  } else {
    const auto count = static_cast<std::uint32_t>(_vertices.size());
    for (std::uint32_t i : indices) {
      if (i >= count) {
        problem = "index " + std::to_string(i) + " is out of range of " + std::to_string(count) + " vertices";
        break;
      }
    }
  }
  if (problem.empty()) return true;
  Log::Error("Mesh.SetTriangles on \"" + name() + "\": " + problem);
  return false;
}

bool Mesh::SetTriangles(std::span<const std::uint32_t> indices, std::int32_t subMesh, bool calculateBounds) {
  // The check comes before the sub-mesh count grows, so a refused list leaves the mesh and its
  // version untouched.
  if (!CheckTriangles(indices, subMesh)) return false;
  if (subMesh >= _usedSubMeshes) SetSubMeshCount(subMesh + 1);
  Assign(_subMeshes[static_cast<std::size_t>(subMesh)], indices);
  if (calculateBounds) RecalculateBounds();
  Touch();
  return true;
}

bool Mesh::SetTriangles(std::vector<std::uint32_t>&& indices, std::int32_t subMesh, bool calculateBounds) {
  if (!CheckTriangles(indices, subMesh)) return false;
  if (subMesh >= _usedSubMeshes) SetSubMeshCount(subMesh + 1);
  _subMeshes[static_cast<std::size_t>(subMesh)] = std::move(indices);
  if (calculateBounds) RecalculateBounds();
  Touch();
  return true;
}

std::vector<std::uint32_t> Mesh::triangles() const {
  std::vector<std::uint32_t> all;
  all.reserve(indexCount());
  for (std::int32_t i = 0; i < _usedSubMeshes; ++i) {
    const auto& sub = _subMeshes[static_cast<std::size_t>(i)];
    all.insert(all.end(), sub.begin(), sub.end());
  }
  return all;
}

std::size_t Mesh::indexCount() const {
  std::size_t n = 0;
  for (std::int32_t i = 0; i < _usedSubMeshes; ++i) n += _subMeshes[static_cast<std::size_t>(i)].size();
  return n;
}

void Mesh::RecalculateBounds() {
  if (_vertices.empty()) {
    _bounds = Bounds();
    return;
  }
  // Starting from a real vertex, not from zero, keeps the origin out of the box when the mesh lies
  // away from it.
  glm::vec3 lo = _vertices.front();
  glm::vec3 hi = lo;
  for (const auto& v : _vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  _bounds.SetMinMax(lo, hi);
}

// Sums the unnormalised face normals at each corner, then normalises once at the end. A right
// triangle with legs of 2 has a cross product of length 4 against 1 for legs of 1, so it counts
// four times as much.
void Mesh::RecalculateNormals() {
  _normals.assign(_vertices.size(), glm::vec3(0.f));
  for (std::int32_t s = 0; s < _usedSubMeshes; ++s) {
    const auto& idx = _subMeshes[static_cast<std::size_t>(s)];
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
      const glm::vec3& a = _vertices[idx[t]];
      const glm::vec3& b = _vertices[idx[t + 1]];
      const glm::vec3& c = _vertices[idx[t + 2]];
      // In the left-handed world this cross product points out of the clockwise (front) face; its length is
      // twice the area, which weights large faces more.
      const glm::vec3 n = glm::cross(b - a, c - a);
      _normals[idx[t]] += n;
      _normals[idx[t + 1]] += n;
      _normals[idx[t + 2]] += n;
    }
  }
  for (auto& n : _normals) {
    const float len = glm::length(n);
    // A vertex that no triangle uses, or whose face normals cancel out, gets straight up, which
    // avoids dividing by a length near zero.
    n = len > 1e-20f ? n / len : glm::vec3(0.f, 1.f, 0.f);
  }
  Touch();
}

void Mesh::Clear() {
  _vertices.clear();
  _normals.clear();
  _uv.clear();
  _colors.clear();
  _boneWeights.clear();
  _bindposes.clear();
  // Only the inner lists are cleared. Clearing the outer vector would destroy them and lose the
  // storage meant for reuse.
  for (auto& sub : _subMeshes) sub.clear();
  _usedSubMeshes = 0;
  _bounds = Bounds();
  Touch();
}

}  // namespace platform
