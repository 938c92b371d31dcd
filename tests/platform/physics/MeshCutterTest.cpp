/*
 * Cuts box and sphere meshes by planes and checks the pieces by measurement: triangle areas must
 * add up, edges must pair off, and vertices must lie on their own side of the plane. Split is
 * tested on bare meshes, where a plane that misses leaves one half null. Cut is tested on scene
 * objects, where the original object keeps the front piece and a new sibling takes the back.
 * Source meshes keep their surface in submesh 0, and the cut faces go to submesh 1.
 */
#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshCutter.h"
#include "platform/render/MeshRenderer.h"

using namespace platform;

namespace test {
namespace {

// Sums half the cross product's length for each index triple. The bound is written as i + 2 < size
// because size - 2 would wrap around on an empty unsigned size.
float Area(const Mesh& mesh, std::int32_t subMesh) {
  float area = 0.f;
  const auto& v = mesh.vertices();
  const auto& t = mesh.GetTriangles(subMesh);
  for (std::size_t i = 0; i + 2 < t.size(); i += 3)
    area += 0.5f * glm::length(glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]));
  return area;
}

float TotalArea(const Mesh& mesh) {
  float area = 0.f;
  for (std::int32_t s = 0; s < mesh.subMeshCount(); ++s) area += Area(mesh, s);
  return area;
}

// Closed surface: every edge, by position, is walked once each way by the triangles around it.
int OpenEdges(const Mesh& mesh) {
  // Rounding to a grid of 1/10000 unit makes vertices equal when they share a place but not an
  // index, as along hard edges and between the surface and its cap.
  auto key = [](const glm::vec3& p) {
    const glm::ivec3 k(glm::round(p * 1e4f));
    return std::make_tuple(k.x, k.y, k.z);
  };
  std::map<std::pair<std::tuple<int, int, int>, std::tuple<int, int, int>>, int> edges;
  const auto& v = mesh.vertices();
  for (std::int32_t s = 0; s < mesh.subMeshCount(); ++s) {
    const auto& t = mesh.GetTriangles(s);
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
      for (int e = 0; e < 3; ++e) {
        const auto a = key(v[t[i + e]]), b = key(v[t[i + (e + 1) % 3]]);
        // An edge whose ends round to the same grid point has no direction to balance, so it is
        // left out.
        if (a == b) continue;
        // A neighbour walking b to a undoes both entries, leaving 0. An edge walked by a single
        // triangle leaves +1 one way and -1 the other, so it counts as 2 in the result.
        edges[{a, b}] += 1;
        edges[{b, a}] -= 1;
      }
    }
  }
  int open = 0;
  for (const auto& [edge, balance] : edges) open += balance != 0;
  return open;
}

struct CutCase {
  const char* name;
  std::shared_ptr<Mesh> mesh;
  glm::vec3 point, normal;
  // 0 skips the comparison with a known area, as for the box corner; the two caps are still
  // compared with each other.
  float section;  // area of the cut face
};

TEST(MeshCutter, CutConservesTheSurfaceAndClosesEachSide) {
  // Expected sections: the diagonal cut is a rectangle of 1 by sqrt(2), and the sphere cut at
  // height 0.2 is a circle with squared radius 0.25 - 0.04 = 0.21.
  const CutCase cases[] = {
      {"box across", Mesh::CreateBox({1, 1, 1}), {0.1f, 0, 0}, {1, 0, 0}, 1.f},
      {"box diagonal", Mesh::CreateBox({1, 1, 1}), {0, 0, 0}, {1, 1, 0}, std::sqrt(2.f)},
      {"box corner", Mesh::CreateBox({1, 1, 1}), {0.3f, 0.3f, 0.3f}, {1, 1, 1}, 0.f},
      {"sphere", Mesh::CreateSphere(0.5f, 32, 24), {0, 0.2f, 0}, {0, 1, 0}, 3.14159265f * (0.25f - 0.04f)},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The last argument is the submesh that receives the cut faces; 1 is the first free index
    // after the source's submesh 0.
    const MeshCutter::Halves halves = MeshCutter::Split(*c.mesh, c.point, c.normal, 1);
    ASSERT_TRUE(halves.front && halves.back);
    for (const Mesh* side : {halves.front.get(), halves.back.get()}) {
      EXPECT_EQ(side->subMeshCount(), 2);
      EXPECT_EQ(OpenEdges(*side), 0);
      for (const glm::vec3& p : side->vertices()) {
        // Some normals in the table are not unit length, so normalizing makes d a true distance
        // and the tolerance the same for each case.
        const float d = glm::dot(glm::normalize(c.normal), p - c.point);
        EXPECT_TRUE(side == halves.front.get() ? d >= -1e-5f : d <= 1e-5f);
      }
    }
    // Only the outer surface is summed here, since the caps in submesh 1 are new area that the
    // source never had.
    EXPECT_NEAR(Area(*halves.front, 0) + Area(*halves.back, 0), TotalArea(*c.mesh), 1e-3f);
    EXPECT_NEAR(Area(*halves.front, 1), Area(*halves.back, 1), 1e-4f);
    if (c.section > 0.f) {
      // The tolerance is relative, 2 percent, because a sphere of flat facets has a polygon as its
      // section, not the exact circle.
      EXPECT_NEAR(Area(*halves.front, 1), c.section, 0.02f * c.section);
    }
    // Cut faces look out of their piece: against the normal on the front piece.
    const auto& t = halves.front->GetTriangles(1);
    const auto& v = halves.front->vertices();
    ASSERT_GE(t.size(), 3u);
    // The cross product follows the winding, so its sign tells which way the first cap triangle
    // faces.
    EXPECT_LT(glm::dot(glm::cross(v[t[1]] - v[t[0]], v[t[2]] - v[t[0]]), c.normal), 0.f);
  }
}

// The box reaches up to y 0.5, so a plane at y 2 facing up has it wholly behind. The untouched
// surface is six unit faces, area 6.
TEST(MeshCutter, APlaneMissingTheMeshLeavesOneSideEmpty) {
  const auto box = Mesh::CreateBox();
  const MeshCutter::Halves above = MeshCutter::Split(*box, {0, 2, 0}, {0, 1, 0}, 1);
  EXPECT_FALSE(above.front);
  ASSERT_TRUE(above.back);
  EXPECT_NEAR(TotalArea(*above.back), 6.f, 1e-4f);
  // Touching a face from outside is not a cut either.
  const MeshCutter::Halves touching = MeshCutter::Split(*box, {0, 0.5f, 0}, {0, -1, 0}, 1);
  // The normal points down into the box, so the whole box is in front, even though its top face
  // lies in the plane.
  EXPECT_TRUE(touching.front);
  EXPECT_FALSE(touching.back);
}

TEST_F(PhysicsTest, CuttingAnObjectMakesASiblingAndReusesTheCapSubMeshWhenCutAgain) {
  auto body = std::make_shared<Material>();
  auto cap = std::make_shared<Material>();
  GameObject* parent = GameObject::Create("Props");
  GameObject* crate = GameObject::Create("Crate", parent->transform());
  crate->transform()->SetLocalPosition({1, 2, 3});
  crate->transform()->SetLocalScale({2, 1, 1});
  crate->SetLayer(7);
  crate->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::CreateBox());
  crate->AddComponent<MeshRenderer>()->SetSharedMaterial(body);

  // The plane is given in world space, while the mesh is cut in the crate's local space.
  const auto halves = MeshCutter::Cut(*crate, {1.5f, 2, 3}, {1, 0, 0}, cap);
  ASSERT_EQ(halves[0], crate);
  ASSERT_NE(halves[1], nullptr);
  GameObject* back = halves[1];
  EXPECT_EQ(back->transform()->parent(), parent->transform());
  EXPECT_EQ(back->layer(), 7);
  EXPECT_EQ(back->transform()->localScale(), glm::vec3(2, 1, 1));
  const auto& materials = back->GetComponent<MeshRenderer>()->sharedMaterials();
  ASSERT_EQ(materials.size(), 2u);
  EXPECT_EQ(materials[1], cap);
  // World x 1.5 is local x 0.25 under the scale of 2: the front keeps a quarter of the box's length.
  EXPECT_NEAR(crate->GetComponent<MeshRenderer>()->bounds().size().x, 0.5f, 1e-4f);
  // The crate spans world x 0 to 2, so the back piece keeps 0 to 1.5.
  EXPECT_NEAR(back->GetComponent<MeshRenderer>()->bounds().size().x, 1.5f, 1e-4f);

  // The back piece already ends with the cap material, so the second cut must add its faces to
  // that submesh rather than append a third.
  const auto again = MeshCutter::Cut(*back, {0.5f, 2, 3}, {0, 1, 1}, cap);
  ASSERT_NE(again[1], nullptr);
  EXPECT_EQ(back->GetComponent<MeshFilter>()->sharedMesh()->subMeshCount(), 2);
  EXPECT_EQ(back->GetComponent<MeshRenderer>()->sharedMaterials().size(), 2u);

  LogCapture capture;
  GameObject* bare = GameObject::Create("Bare");
  // An object without a mesh gives two nulls.
  const auto none = MeshCutter::Cut(*bare, {0, 0, 0}, {0, 1, 0}, cap);
  EXPECT_EQ(none[0], nullptr);
  EXPECT_EQ(none[1], nullptr);
  // A zero normal defines no plane: the cut is refused with a logged message.
  const auto bad = MeshCutter::Cut(*crate, {0, 0, 0}, {0, 0, 0}, cap);
  EXPECT_EQ(bad[0], nullptr);
  EXPECT_TRUE(capture.Contains("not a finite plane"));
}

}  // namespace
}  // namespace test
