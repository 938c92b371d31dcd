// The procedural shapes of Mesh.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/render/Mesh.h"

namespace platform {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Collects vertices and triangles; every triangle is turned so that its front face looks along `outward`.
struct ShapeBuilder {
  // The three vertex arrays run in parallel: index i in each describes the same vertex.
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<std::uint32_t> indices;

  std::uint32_t Vertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
    positions.push_back(p);
    normals.push_back(n);
    uvs.push_back(uv);
    return static_cast<std::uint32_t>(positions.size() - 1);
  }

  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, const glm::vec3& outward) {
    // The cross product points to the side from which a, b, c run counter-clockwise, and its
    // length is twice the triangle's area.
    const glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    if (glm::dot(n, n) < 1e-14f) return;  // collapsed at a pole
    // Swapping two corners reverses the winding, so callers may pass corners in either direction.
    if (glm::dot(n, outward) < 0.f) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
  }

  // Corners in order around the quad.
  void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, const glm::vec3& outward) {
    // Splits along the a-c diagonal. Where two corners coincide at a pole, one half is dropped and
    // the other still fills the gap.
    Triangle(a, b, c, outward);
    Triangle(a, c, d, outward);
  }

  // Moves the arrays into the mesh, so a builder is good for one Build only.
  std::shared_ptr<Mesh> Build(const char* name) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetName(name);
    mesh->SetVertices(std::move(positions));
    mesh->SetNormals(std::move(normals));
    mesh->SetUVs(std::move(uvs));
    mesh->SetTriangles(std::move(indices));
    return mesh;
  }
};

// Unit circle in the XZ plane: angle 0 is +X, a quarter turn is +Z.
glm::vec3 OnCircle(float angle) {
  return {std::cos(angle), 0.f, std::sin(angle)};
}

// Rows of rings around the Y axis, joined into a band: row r has segments + 1 vertices (the seam repeats).
void JoinRows(ShapeBuilder& s, std::uint32_t first, std::int32_t rows, std::int32_t segments) {
  const auto columns = static_cast<std::uint32_t>(segments + 1);
  for (std::int32_t r = 0; r + 1 < rows; ++r) {
    for (std::uint32_t c = 0; c < static_cast<std::uint32_t>(segments); ++c) {
      // With 4 segments there are 5 columns, so r = 1, c = 2 from first = 0 gives a = 7, b = 12
      // and the quad 7, 8, 13, 12.
      const std::uint32_t a = first + static_cast<std::uint32_t>(r) * columns + c;
      const std::uint32_t b = a + columns;
      // The normals of two opposite corners are summed only to tell outside from inside, so the
      // length does not matter.
      const glm::vec3 outward = s.normals[a] + s.normals[b + 1];
      s.Quad(a, a + 1, b + 1, b, outward);
    }
  }
}

// A sphere-like shape: hemispheres of `radius` whose centres sit at +-halfStraight on Y.
std::shared_ptr<Mesh> RoundedShape(const char* name, float radius, float halfStraight, std::int32_t segments,
                                   std::int32_t rings) {
  ShapeBuilder s;
  segments = std::max(segments, 3);
  rings = std::max(rings, 1);
  const float total = 2.f * (radius + halfStraight);
  std::int32_t rows = 0;
  // Latitudes from the south pole up; each hemisphere gets `rings` steps, the equator appears twice when
  // there is a straight part between the hemispheres.
  auto addRow = [&](float latitude, float yOffset) {
    const float y = std::sin(latitude);
    const float ring = std::cos(latitude);
    // Runs one past the last segment: the final vertex repeats the first position with u = 1, so
    // the texture does not run backwards across the seam.
    for (std::int32_t c = 0; c <= segments; ++c) {
      const float u = static_cast<float>(c) / static_cast<float>(segments);
      // Cosine scales the ring and sine gives the height, so the normal has unit length at every
      // latitude.
      const glm::vec3 n = OnCircle(u * 2.f * kPi) * ring + glm::vec3(0.f, y, 0.f);
      const glm::vec3 p = n * radius + glm::vec3(0.f, yOffset, 0.f);
      // Texture v follows height, not latitude: radius 1 and halfStraight 1 give a total of 4, so
      // the lower equator at y = -1 gets v = 0.25. A zero total would divide by zero, hence the
      // fixed 0.5.
      s.Vertex(p, n, {u, total > 0.f ? p.y / total + 0.5f : 0.5f});
    }
    ++rows;
  };
  for (std::int32_t r = 0; r <= rings; ++r) {
    addRow(-kPi / 2.f + kPi / 2.f * static_cast<float>(r) / static_cast<float>(rings), -halfStraight);
  }
  // Without a straight part, row 0 would repeat the equator just added, so it is skipped. With
  // rings = 2 a sphere gets 5 rows and a capsule 6; the capsule's two equator rows bound its
  // straight wall.
  for (std::int32_t r = halfStraight > 0.f ? 0 : 1; r <= rings; ++r) {
    addRow(kPi / 2.f * static_cast<float>(r) / static_cast<float>(rings), halfStraight);
  }
  JoinRows(s, 0, rows, segments);
  return s.Build(name);
}

}  // namespace

std::shared_ptr<Mesh> Mesh::CreateBox(const glm::vec3& size) {
  ShapeBuilder s;
  const glm::vec3 h = size * 0.5f;
  const glm::vec3 axes[3] = {{1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}};
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.f, -1.f}) {
      const glm::vec3 n = axes[axis] * sign;
      // The other two axes, scaled to half size, span the face. For size (2, 4, 6) and the +X
      // face, u is (0, 2, 0), v is (0, 0, 3) and the first corner is (1, -2, -3).
      const glm::vec3 u = axes[(axis + 1) % 3] * h[(axis + 1) % 3];
      const glm::vec3 v = axes[(axis + 2) % 3] * h[(axis + 2) % 3];
      const glm::vec3 c = n * h[axis];
      // Each face gets its own four vertices, because a corner shared between faces could hold
      // only one normal.
      const std::uint32_t a = s.Vertex(c - u - v, n, {0.f, 0.f});
      const std::uint32_t b = s.Vertex(c + u - v, n, {1.f, 0.f});
      const std::uint32_t d = s.Vertex(c + u + v, n, {1.f, 1.f});
      const std::uint32_t e = s.Vertex(c - u + v, n, {0.f, 1.f});
      s.Quad(a, b, d, e, n);
    }
  }
  return s.Build("Box");
}

std::shared_ptr<Mesh> Mesh::CreateSphere(float radius, std::int32_t segments, std::int32_t rings) {
  // Here rings counts from pole to pole, while RoundedShape wants steps per hemisphere. An odd
  // count rounds down: 7 gives 3 per half, 6 in all.
  return RoundedShape("Sphere", radius, 0.f, segments, std::max(rings / 2, 1));
}

std::shared_ptr<Mesh> Mesh::CreateCapsule(float radius, float height, std::int32_t segments,
                                          std::int32_t capRings) {
  // The height includes both caps: height 2 with radius 0.5 leaves halfStraight 0.5. A height
  // below twice the radius gives a plain sphere of that radius.
  const float halfStraight = std::max(height * 0.5f - radius, 0.f);
  return RoundedShape("Capsule", radius, halfStraight, segments, capRings);
}

std::shared_ptr<Mesh> Mesh::CreateCylinder(float radius, float height, std::int32_t segments) {
  ShapeBuilder s;
  segments = std::max(segments, 3);
  const float h = height * 0.5f;
  for (float y : {-h, h}) {
    for (std::int32_t c = 0; c <= segments; ++c) {
      const float u = static_cast<float>(c) / static_cast<float>(segments);
      const glm::vec3 n = OnCircle(u * 2.f * kPi);
      s.Vertex(n * radius + glm::vec3(0.f, y, 0.f), n, {u, y > 0.f ? 1.f : 0.f});
    }
  }
  // Expects the two wall rows to be the builder's first vertices, so it runs before the caps add
  // theirs.
  JoinRows(s, 0, 2, segments);
  for (float sign : {-1.f, 1.f}) {
    const glm::vec3 n{0.f, sign, 0.f};
    const std::uint32_t centre = s.Vertex(n * h, n, {0.5f, 0.5f});
    for (std::int32_t c = 0; c < segments; ++c) {
      const glm::vec3 p0 = OnCircle(2.f * kPi * static_cast<float>(c) / static_cast<float>(segments));
      const glm::vec3 p1 = OnCircle(2.f * kPi * static_cast<float>(c + 1) / static_cast<float>(segments));
      // The caps do not reuse the wall's rim vertices, whose normals point sideways. The UVs map
      // the rim to a circle in the texture: the point at +X gets (1, 0.5).
      const std::uint32_t a = s.Vertex(p0 * radius + n * h, n, {p0.x * 0.5f + 0.5f, p0.z * 0.5f + 0.5f});
      const std::uint32_t b = s.Vertex(p1 * radius + n * h, n, {p1.x * 0.5f + 0.5f, p1.z * 0.5f + 0.5f});
      s.Triangle(centre, a, b, n);
    }
  }
  return s.Build("Cylinder");
}

std::shared_ptr<Mesh> Mesh::CreatePlane(float width, float depth, std::int32_t divisions) {
  ShapeBuilder s;
  divisions = std::max(divisions, 1);
  const glm::vec3 up{0.f, 1.f, 0.f};
  const auto columns = static_cast<std::uint32_t>(divisions + 1);
  for (std::int32_t z = 0; z <= divisions; ++z) {
    for (std::int32_t x = 0; x <= divisions; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(divisions);
      const float v = static_cast<float>(z) / static_cast<float>(divisions);
      // Subtracting 0.5 centres the plane on the origin, so x runs from -width/2 to width/2.
      s.Vertex({(u - 0.5f) * width, 0.f, (v - 0.5f) * depth}, up, {u, v});
    }
  }
  for (std::uint32_t z = 0; z < static_cast<std::uint32_t>(divisions); ++z) {
    for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(divisions); ++x) {
      // With 2 divisions there are 3 columns, so z = 1, x = 0 gives a = 3 and the quad 3, 4, 7, 6.
      const std::uint32_t a = z * columns + x;
      s.Quad(a, a + 1, a + columns + 1, a + columns, up);
    }
  }
  return s.Build("Plane");
}

}  // namespace platform
