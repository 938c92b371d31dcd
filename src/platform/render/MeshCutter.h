#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

namespace platform {

class GameObject;
class Material;
class Mesh;

// Splits meshes along a plane and closes the cut. The front side is the one the plane's normal points
// into. Vertex attributes (normals, UVs, colours) are interpolated along cut edges; skinning data is not
// kept. Each outline of the cut is capped as one polygon (outlines inside others, such as the hole of a
// ring, are capped over rather than left open).
class MeshCutter {
 public:
  struct Halves {
    std::shared_ptr<Mesh> front;  // null when no triangle lies in front of the plane
    std::shared_ptr<Mesh> back;
  };
  // The plane is in the mesh's space. Both sides keep the source's sub-meshes; when capSubMesh is not
  // negative the cut faces go to that sub-mesh (added, with those before it, when the source has fewer).
  static Halves Split(const Mesh& mesh, const glm::vec3& point, const glm::vec3& normal,
                      std::int32_t capSubMesh);

  // Cuts the mesh of an object with a MeshFilter and a MeshRenderer by a world-space plane; returns
  // {front, back}. With triangles on both sides the object becomes the front and a new sibling with the
  // same placement, layer, tag, activity and materials becomes the back; the cut faces are drawn with
  // capMaterial (the renderer's first material when null). When everything lies on one side that entry is
  // the object itself, unchanged, and the other is null. An object without a mesh, or a plane that is not
  // finite, gives {null, null} and a logged error.
  static std::array<GameObject*, 2> Cut(GameObject& target, const glm::vec3& worldPoint,
                                        const glm::vec3& worldNormal, std::shared_ptr<Material> capMaterial);
};

}  // namespace platform
