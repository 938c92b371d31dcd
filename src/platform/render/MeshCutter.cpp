/*
 * Cuts a mesh in two along a plane and closes the openings with flat caps. Cut moves the plane
 * into the target's local space, picks the cap's sub-mesh and calls Split. Split sorts each
 * triangle to a side or divides it, recording a directed segment for each divided one. Those
 * segments are chained into outlines, flattened into the plane, triangulated once and added to
 * both halves with opposite normals. The target object then keeps the front half, and a new
 * sibling object gets the back half.
 */
#include "platform/render/MeshCutter.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace platform {

namespace {

// Rejects NaN as well as infinity, either of which would spoil every distance computed from the
// plane.
bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Lexicographic order of positions: an edge shared by two triangles is always cut from the same end, so
// both get bit-identical cut points and the cap outline closes.
bool Before(const glm::vec3& a, const glm::vec3& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}

// One side's mesh under construction.
struct Side {
  // Holds a reference to the source mesh, which must outlive this object. A remap entry of -1
  // marks a source vertex not yet copied to this side.
  explicit Side(const Mesh& source, std::size_t subMeshes)
      : src(source), remap(source.vertices().size(), -1), subs(subMeshes) {}

  // Copies a source vertex on first use and returns the same new index afterwards, so triangles
  // that shared a vertex still share it within one half.
  std::uint32_t Copy(std::uint32_t i) {
    if (remap[i] < 0) {
      remap[i] = static_cast<std::int32_t>(positions.size());
      positions.push_back(src.vertices()[i]);
      if (HasNormals()) normals.push_back(src.normals()[i]);
      if (HasUv()) uv.push_back(src.uv()[i]);
      if (HasColors()) colors.push_back(src.colors()[i]);
    }
    return static_cast<std::uint32_t>(remap[i]);
  }
  // A new vertex a fraction t of the way from source vertex a to b.
  std::uint32_t Between(std::uint32_t a, std::uint32_t b, float t) {
    const auto index = static_cast<std::uint32_t>(positions.size());
    positions.push_back(glm::mix(src.vertices()[a], src.vertices()[b], t));
    if (HasNormals()) {
      const glm::vec3 n = glm::mix(src.normals()[a], src.normals()[b], t);
      // Opposite normals can cancel out on interpolation. The normal of the first end stands in
      // then, since a vector near zero cannot be normalised.
      normals.push_back(glm::length(n) > 1e-12f ? glm::normalize(n) : src.normals()[a]);
    }
    if (HasUv()) uv.push_back(glm::mix(src.uv()[a], src.uv()[b], t));
    if (HasColors()) colors.push_back(glm::mix(src.colors()[a], src.colors()[b], t));
    return index;
  }
  std::uint32_t Add(const glm::vec3& p, const glm::vec3& n, const glm::vec2& texcoord) {
    const auto index = static_cast<std::uint32_t>(positions.size());
    positions.push_back(p);
    if (HasNormals()) normals.push_back(n);
    if (HasUv()) uv.push_back(texcoord);
    // White leaves the cap material's colour unchanged when it is multiplied by the vertex colour.
    if (HasColors()) colors.push_back(glm::vec4(1.f));
    return index;
  }
  void Triangle(std::size_t sub, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    // The squared cross product is four times the squared area. Legs of 1e-7 give 1e-28 and are
    // dropped, which also keeps them out of the triangle count that Build and Split test.
    if (glm::dot(n, n) < 1e-24f) return;  // a sliver cut at a vertex adds nothing
    subs[sub].insert(subs[sub].end(), {a, b, c});
    ++triangles;
  }
  bool HasNormals() const { return src.normals().size() == src.vertices().size(); }
  bool HasUv() const { return src.uv().size() == src.vertices().size(); }
  bool HasColors() const { return src.colors().size() == src.vertices().size(); }

  // Returns null for a side without triangles. Attributes that the source lacks, or holds in the
  // wrong number, are left out.
  std::shared_ptr<Mesh> Build() const {
    if (triangles == 0) return nullptr;
    auto mesh = std::make_shared<Mesh>();
    mesh->SetName(src.name());
    mesh->SetVertices(std::vector<glm::vec3>(positions));
    if (HasNormals()) mesh->SetNormals(std::vector<glm::vec3>(normals));
    if (HasUv()) mesh->SetUVs(std::vector<glm::vec2>(uv));
    if (HasColors()) mesh->SetColors(std::vector<glm::vec4>(colors));
    // Sets the full count even if some sub-meshes are empty, so that sub-mesh numbers still line
    // up with the renderer's materials.
    mesh->SetSubMeshCount(static_cast<std::int32_t>(subs.size()));
    for (std::size_t s = 0; s < subs.size(); ++s) {
      // Vertices are already in place, as the index check needs. Bounds are skipped here and
      // computed once after the loop.
      mesh->SetTriangles(std::vector<std::uint32_t>(subs[s]), static_cast<std::int32_t>(s), false);
    }
    mesh->RecalculateBounds();
    return mesh;
  }

  const Mesh& src;
  std::vector<std::int32_t> remap;
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> uv;
  std::vector<glm::vec4> colors;
  std::vector<std::vector<std::uint32_t>> subs;
  std::size_t triangles = 0;
};

// The direction matters: Outlines follows each segment from its end to another one's start.
struct Segment {
  glm::vec3 from, to;
};

struct KeyHash {
  std::size_t operator()(const glm::ivec3& k) const {
    return static_cast<std::size_t>(k.x) * 73856093u ^ static_cast<std::size_t>(k.y) * 19349663u ^
           static_cast<std::size_t>(k.z) * 83492791u;
  }
};

// Rounds to a grid of 0.00001 units so that nearly equal cut points match as keys. A coordinate of
// 0.123456 becomes 12346.
glm::ivec3 KeyOf(const glm::vec3& p) {
  return glm::ivec3(glm::round(p * 1e5f));
}

// Chains directed cut segments into closed outlines.
std::vector<std::vector<glm::vec3>> Outlines(const std::vector<Segment>& segments) {
  // A multimap, because outlines that touch at a point have several segments starting there.
  std::unordered_multimap<glm::ivec3, std::size_t, KeyHash> byStart;
  for (std::size_t i = 0; i < segments.size(); ++i) byStart.emplace(KeyOf(segments[i].from), i);
  std::vector<bool> used(segments.size(), false);
  std::vector<std::vector<glm::vec3>> outlines;
  for (std::size_t first = 0; first < segments.size(); ++first) {
    if (used[first]) continue;
    std::vector<glm::vec3> loop;
    std::size_t current = first;
    const glm::ivec3 startKey = KeyOf(segments[first].from);
    while (true) {
      used[current] = true;
      loop.push_back(segments[current].from);
      const glm::ivec3 endKey = KeyOf(segments[current].to);
      // Back at the first point: the loop is complete, and that point is not stored a second time.
      if (endKey == startKey) break;
      std::size_t next = segments.size();
      auto [lo, hi] = byStart.equal_range(endKey);
      for (auto it = lo; it != hi; ++it) {
        if (!used[it->second]) {
          next = it->second;
          break;
        }
      }
      if (next == segments.size()) break;  // an open outline (a mesh with holes): capped as it closes
      current = next;
    }
    // Fewer than three points enclose no area, so such a chain gives no cap.
    if (loop.size() >= 3) outlines.push_back(std::move(loop));
  }
  return outlines;
}

// Twice the signed area of a, b, c: positive for a left turn at b, negative for a right turn, zero
// on a straight line. (0,0), (1,0), (0,1) gives 1.
float Cross2(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Ear clipping of a simple polygon given counter-clockwise; returns corner indices, three a triangle.
std::vector<std::uint32_t> Triangulate(const std::vector<glm::vec2>& polygon) {
  std::vector<std::uint32_t> out;
  std::vector<std::uint32_t> left(polygon.size());
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = static_cast<std::uint32_t>(i);
  std::size_t guard = 0;
  // Each pass clips one corner or returns, so n corners take at most n - 3 passes, within the
  // guard's limit.
  while (left.size() > 3 && guard++ < polygon.size() * polygon.size()) {
    bool clipped = false;
    for (std::size_t i = 0; i < left.size(); ++i) {
      const std::uint32_t ia = left[(i + left.size() - 1) % left.size()], ib = left[i],
                          ic = left[(i + 1) % left.size()];
      const glm::vec2 &a = polygon[ia], &b = polygon[ib], &c = polygon[ic];
      // Flat corners are common here: a flat face made of two triangles adds one where the plane
      // crosses its diagonal. They are used up later as neighbours of a clipped corner.
      if (Cross2(a, b, c) <= 0.f) continue;  // reflex or flat corner
      bool empty = true;
      for (std::uint32_t k : left) {
        if (k == ia || k == ib || k == ic) continue;
        const glm::vec2& p = polygon[k];
        // A point on the border counts as inside too, so an ear that merely touches another corner
        // is not clipped in this pass.
        if (Cross2(a, b, p) >= 0.f && Cross2(b, c, p) >= 0.f && Cross2(c, a, p) >= 0.f) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      out.insert(out.end(), {ia, ib, ic});
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) {
      // Numerically degenerate rest: close it as a fan rather than leave a gap.
      for (std::size_t i = 1; i + 1 < left.size(); ++i)
        out.insert(out.end(), {left[0], left[i], left[i + 1]});
      return out;
    }
  }
  if (left.size() == 3) out.insert(out.end(), {left[0], left[1], left[2]});
  return out;
}

// Gives the cap its own vertices, so its flat normal leaves the shading of the surrounding surface
// alone. Texture coordinates are the point's position along u and w in mesh units.
void Cap(Side& side, std::size_t sub, const std::vector<glm::vec3>& outline,
         const std::vector<std::uint32_t>& tris, const glm::vec3& outward, const glm::vec3& u,
         const glm::vec3& w) {
  std::vector<std::uint32_t> index;
  for (const glm::vec3& p : outline) index.push_back(side.Add(p, outward, {glm::dot(p, u), glm::dot(p, w)}));
  for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
    std::uint32_t a = index[tris[t]], b = index[tris[t + 1]], c = index[tris[t + 2]];
    const glm::vec3 n =
        glm::cross(side.positions[b] - side.positions[a], side.positions[c] - side.positions[a]);
    // Both halves receive the same triangle list but face opposite ways, so the winding is matched
    // to the outward direction here.
    if (glm::dot(n, outward) < 0.f) std::swap(b, c);
    side.Triangle(sub, a, b, c);
  }
}

}  // namespace

// Works in the mesh's own space and leaves the source unchanged. The normal may have any length
// but zero, which Cut checks beforehand. A negative capSubMesh leaves the openings uncapped.
MeshCutter::Halves MeshCutter::Split(const Mesh& mesh, const glm::vec3& point, const glm::vec3& normal,
                                     std::int32_t capSubMesh) {
  const glm::vec3 n = glm::normalize(normal);
  // Makes room for a cap beyond the existing sub-meshes: 2 sub-meshes and a cap index of 4 give 5
  // lists.
  const std::size_t subMeshes =
      std::max<std::size_t>(static_cast<std::size_t>(mesh.subMeshCount()),
                            capSubMesh >= 0 ? static_cast<std::size_t>(capSubMesh) + 1 : 0);
  Side front(mesh, subMeshes), back(mesh, subMeshes);
  const auto& v = mesh.vertices();
  std::vector<float> distance(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) distance[i] = glm::dot(n, v[i] - point);
  std::vector<Segment> cut;  // oriented so that outlines run the same way round for every triangle

  for (std::int32_t s = 0; s < mesh.subMeshCount(); ++s) {
    const auto& tris = mesh.GetTriangles(s);
    const auto sub = static_cast<std::size_t>(s);
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
      const std::uint32_t idx[3] = {tris[t], tris[t + 1], tris[t + 2]};
      bool inFront[3];
      // A vertex exactly on the plane counts as in front. The ends of a cut edge thus have
      // distances of at least 0 and below 0, which can never be equal.
      for (int k = 0; k < 3; ++k) inFront[k] = distance[idx[k]] >= 0.f;
      if (inFront[0] == inFront[1] && inFront[1] == inFront[2]) {
        Side& side = inFront[0] ? front : back;
        side.Triangle(sub, side.Copy(idx[0]), side.Copy(idx[1]), side.Copy(idx[2]));
        continue;
      }
      // The corner alone on its side, then the other two in winding order.
      int lone = 0;
      for (int k = 0; k < 3; ++k) {
        if (inFront[k] != inFront[(k + 1) % 3] && inFront[k] != inFront[(k + 2) % 3]) lone = k;
      }
      // Rotating from the lone corner keeps the winding. If only corner 1 is in front, a, b and c
      // are corners 1, 2 and 0.
      const std::uint32_t a = idx[lone], b = idx[(lone + 1) % 3], c = idx[(lone + 2) % 3];
      Side& alone = inFront[lone] ? front : back;
      Side& other = inFront[lone] ? back : front;
      auto cutPoint = [&](Side& side, std::uint32_t x, std::uint32_t y) {
        if (Before(v[y], v[x])) std::swap(x, y);
        // Distances of 3 and -1 give 3 / (3 + 1) = 0.75 of the way from x to y. The swap above
        // makes this the same calculation for both triangles on the edge.
        return side.Between(x, y, distance[x] / (distance[x] - distance[y]));
      };
      // Each cut point is made twice, because the two sides have separate vertex arrays.
      const std::uint32_t ab1 = cutPoint(alone, a, b), ca1 = cutPoint(alone, c, a);
      const std::uint32_t ab2 = cutPoint(other, a, b), ca2 = cutPoint(other, c, a);
      // The lone corner keeps one triangle. The remaining four-sided piece ab, b, c, ca is divided
      // along ab to c.
      alone.Triangle(sub, alone.Copy(a), ab1, ca1);
      other.Triangle(sub, ab2, other.Copy(b), other.Copy(c));
      other.Triangle(sub, ab2, other.Copy(c), ca2);
      const glm::vec3 pab = alone.positions[ab1], pca = alone.positions[ca1];
      // Each segment runs from the edge that leaves the front to the edge that re-enters it. The
      // neighbouring triangle walks a shared edge the other way, so its segment starts where this
      // one ends.
      cut.push_back(inFront[lone] ? Segment{pab, pca} : Segment{pca, pab});
    }
  }

  // If one side is empty, the other is still the whole surface and there is no opening to close.
  if (capSubMesh >= 0 && !cut.empty() && front.triangles > 0 && back.triangles > 0) {
    glm::vec3 u =
        std::abs(n.x) < 0.9f ? glm::cross(n, glm::vec3(1, 0, 0)) : glm::cross(n, glm::vec3(0, 1, 0));
    u = glm::normalize(u);
    const glm::vec3 w = glm::cross(n, u);
    const auto sub = static_cast<std::size_t>(capSubMesh);
    for (std::vector<glm::vec3>& outline : Outlines(cut)) {
      std::vector<glm::vec2> flat;
      float area = 0.f;
      for (const glm::vec3& p : outline) flat.emplace_back(glm::dot(p, u), glm::dot(p, w));
      for (std::size_t i = 0; i < flat.size(); ++i) {
        const glm::vec2 &p = flat[i], &q = flat[(i + 1) % flat.size()];
        // Sums to twice the signed area. The unit square walked as (0,0), (0,1), (1,1), (1,0)
        // gives -2, meaning clockwise.
        area += p.x * q.y - q.x * p.y;
      }
      if (area < 0.f) {
        // Triangulate needs counter-clockwise input. Both lists are reversed together because its
        // corner indices are used on the 3D outline as well.
        std::reverse(outline.begin(), outline.end());
        std::reverse(flat.begin(), flat.end());
      }
      const std::vector<std::uint32_t> tris = Triangulate(flat);
      Cap(front, sub, outline, tris, -n, u, w);  // the front piece's cut face looks back along the normal
      Cap(back, sub, outline, tris, n, u, w);
    }
  }
  return {front.Build(), back.Build()};
}

// Returns the front piece, then the back piece. If the plane misses, the untouched target is
// returned in the slot of its side and nothing is created; on an error both slots are null.
std::array<GameObject*, 2> MeshCutter::Cut(GameObject& target, const glm::vec3& worldPoint,
                                           const glm::vec3& worldNormal,
                                           std::shared_ptr<Material> capMaterial) {
  auto* filter = target.GetComponent<MeshFilter>();
  auto* renderer = target.GetComponent<MeshRenderer>();
  if (!filter || !renderer || !filter->sharedMesh()) {
    Log::Error("MeshCutter.Cut: '" + target.name() + "' has no mesh filter, mesh and renderer to cut");
    return {nullptr, nullptr};
  }
  if (!Finite(worldPoint) || !Finite(worldNormal) || glm::length(worldNormal) < 1e-6f) {
    Log::Error("MeshCutter.Cut: the cutting plane of '" + target.name() + "' is not a finite plane");
    return {nullptr, nullptr};
  }
  Transform* t = target.transform();
  const glm::vec3 point = t->InverseTransformPoint(worldPoint);
  // Normals go through the transpose of the placement, so the plane stays a plane under any scale.
  const glm::vec3 normal = glm::transpose(glm::mat3(t->localToWorldMatrix())) * worldNormal;
  if (!Finite(point) || !Finite(normal) || glm::length(normal) < 1e-12f) {
    Log::Error("MeshCutter.Cut: '" + target.name() + "' has a placement the plane cannot be taken into");
    return {nullptr, nullptr};
  }
  const Mesh& mesh = *filter->sharedMesh();
  // A copy, since a cap material may be appended and the renderer must keep its list if the plane
  // misses.
  std::vector<std::shared_ptr<Material>> materials = renderer->sharedMaterials();
  if (!capMaterial) capMaterial = renderer->sharedMaterial();
  // Cut faces share the sub-mesh of their material when the renderer already draws with it (a piece cut
  // again), else they get a sub-mesh of their own after every existing one.
  auto found = std::find(materials.begin(), materials.end(), capMaterial);
  std::int32_t capIndex;
  if (found != materials.end()) {
    capIndex = static_cast<std::int32_t>(found - materials.begin());
  } else {
    // Takes the first index free in both lists. With 3 sub-meshes and 1 material, the last
    // material is repeated up to 3 entries and the cap gets index 3.
    capIndex = std::max(mesh.subMeshCount(), static_cast<std::int32_t>(materials.size()));
    while (static_cast<std::int32_t>(materials.size()) < capIndex) {
      materials.push_back(materials.empty() ? nullptr : materials.back());
    }
    materials.push_back(capMaterial);
  }
  Halves halves = Split(mesh, point, normal, capIndex);
  if (!halves.front && !halves.back) return {nullptr, nullptr};
  if (!halves.back) return {&target, nullptr};
  if (!halves.front) return {nullptr, &target};

  // The filter may have held the last reference to the old mesh, so `mesh` must not be used from
  // here on.
  filter->SetSharedMesh(std::move(halves.front));
  renderer->SetSharedMaterials(materials);
  GameObject* other = GameObject::Create(target.name(), t->parent());
  Transform* ot = other->transform();
  // The new object has the same parent, so equal local values put the back piece exactly where it
  // was before the cut.
  ot->SetLocalPositionAndRotation(t->localPosition(), t->localRotation());
  ot->SetLocalScale(t->localScale());
  if (t->parent()) ot->SetSiblingIndex(t->GetSiblingIndex() + 1);
  other->SetLayer(target.layer());
  other->SetTag(target.tag());
  other->AddComponent<MeshFilter>()->SetSharedMesh(std::move(halves.back));
  auto* otherRenderer = other->AddComponent<MeshRenderer>();
  otherRenderer->SetSharedMaterials(std::move(materials));
  // Renderer settings are carried over one by one; a new setting that both pieces should share has
  // to be added here.
  otherRenderer->SetCastShadows(renderer->castShadows());
  otherRenderer->SetReceiveShadows(renderer->receiveShadows());
  otherRenderer->SetSortingOrder(renderer->sortingOrder());
  // Comes last, when the mesh, materials and settings are in place. An inactive target gives an
  // inactive second piece.
  other->SetActive(target.activeSelf());
  return {&target, other};
}

}  // namespace platform
