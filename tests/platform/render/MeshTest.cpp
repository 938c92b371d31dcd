/*
 * Tests the mesh factories and the Mesh class by measuring geometry, with no rendering. A
 * parameterised test runs one set of checks over each shape: winding against normals, enclosed
 * volume and bounds. The other tests check a flat plane, refused triangle lists, sub-meshes and
 * averaged normals. Front faces are wound clockwise in left-handed space, so cross(b - a, c - a)
 * points out of the front.
 */
#include <cmath>
#include <functional>
#include <numbers>

#include <gtest/gtest.h>

#include "platform/render/Mesh.h"
#include "support/SceneFixture.h"

using platform::Mesh;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Volume enclosed by a triangle mesh; positive when every front face looks outwards.
float SignedVolume(const Mesh& mesh) {
  const auto& v = mesh.vertices();
  const auto idx = mesh.triangles();
  double volume = 0.0;
  for (std::size_t t = 0; t < idx.size(); t += 3) {
    // This is six times the signed volume of the tetrahedron between the origin and the triangle.
    // Summed over a closed mesh, the parts outside the solid cancel, so the origin may lie
    // anywhere; an open mesh gives no meaningful volume.
    volume += glm::dot(v[idx[t]], glm::cross(v[idx[t + 1]], v[idx[t + 2]]));
  }
  return static_cast<float>(volume / 6.0);
}

struct ShapeCase {
  const char* name;
  std::function<std::shared_ptr<Mesh>()> make;
  float volume;  // of the ideal solid; 0 for open shapes
  glm::vec3 size;
};

class ShapeTest : public testing::TestWithParam<ShapeCase> {};

// Each shape is well formed: attributes per vertex, front faces agree with the normals, closed solids
// enclose (close to) the volume of the ideal solid, bounds fit.
TEST_P(ShapeTest, IsWellFormed) {
  const ShapeCase& c = GetParam();
  auto mesh = c.make();
  ASSERT_GT(mesh->vertexCount(), 0);
  EXPECT_EQ(mesh->normals().size(), mesh->vertices().size());
  EXPECT_EQ(mesh->uv().size(), mesh->vertices().size());
  const auto idx = mesh->triangles();
  ASSERT_EQ(idx.size() % 3, 0u);
  const auto& v = mesh->vertices();
  const auto& n = mesh->normals();
  for (std::size_t t = 0; t < idx.size(); t += 3) {
    // Its length is twice the triangle's area, so 0 means that corners coincide or lie on one
    // line.
    const glm::vec3 face = glm::cross(v[idx[t + 1]] - v[idx[t]], v[idx[t + 2]] - v[idx[t]]);
    ASSERT_GT(glm::length(face), 0.f) << "degenerate triangle " << t / 3;
    for (int k = 0; k < 3; ++k) {
      // Smooth normals tilt away from the flat face, so agreement means an angle under 90 degrees
      // at each corner, not equal directions.
      ASSERT_GT(glm::dot(face, n[idx[t + k]]), 0.f) << c.name << ": triangle " << t / 3 << " faces inwards";
      ASSERT_NEAR(glm::length(n[idx[t + k]]), 1.f, 1e-4f);
    }
  }
  if (c.volume > 0.f) {
    // Flat facets cut inside a curved surface: a 48-sided cylinder holds about 99.7 % of the ideal
    // volume. The 3 % leaves room for that, while inward winding would give a negative volume and
    // fail.
    EXPECT_NEAR(SignedVolume(*mesh), c.volume, c.volume * 0.03f);
  }
  const glm::vec3 size = mesh->bounds().size();
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(size[i], c.size[i], 1e-4f) << c.name << " axis " << i;
  EXPECT_NEAR(glm::length(mesh->bounds().center), 0.f, 1e-4f);
}

// A capsule's height includes its caps: 3 - 2 * 0.5 leaves a cylinder of height 2, plus two halves
// of one sphere. A height of 0.2 is less than the two caps need, so a plain sphere is expected.
// The plane's volume of 0 skips the volume check.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeTest,
    testing::Values(ShapeCase{"box",
                              [] {
                                return Mesh::CreateBox({1.f, 2.f, 3.f});
                              },
                              6.f,
                              {1.f, 2.f, 3.f}},
                    ShapeCase{"sphere",
                              [] { return Mesh::CreateSphere(0.5f, 48, 32); },
                              4.f / 3.f * kPi * 0.125f,
                              {1.f, 1.f, 1.f}},
                    ShapeCase{"capsule",
                              [] { return Mesh::CreateCapsule(0.5f, 3.f, 48, 16); },
                              kPi * 0.25f * 2.f + 4.f / 3.f * kPi * 0.125f,
                              {1.f, 3.f, 1.f}},
                    ShapeCase{"short capsule is a sphere",
                              [] { return Mesh::CreateCapsule(0.5f, 0.2f, 48, 16); },
                              4.f / 3.f * kPi * 0.125f,
                              {1.f, 1.f, 1.f}},
                    ShapeCase{"cylinder",
                              [] { return Mesh::CreateCylinder(0.5f, 2.f, 48); },
                              kPi * 0.25f * 2.f,
                              {1.f, 2.f, 1.f}},
                    ShapeCase{"plane", [] { return Mesh::CreatePlane(4.f, 2.f, 3); }, 0.f, {4.f, 0.f, 2.f}}),
    [](const testing::TestParamInfo<ShapeCase>& info) {
      // GoogleTest names take only letters, digits and underscores: "short capsule is a sphere"
      // becomes short_capsule_is_a_sphere.
      std::string name = info.param.name;
      for (auto& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST(MeshTest, PlaneFacesUp) {
  auto plane = Mesh::CreatePlane(1.f, 1.f, 1);
  EXPECT_EQ(plane->vertexCount(), 4);
  EXPECT_EQ(plane->indexCount(), 6u);
  for (const auto& n : plane->normals()) EXPECT_EQ(n, glm::vec3(0.f, 1.f, 0.f));
}

TEST(MeshTest, BadTrianglesAreRefusedAndLeaveTheMeshAsItWas) {
  test::LogCapture log;
  Mesh mesh;
  mesh.SetName("m");
  const std::vector<glm::vec3> verts = {{0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}};
  mesh.SetVertices(verts);
  ASSERT_TRUE(mesh.SetTriangles(std::vector<std::uint32_t>{0, 1, 2}));
  // Taken after the valid list, so a refused call that still counted as a change would show.
  const std::uint64_t version = mesh.version();
  EXPECT_FALSE(mesh.SetTriangles(std::vector<std::uint32_t>{0, 1}));     // not whole triangles
  EXPECT_FALSE(mesh.SetTriangles(std::vector<std::uint32_t>{0, 1, 3}));  // past the last vertex
  EXPECT_FALSE(mesh.SetTriangles(std::vector<std::uint32_t>{0, 1, 2}, -1));
  EXPECT_EQ(mesh.GetTriangles(0), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(mesh.version(), version);
  EXPECT_EQ(log.errors.size(), 3u);
  EXPECT_TRUE(log.HasError("out of range"));
}

TEST(MeshTest, SubMeshesAndClear) {
  Mesh mesh;
  const std::vector<glm::vec3> verts = {{0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}, {2.f, 2.f, 2.f}};
  mesh.SetVertices(verts);
  // Writing sub-mesh 2 first makes 0 and 1 exist as empty ones, hence the count of 3. Index 7 is
  // past the end and also reads as empty.
  ASSERT_TRUE(mesh.SetTriangles(std::vector<std::uint32_t>{1, 2, 3}, 2));
  EXPECT_EQ(mesh.subMeshCount(), 3);
  EXPECT_TRUE(mesh.GetTriangles(0).empty());
  EXPECT_TRUE(mesh.GetTriangles(7).empty());
  EXPECT_EQ(mesh.triangles(), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(mesh.bounds().max(), glm::vec3(2.f));
  mesh.Clear();
  EXPECT_EQ(mesh.vertexCount(), 0);
  EXPECT_EQ(mesh.subMeshCount(), 0);
  EXPECT_EQ(mesh.indexCount(), 0u);
}

// Shared corners get the area-weighted average; split corners keep their own face's normal.
TEST(MeshTest, RecalculateNormalsSmoothsSharedVerticesOnly) {
  Mesh mesh;
  // Two triangles folded along the X axis: one in the XZ plane, one in the XY plane.
  const std::vector<glm::vec3> verts = {
      {0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 0.f}};
  mesh.SetVertices(verts);
  // Clockwise seen from above (+Y) and from the front (-Z) respectively.
  ASSERT_TRUE(mesh.SetTriangles(std::vector<std::uint32_t>{0, 2, 1, 4, 3, 1}));
  mesh.RecalculateNormals();
  const auto& n = mesh.normals();
  EXPECT_NEAR(glm::distance(n[2], glm::vec3(0.f, 1.f, 0.f)), 0.f, 1e-6f);
  EXPECT_NEAR(glm::distance(n[3], glm::vec3(0.f, 0.f, -1.f)), 0.f, 1e-6f);
  // Both triangles have area 0.5, so they weigh the same: (0, 1, 0) + (0, 0, -1) normalised is
  // about (0, 0.707, -0.707).
  const glm::vec3 bisector = glm::normalize(glm::vec3(0.f, 1.f, -1.f));
  EXPECT_NEAR(glm::distance(n[1], bisector), 0.f, 1e-6f);                  // shared by both
  // Vertices 0 and 4 share a position but not an index, and averaging goes by index.
  EXPECT_NEAR(glm::distance(n[0], glm::vec3(0.f, 1.f, 0.f)), 0.f, 1e-6f);  // only in the first
}

}  // namespace
