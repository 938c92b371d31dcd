/*
 * Checks the component that turns the child positions of an object into a tube mesh. The path
 * passes through up to three stages, which are resampling, spline and resampling of the spline,
 * and the tests switch these off where they need exact corner positions. The mesh is then built
 * from rings of vertices along the path, joined by quads and closed by caps. It is produced either
 * by the first frame of the application or by calling Generate directly, and flags are set before
 * that point.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "math/LineGenerator.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/MeshRenderer.h"

using platform::GameObject;

namespace {

// gtest builds a new fixture for each test, so the application and the filter pointer are not
// carried over from one test to the next.
class LineGeneratorTest : public testing::Test {
 protected:
  // Builds the tube object with one child per point, in path order, and keeps its mesh filter in
  // the fixture for later checks. Nothing is generated yet, so a test can still change the flags
  // on the returned component.
  LineGenerator* Make(std::initializer_list<glm::vec3> points) {
    auto* go = GameObject::Create("Tube");
    go->transform()->SetPosition({5.f, 1.f, 0.f});  // everything stays in local space
    filter = go->AddComponent<platform::MeshFilter>();
    for (const auto& p : points) GameObject::Create("P", go->transform())->transform()->SetLocalPosition(p);
    return go->AddComponent<LineGenerator>();
  }
  // Half the length of the cross product of two edges. It is 0 when corners coincide or lie on one
  // line, which is how degenerate triangles are found.
  static float Area(const platform::Mesh& mesh, std::size_t triangle) {
    const auto& v = mesh.vertices();
    const auto& i = mesh.GetTriangles(0);
    const std::size_t t = triangle * 3;
    return glm::length(glm::cross(v[i[t + 1]] - v[i[t]], v[i[t + 2]] - v[i[t]])) * 0.5f;
  }

  platform::Application app;
  platform::MeshFilter* filter = nullptr;
};

TEST_F(LineGeneratorTest, StraightTubeWithDefaultsHasTheExpectedCounts) {
  auto* line = Make({{0.f, 0.f, 0.f}, {0.f, 0.f, 10.f}});
  app.Frame();  // built at the first update
  const auto* points = line->GetPoints();
  ASSERT_TRUE(points);
  // Ten units at a spacing of 1 give 11 points. The spline then takes 20 steps per control point
  // plus the closing sample: 11 * 20 + 1 = 221. The last resampling brings that back to 11.
  EXPECT_EQ(line->resamplePoints().size(), 11u);
  EXPECT_EQ(line->splinePoints().size(), 221u);
  ASSERT_EQ(points->size(), 11u);
  for (std::size_t i = 1; i < points->size(); ++i)
    EXPECT_NEAR(glm::distance((*points)[i - 1], (*points)[i]), 1.f, 1e-3f);

  ASSERT_EQ(filter->sharedMesh(), line->mesh());
  const platform::Mesh& mesh = *line->mesh();
  // 11 rings of 8 vertices, as each of the 4 corners is split in two, plus 12 vertices for the
  // caps.
  EXPECT_EQ(mesh.vertexCount(), 11 * 8 + 12);
  // Neighbouring vertices of a ring span 7 quads per segment. Over 10 segments that is 140
  // triangles, and the caps add 4.
  EXPECT_EQ(mesh.indexCount(), (2u * 10u * 7u + 4u) * 3u);
  EXPECT_TRUE(mesh.isDynamic());
  EXPECT_NEAR(mesh.bounds().size().z, 10.f, 1e-3f);
  EXPECT_NEAR(mesh.bounds().size().x, 2.f, 1e-3f);
}

// Side faces look away from the axis and the caps look out of the ends, as
// front faces.
TEST_F(LineGeneratorTest, FacesLookOutwards) {
  auto* line = Make({{0.f, 0.f, 0.f}, {0.f, 0.f, 4.f}});
  // With all stages off the path is just the two children, so the tube has a single segment.
  // Generate builds it at once, without a frame.
  line->_useResample = line->_useSpline = line->_useResampleSpline = false;
  line->Generate();
  const platform::Mesh& mesh = *line->mesh();
  const auto& v = mesh.vertices();
  const auto& idx = mesh.GetTriangles(0);
  int sides = 0;
  int caps = 0;
  for (std::size_t t = 0; t < idx.size(); t += 3) {
    const glm::vec3 a = v[idx[t]], b = v[idx[t + 1]], c = v[idx[t + 2]];
    const glm::vec3 n = glm::cross(b - a, c - a);
    if (glm::length(n) < 1e-6f) continue;  // the zero-area quads between split vertices
    const glm::vec3 centre = (a + b + c) / 3.f;
    if (std::abs(n.z) > 1e-4f) {
      ++caps;
      // The tube is centred on z = 2. A cap at z = 0 must have a negative n.z and one at z = 4 a
      // positive one, so the product is positive for both.
      EXPECT_GT(n.z * (centre.z - 2.f), 0.f);
    } else {
      ++sides;
      // The axis runs along z, so the x and y of the centre point straight away from it.
      EXPECT_GT(glm::dot(n, glm::vec3(centre.x, centre.y, 0.f)), 0.f);
    }
  }
  // Of the 14 side triangles 6 have no area, which leaves two for each of the 4 faces. The caps
  // have two at each end.
  EXPECT_EQ(sides, 8);
  EXPECT_EQ(caps, 4);
}

TEST_F(LineGeneratorTest, UnsplitRingsHaveNoDegenerateTriangles) {
  auto* line = Make({{0.f, 0.f, 0.f}, {0.f, 0.f, 3.f}});
  line->_splitVertex = false;
  line->_gap = false;
  app.Frame();
  const platform::Mesh& mesh = *line->mesh();
  // Without splitting, a ring has 5 vertices for its 4 corners. With _gap off there are no cap
  // vertices or cap triangles, so the counts consist of rings and side quads alone.
  EXPECT_EQ(mesh.vertexCount(), 4 * 5);
  ASSERT_EQ(mesh.indexCount(), 3u * 4u * 2u * 3u);  // 4 quads per segment
  for (std::size_t t = 0; t < mesh.indexCount() / 3; ++t) EXPECT_GT(Area(mesh, t), 1e-3f) << t;
}

TEST_F(LineGeneratorTest, WithoutTheSplineThePathIsTheRawChildren) {
  auto* line = Make({{0.f, 0.f, 0.f}, {0.f, 0.f, 2.5f}, {3.f, 0.f, 2.5f}});
  // The first resampling is not switched off here, yet the raw children come out: its effect on
  // the path goes through the spline.
  line->_useSpline = false;
  line->_useResampleSpline = false;
  const auto* points = line->GetPoints();
  ASSERT_TRUE(points);
  EXPECT_EQ(*points, (std::vector<glm::vec3>{{0.f, 0.f, 0.f}, {0.f, 0.f, 2.5f}, {3.f, 0.f, 2.5f}}));
  line->_useResampleSpline = true;  // the last stage still spaces them
  // The path is 2.5 + 3 = 5.5 long. Samples at 0 to 5 make 6, and the end point is the seventh.
  EXPECT_EQ(line->GetPoints()->size(), 7u);
}

TEST_F(LineGeneratorTest, RightAngleBendIsMitredAndKeepsTheSection) {
  auto* line = Make({{0.f, 0.f, 0.f}, {0.f, 0.f, 5.f}, {5.f, 0.f, 5.f}});
  line->_useResample = line->_useSpline = line->_useResampleSpline = false;
  line->_gap = false;
  line->Generate();
  const auto& v = line->mesh()->vertices();
  ASSERT_EQ(v.size(), 3u * 8u);
  const glm::vec3 bend{0.f, 0.f, 5.f};
  // The bisector of the headings +z and +x. A zero dot product means that the ring vertex lies in
  // the plane through the bend at right angles to it.
  const glm::vec3 mitre = glm::normalize(glm::vec3(1.f, 0.f, 1.f));
  for (std::size_t k = 0; k < 8; ++k) {
    EXPECT_NEAR(glm::dot(v[8 + k] - bend, mitre), 0.f,
                1e-4f);  // at 45 degrees to both segments
    // After the bend the ring is square to the last segment and as large as the
    // first.
    EXPECT_NEAR(v[16 + k].x, 5.f, 1e-4f);
    // Ring vertices keep the same distance from the path point as in the first ring, so the mitre
    // must not carry its stretching on to the next ring.
    EXPECT_NEAR(glm::distance(v[16 + k], glm::vec3(5.f, 0.f, 5.f)), glm::distance(v[k], glm::vec3(0.f)),
                1e-4f);
  }
}

TEST_F(LineGeneratorTest, FewerThanTwoChildrenLeaveAnEmptyMesh) {
  auto* line = Make({{1.f, 2.f, 3.f}});
  app.Frame();
  // The mesh object exists even without a usable path, but it stays empty. GetPoints returns null
  // in that case, so its result needs a check before use.
  ASSERT_TRUE(line->mesh());
  EXPECT_EQ(line->mesh()->vertexCount(), 0);
  EXPECT_EQ(filter->sharedMesh(), nullptr);  // not handed on
  EXPECT_EQ(line->GetPoints(), nullptr);
}

// With _update the mesh is rebuilt each frame in place, following the children,
// and reaches the collider.
TEST_F(LineGeneratorTest, UpdateRebuildsTheSameMeshEveryFrame) {
  auto* line = Make({{0.f, 0.f, 0.f}, {0.f, 0.f, 4.f}});
  auto* collider = line->gameObject()->AddComponent<platform::MeshCollider>();
  line->_update = true;
  app.Frame();
  const auto mesh = line->mesh();
  // The mesh is reused, so the pointer cannot reveal a rebuild. The version number can.
  const auto first = mesh->version();
  EXPECT_EQ(collider->sharedMesh(), mesh);
  line->transform()->GetChild(1)->SetLocalPosition({0.f, 0.f, 8.f});
  app.Frame();
  EXPECT_EQ(line->mesh(), mesh);
  EXPECT_GT(mesh->version(), first);
  EXPECT_NEAR(mesh->bounds().size().z, 8.f, 1e-3f);
  // The longer path of 8 units has 9 rings, so the rebuild must also change the vertex count and
  // not just move vertices.
  EXPECT_EQ(mesh->vertexCount(), 9 * 8 + 12);
}

}  // namespace
