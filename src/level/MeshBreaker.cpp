/*
 * Cuts a renderer's mesh into random pieces and can throw them apart with physics. Break caches
 * its pieces, so they can be prepared on Awake and reused when BreakAndExplode needs them. The
 * cutting is recursive: CutOnce halves a piece, then each half, down to the break level, and a
 * shared set holds the current pieces. Each resulting piece is then given its own mesh with the
 * pivot at its centre.
 */
#include "level/MeshBreaker.h"

#include "level/Debris.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshCutter.h"
#include "platform/render/MeshRenderer.h"

using platform::GameObject;
using platform::Mesh;
using platform::MeshFilter;
using platform::Renderer;
using platform::Transform;

namespace {

// A piece's own copy of its mesh: the source may be a shared asset, which must not move.
std::shared_ptr<Mesh> OwnCopy(const Mesh& source) {
  auto mesh = std::make_shared<Mesh>();
  mesh->SetName(source.name());
  mesh->SetVertices(source.vertices());
  mesh->SetNormals(source.normals());
  mesh->SetUVs(source.uv());
  mesh->SetColors(source.colors());
  mesh->SetSubMeshCount(source.subMeshCount());
  // The sub-mesh count is set before this loop so that each triangle list has a slot to go into.
  for (std::int32_t s = 0; s < source.subMeshCount(); ++s)
    mesh->SetTriangles(source.GetTriangles(s), s, false);
  mesh->SetBounds(source.bounds());
  return mesh;
}

}  // namespace

// Cuts on the first call and hands out the same pieces afterwards. An entry may be null once its
// piece has been destroyed, so callers must check, as BreakAndExplode does.
std::vector<Renderer*> MeshBreaker::Break() {
  if (_pieces.empty()) {
    Transform* parent = _pieceRoot ? _pieceRoot.get() : transform()->parent();
    for (Renderer* piece : Break(_target.get(), _breakLevel, parent, _capMaterial))
      _pieces.emplace_back(piece);
  }
  std::vector<Renderer*> pieces;
  for (const auto& piece : _pieces) pieces.push_back(piece.get());
  return pieces;
}

// The pieces come out of a hash set, so their order in the result is not fixed.
std::vector<Renderer*> MeshBreaker::Break(Renderer* target, std::int32_t maxGeneration,
                                          Transform* piecesParent,
                                          std::shared_ptr<platform::Material> capMaterial) {
  if (!target) {
    platform::Log::Error("[MeshBreaker.Break] no target renderer");
    return {};
  }
  if (!capMaterial) capMaterial = target->sharedMaterial();
  std::unordered_set<Renderer*> pieces;
  CutOnce(target->transform(), target, capMaterial, maxGeneration, 0, pieces);
  std::vector<Renderer*> result;
  for (Renderer* r : pieces) {
    const glm::vec3 centre = r->bounds().center;
    Transform* t = r->transform();
    // Reparenting keeps the world pose and comes before the matrix is read, so the offset fits the
    // final parent.
    t->SetParent(piecesParent, true);
    if (auto* filter = r->GetComponent<MeshFilter>(); filter && filter->mesh()) {
      std::shared_ptr<Mesh> mesh = OwnCopy(*filter->mesh());
      // The offset to the centre in the piece's own space: rotation and scale undone, no translation.
      const glm::vec3 offset = glm::inverse(glm::mat3(t->localToWorldMatrix())) * (centre - t->position());
      std::vector<glm::vec3> vertices = mesh->vertices();
      // Shifting the vertices cancels the later move of the pivot. With scale 2, position x = 1
      // and centre x = 3 the offset is 1: a vertex at local 1 stood at world 3, and now, at local
      // 0 around the pivot 3, it still does.
      for (glm::vec3& v : vertices) v -= offset;
      mesh->SetVertices(std::move(vertices));
      mesh->RecalculateBounds();
      filter->SetSharedMesh(std::move(mesh));
    }
    t->SetPosition(centre);  // looks the same, pivot now at the centre of its bounds
    result.push_back(r);
  }
  return result;
}

// The depth sets the number of pieces: if each cut gives two halves, level 3 ends with 8. Level 0
// cuts nothing and leaves the set empty.
void MeshBreaker::CutOnce(Transform* root, Renderer* target,
                          const std::shared_ptr<platform::Material>& capMaterial, std::int32_t maxGeneration,
                          std::int32_t generation, std::unordered_set<Renderer*>& hashSet) {
  if (generation >= maxGeneration) return;
  glm::vec3 n(platform::Random::Range(-1.f, 1.f), platform::Random::Range(-1.f, 1.f),
              platform::Random::Range(-1.f, 1.f));
  // A random vector of almost no length cannot be normalized, so the up axis stands in for it.
  n = glm::length(n) > 1e-6f ? glm::normalize(n) : glm::vec3(0.f, 1.f, 0.f);
  const glm::vec3 normal = target->transform()->rotation() * n;
  const glm::vec3 anchor = target->bounds().center;
  const auto halves = platform::MeshCutter::Cut(*target->gameObject(), anchor, normal, capMaterial);
  // The piece just cut gives way to its halves. Erasing it first matters if a half reuses the same
  // renderer, which the insert below then puts back.
  hashSet.erase(target);
  for (GameObject* half : halves) {
    Renderer* renderer = half ? half->GetComponent<Renderer>() : nullptr;
    if (!renderer) continue;
    hashSet.insert(renderer);
    CutOnce(root, renderer, capMaterial, maxGeneration, generation + 1, hashSet);
  }
}

std::vector<Renderer*> MeshBreaker::BreakAndExplode(const glm::vec3& point, float force, float radius) {
  std::vector<Renderer*> pieces = Break();
  for (Renderer* r : pieces) {
    if (!r) continue;
    GameObject* go = r->gameObject();
    auto* body = go->AddComponent<platform::Rigidbody>();
    // Physics engines generally want convex shapes for moving mesh colliders.
    go->AddComponent<platform::MeshCollider>()->SetConvex(true);
    go->AddComponent<Debris>();
    go->SetLayer(gameObject()->layer());
    // The push comes last, when the piece has its body, collider and layer.
    body->AddExplosionForce(force, point, radius, 0.f, platform::ForceMode::Force);
  }
  return pieces;
}

void MeshBreaker::Awake() {
  // Does the costly cutting when the component wakes, so a later break finds the pieces ready.
  if (_preBreakOnAwake) Break();
}

// Ties these field names to the members they fill; content that sets them has to use the same
// strings.
void MeshBreaker::Describe(platform::FieldSet<MeshBreaker>& fields) {
  fields.Field("_target", &MeshBreaker::_target);
  fields.Field("_pieceRoot", &MeshBreaker::_pieceRoot);
  fields.Field("_preBreakOnAwake", &MeshBreaker::_preBreakOnAwake);
  fields.Field("_capMaterial", &MeshBreaker::_capMaterial);
  fields.Field("_breakLevel", &MeshBreaker::_breakLevel);
}
