/*
 * Builds a collision shape from a mesh, either a convex hull or a triangle mesh with a bounding
 * volume tree. NeedsRebuild compares the current source mesh with the one BuildShape last
 * recorded, so edits are found by polling. BuildShape returns null when no usable geometry is
 * left.
 */
#include "platform/physics/MeshCollider.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/internal/PhysicsWorld.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace platform {

namespace {
// Hulls get a thin rounding so the narrow phase stays robust on flat or needle-like pieces.
constexpr float kHullMargin = 0.002f;
}  // namespace

MeshCollider::MeshCollider() {
  _checkedEveryStep = true;  // its mesh, or the MeshFilter's, may be edited or replaced without a word
}

// Unregisters here because the base destructor runs only after _triangleMesh is gone, while the
// shape still points to it.
MeshCollider::~MeshCollider() {
  Unregister();
}

void MeshCollider::SetConvex(bool convex) {
  if (_convex == convex) return;
  _convex = convex;
  MarkShapeDirty();
}

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
  _mesh = std::move(mesh);
  MarkShapeDirty();
}

// Lists isTrigger itself instead of calling DescribeCommon, which would also add a center.
void MeshCollider::Describe(FieldSet<MeshCollider>& fields) {
  fields.Field("isTrigger", static_cast<bool MeshCollider::*>(&MeshCollider::_isTrigger));
  fields.Field("convex", &MeshCollider::_convex);
  fields.Field("mesh", &MeshCollider::_mesh);
}

// A mesh set on the collider wins over the one of the object's MeshFilter; null when there is
// neither.
const Mesh* MeshCollider::Source() const {
  if (_mesh) return _mesh.get();
  const MeshFilter* filter = gameObject() ? gameObject()->GetComponent<MeshFilter>() : nullptr;
  return filter ? filter->sharedMesh().get() : nullptr;
}

bool MeshCollider::NeedsRebuild(bool dynamicBody) {
  // Must be read before _onDynamicBody is updated; otherwise a switch between hull and triangles
  // would go unnoticed.
  const bool hullBefore = UsesHull();
  _onDynamicBody = dynamicBody;
  if (dynamicBody && !_convex && !_warnedConcave) {
    _warnedConcave = true;
    Log::Warning("MeshCollider on '" + gameObject()->name() +
                 "': a concave mesh cannot move with a dynamic body; its convex hull is used");
  }
  const Mesh* mesh = Source();
  // The pointer shows a replaced or removed mesh, the version an edit in place.
  const bool meshChanged = mesh != _builtMesh || (mesh && mesh->version() != _builtVersion);
  return UsesHull() != hullBefore || meshChanged;
}

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(const glm::vec3& scale) const {
  const Mesh* mesh = Source();
  // Recorded before any early return, so a missing or unusable mesh is not reported as changed
  // again at every step.
  _builtMesh = mesh;
  _builtVersion = mesh ? mesh->version() : 0;
  if (!mesh) return nullptr;
  const auto& vertices = mesh->vertices();
  if (UsesHull()) {
    auto hull = std::make_unique<btConvexHullShape>();
    for (const glm::vec3& v : vertices) {
      // The false puts off the bounding box update, which is done once after the loop.
      if (IsFinite(v)) hull->addPoint(ToBt(v * scale), false);
    }
    if (hull->getNumPoints() == 0) return nullptr;
    hull->recalcLocalAabb();
    hull->optimizeConvexHull();
    // Checked again because optimizing replaces the points with those of the computed hull, which
    // may be none.
    if (hull->getNumPoints() == 0) return nullptr;
    hull->setMargin(kHullMargin);
    return hull;
  }
  // The first argument asks for 32-bit indices, as 16 bits would fail beyond 65536 vertices; the
  // second stores three floats per vertex.
  auto triangles = std::make_unique<btTriangleMesh>(true, false);
  const auto count = static_cast<std::uint32_t>(vertices.size());
  const std::vector<std::uint32_t> indices = mesh->triangles();
  // An incomplete last triple is dropped: 7 indices give two triangles.
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a >= count || b >= count || c >= count) continue;
    if (!IsFinite(vertices[a]) || !IsFinite(vertices[b]) || !IsFinite(vertices[c])) continue;
    triangles->addTriangle(ToBt(vertices[a] * scale), ToBt(vertices[b] * scale), ToBt(vertices[c] * scale));
  }
  if (triangles->getNumTriangles() == 0) return nullptr;
  auto shape = std::make_unique<btBvhTriangleMeshShape>(triangles.get(), true);
  // The shape holds only a pointer to the triangles, so the collider keeps them alive; moving the
  // unique_ptr does not change their address.
  _triangleMesh = std::move(triangles);
  return shape;
}

float MeshCollider::Volume(const glm::vec3& scale) const {
  const Mesh* mesh = Source();
  if (!mesh) return 0.f;
  const glm::vec3 s = glm::abs(mesh->bounds().size() * scale);
  return s.x * s.y * s.z;
}

Bounds MeshCollider::WorldBounds() const {
  const Mesh* mesh = Source();
  if (!mesh || mesh->vertexCount() == 0) return Bounds(transform()->position(), glm::vec3(0.f));
  return mesh->bounds().Transformed(transform()->localToWorldMatrix());
}

}  // namespace platform
