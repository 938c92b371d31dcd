#pragma once

#include <cstdint>
#include <memory>

#include "platform/physics/Collider.h"

class btTriangleMesh;

namespace platform {

class Mesh;

// A collider from a mesh in the object's local space: the mesh set here, else the one of the object's
// MeshFilter. Convex: the convex hull of the vertices, usable on any body. Not convex: the triangles
// themselves, for static geometry and kinematic bodies; on a dynamic body the hull is used instead, with a
// warning, since a moving concave shape is not supported. Edits to the mesh are picked up at the next step.
class MeshCollider final : public Collider {
 public:
  MeshCollider();
  ~MeshCollider() override;

  bool convex() const { return _convex; }
  void SetConvex(bool convex);

  const std::shared_ptr<Mesh>& sharedMesh() const { return _mesh; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh);

  static void Describe(FieldSet<MeshCollider>& fields);

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const glm::vec3& scale) const override;
  glm::vec3 Offset(const glm::vec3& /*scale*/) const override { return glm::vec3(0.f); }
  float Volume(const glm::vec3& scale) const override;
  Bounds WorldBounds() const override;
  bool NeedsRebuild(bool dynamicBody) override;

 private:
  // The mesh in use: the own one, else the MeshFilter's.
  const Mesh* Source() const;
  bool UsesHull() const { return _convex || _onDynamicBody; }

  std::shared_ptr<Mesh> _mesh;
  bool _convex = false;
  bool _onDynamicBody = false;
  bool _warnedConcave = false;
  mutable const Mesh* _builtMesh = nullptr;
  mutable std::uint64_t _builtVersion = 0;
  mutable std::unique_ptr<btTriangleMesh> _triangleMesh;
};

}  // namespace platform
