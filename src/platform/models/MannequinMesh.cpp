#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include "platform/models/Mannequin.h"

#include "platform/render/Mesh.h"

namespace platform {

namespace {

using B = HumanBodyBones;

constexpr float kPi = std::numbers::pi_v<float>;

// The bones that carry a ring of vertices: `second` takes `blend` of the weight.
struct Carry {
  B first;
  B second;
  float blend = 0.f;
};

Carry Rigid(B bone) {
  return {bone, bone, 0.f};
}

// One cross-section of a piece: `at` along the piece's axis, half-widths across it (side, front), the
// centre's offset in the section's plane, and how square the section is (2 an ellipse, higher a rounded box).
// A ring with zero half-widths is a pole, a single vertex that closes the piece.
struct Ring {
  float at;
  glm::vec2 radii;
  Carry carry;
  glm::vec2 offset{0.f};
  float squareness = 2.f;
};

// How finely the pieces are cut: the main pass's body, or the shadow map's stand-in.
struct Detail {
  int trunk;  // around the trunk
  int limb;   // around arms and legs
  int capRings;
  int headSegments;
  int headRings;
  int small;  // around hands, feet and joint balls
};
constexpr Detail kMainDetail{16, 10, 2, 14, 10, 10};
constexpr Detail kShadowDetail{8, 6, 1, 8, 6, 6};

// Collects pieces (lofts of rings along a straight axis) into one skinned mesh in the root's space. Every
// joint of the skeleton only turns, so a piece that ends in a sphere around its joint stays closed against
// its neighbour in every pose; where a joint bends a soft part (waist, neck, toes) the rings blend between
// the bones and the surface bends instead of tearing.
class SkinBuilder {
 public:
  explicit SkinBuilder(const MannequinParams& p) : _p(p.Sanitized()) {}

  glm::vec3 At(B bone) const { return MannequinBonePosition(_p, bone); }
  float h() const { return _p.height; }
  float b() const { return _p.build; }

  // Rings along `axis` from `origin`; `side` is the direction of each ring's first half-width.
  void Loft(const glm::vec3& origin, const glm::vec3& axis, const glm::vec3& side,
            const std::vector<Ring>& rings, int segments) {
    const glm::vec3 u = glm::normalize(axis);
    const glm::vec3 s = glm::normalize(side - u * glm::dot(side, u));
    const glm::vec3 f = glm::cross(u, s);
    const auto base = static_cast<std::uint32_t>(_vertices.size());
    std::vector<std::uint32_t> firstOfRing;
    std::vector<glm::vec3> centres;
    for (const Ring& r : rings) {
      firstOfRing.push_back(static_cast<std::uint32_t>(_vertices.size()));
      centres.push_back(origin + u * r.at + s * r.offset.x + f * r.offset.y);
      const int count = IsPole(r) ? 1 : segments;
      for (int i = 0; i < count; ++i) {
        const float angle = 2.f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float e = 2.f / r.squareness;
        const float c = std::copysign(std::pow(std::abs(std::cos(angle)), e), std::cos(angle));
        const float n = std::copysign(std::pow(std::abs(std::sin(angle)), e), std::sin(angle));
        AddVertex(centres.back() + s * (c * r.radii.x) + f * (n * r.radii.y), r.carry);
      }
    }
    // Triangles face away from a point inside the piece: the middle of their band, or for the fan round a
    // pole the centre of the ring beyond it (a flat end gives no sideways hint).
    auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, const glm::vec3& inside) {
      const glm::vec3 n = glm::cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
      if (glm::dot(n, n) < 1e-14f) return;
      const glm::vec3 centroid = (_vertices[a] + _vertices[b] + _vertices[c]) / 3.f;
      if (glm::dot(n, centroid - inside) < 0.f) std::swap(b, c);
      _indices.insert(_indices.end(), {a, b, c});
    };
    const auto segs = static_cast<std::uint32_t>(segments);
    const std::size_t last = rings.size() - 1;
    for (std::size_t k = 0; k < last; ++k) {
      const std::uint32_t r0 = firstOfRing[k];
      const std::uint32_t r1 = firstOfRing[k + 1];
      const bool pole0 = IsPole(rings[k]);
      const bool pole1 = IsPole(rings[k + 1]);
      if (pole0 && pole1) continue;
      const glm::vec3 inside = pole0   ? centres[std::min(k + 2, last)]
                               : pole1 ? centres[k >= 1 ? k - 1 : 0]
                                       : (centres[k] + centres[k + 1]) * 0.5f;
      for (std::uint32_t i = 0; i < segs; ++i) {
        const std::uint32_t j = (i + 1) % segs;
        if (pole0) {
          triangle(r0, r1 + i, r1 + j, inside);
        } else if (pole1) {
          triangle(r0 + i, r0 + j, r1, inside);
        } else {
          triangle(r0 + i, r0 + j, r1 + j, inside);
          triangle(r0 + i, r1 + j, r1 + i, inside);
        }
      }
    }
    SmoothNormals(base);
  }

  // An ellipsoid carried by one bone; its first radius lies along `side`, its second along the axis.
  void Ellipsoid(B bone, const glm::vec3& centre, const glm::vec3& axis, const glm::vec3& side,
                 const glm::vec3& radii, int segments, int rings) {
    std::vector<Ring> list;
    for (int k = 0; k <= rings; ++k) {
      const float angle = kPi * static_cast<float>(k) / static_cast<float>(rings);
      const float across = k == 0 || k == rings ? 0.f : std::sin(angle);
      list.push_back({-std::cos(angle) * radii.y, glm::vec2(radii.x, radii.z) * across, Rigid(bone)});
    }
    Loft(centre, axis, side, list, segments);
  }
  // An upright ellipsoid (radii x, y, z in the root's axes).
  void Ellipsoid(B bone, const glm::vec3& centre, const glm::vec3& radii, int segments, int rings) {
    Ellipsoid(bone, centre, {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}, radii, segments, rings);
  }
  // A sphere around a joint, turning with `bone` about its own centre.
  void Ball(B bone, float radius, int segments) {
    Ellipsoid(bone, At(bone), glm::vec3(radius), segments, std::max(4, segments / 2));
  }

  // A tapered capsule carried by `bone` from joint a to joint c: spheres of radius ra and rc centred on
  // the joints, so the piece stays closed against its neighbours however the joints turn.
  void Segment(B bone, const glm::vec3& a, const glm::vec3& c, float ra, float rc, int segments,
               int capRings) {
    const glm::vec3 axis = c - a;
    const float length = glm::length(axis);
    const glm::vec3 u = axis / length;
    const glm::vec3 side = std::abs(u.y) > 0.9f ? glm::vec3(1.f, 0.f, 0.f) : glm::vec3(0.f, 1.f, 0.f);
    std::vector<Ring> list{{-ra, glm::vec2(0.f), Rigid(bone)}};
    for (int k = 1; k <= capRings; ++k) {
      const float angle = 0.5f * kPi * static_cast<float>(k) / static_cast<float>(capRings + 1);
      list.push_back({-ra * std::cos(angle), glm::vec2(ra * std::sin(angle)), Rigid(bone)});
    }
    list.push_back({0.f, glm::vec2(ra), Rigid(bone)});
    list.push_back({length, glm::vec2(rc), Rigid(bone)});
    for (int k = capRings; k >= 1; --k) {
      const float angle = 0.5f * kPi * static_cast<float>(k) / static_cast<float>(capRings + 1);
      list.push_back({length + rc * std::cos(angle), glm::vec2(rc * std::sin(angle)), Rigid(bone)});
    }
    list.push_back({length + rc, glm::vec2(0.f), Rigid(bone)});
    Loft(a, u, side, list, segments);
  }

  std::shared_ptr<Mesh> Build() {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(std::move(_vertices));
    mesh->SetNormals(std::move(_normals));
    mesh->SetBoneWeights(std::move(_weights));
    std::vector<glm::mat4> bindposes;
    for (int i = 0; i < kHumanBoneCount; ++i) {
      bindposes.push_back(glm::inverse(glm::translate(glm::mat4(1.f), At(BoneAt(i)))));
    }
    mesh->SetBindposes(bindposes);
    mesh->SetTriangles(std::move(_indices));
    return mesh;
  }

 private:
  static bool IsPole(const Ring& r) { return r.radii.x <= 0.f && r.radii.y <= 0.f; }

  void AddVertex(const glm::vec3& position, const Carry& carry) {
    _vertices.push_back(position);
    BoneWeight w;
    // The heavier bone first.
    const bool swap = carry.blend > 0.5f;
    w.boneIndex = {Index(swap ? carry.second : carry.first), Index(swap ? carry.first : carry.second), 0, 0};
    w.weight = {swap ? carry.blend : 1.f - carry.blend, swap ? 1.f - carry.blend : carry.blend, 0.f, 0.f};
    _weights.push_back(w);
  }

  // Area-weighted face normals of the piece that starts at vertex `base`.
  void SmoothNormals(std::uint32_t base) {
    _normals.resize(_vertices.size(), glm::vec3(0.f));
    for (std::size_t t = 0; t + 2 < _indices.size(); t += 3) {
      if (_indices[t] < base) continue;
      const glm::vec3 n = glm::cross(_vertices[_indices[t + 1]] - _vertices[_indices[t]],
                                     _vertices[_indices[t + 2]] - _vertices[_indices[t]]);
      for (int k = 0; k < 3; ++k) _normals[_indices[t + static_cast<std::size_t>(k)]] += n;
    }
    for (std::size_t i = base; i < _normals.size(); ++i) {
      const float len = glm::length(_normals[i]);
      _normals[i] = len > 1e-20f ? _normals[i] / len : glm::vec3(0.f, 1.f, 0.f);
    }
  }

  MannequinParams _p;
  std::vector<glm::vec3> _vertices;
  std::vector<glm::vec3> _normals;
  std::vector<BoneWeight> _weights;
  std::vector<std::uint32_t> _indices;
};

struct Side {
  B shoulder, upperArm, lowerArm, hand, upperLeg, lowerLeg, foot, toes;
  float sign;
};
constexpr Side kSides[] = {
    {B::LeftShoulder, B::LeftUpperArm, B::LeftLowerArm, B::LeftHand, B::LeftUpperLeg, B::LeftLowerLeg,
     B::LeftFoot, B::LeftToes, -1.f},
    {B::RightShoulder, B::RightUpperArm, B::RightLowerArm, B::RightHand, B::RightUpperLeg, B::RightLowerLeg,
     B::RightFoot, B::RightToes, 1.f},
};

float Smooth(float from, float to, float x) {
  const float t = std::clamp((x - from) / (to - from), 0.f, 1.f);
  return t * t * (3.f - 2.f * t);
}

// Where the trunk's rings hand over from one bone to the next, in units of the height.
constexpr float kWaistFrom = 0.552f, kWaistTo = 0.608f;
constexpr float kChestFrom = 0.652f, kChestTo = 0.708f;
// The neck turns with the head above the head's joint only, so the twist never narrows it at the joint.
constexpr float kNeckFrom = 0.866f, kNeckTo = 0.902f;

// Pelvis to the base of the neck in one surface: the waist and the chest bend with the spine.
void AddTrunk(SkinBuilder& s, int segments) {
  const float h = s.h();
  const float b = s.b();
  struct Level {
    float y, halfWidth, halfDepth;
  };
  constexpr Level kLevels[] = {
      {0.446f, 0.f, 0.f},       {0.452f, 0.040f, 0.036f}, {0.470f, 0.072f, 0.056f}, {0.498f, 0.089f, 0.063f},
      {0.530f, 0.091f, 0.064f}, {0.556f, 0.085f, 0.059f}, {0.580f, 0.078f, 0.055f}, {0.610f, 0.080f, 0.056f},
      {0.645f, 0.086f, 0.060f}, {0.680f, 0.094f, 0.064f}, {0.716f, 0.100f, 0.067f}, {0.755f, 0.103f, 0.067f},
      {0.788f, 0.101f, 0.063f}, {0.810f, 0.088f, 0.055f}, {0.826f, 0.058f, 0.042f}, {0.835f, 0.030f, 0.026f},
      {0.838f, 0.f, 0.f},
  };
  std::vector<Ring> rings;
  for (const Level& l : kLevels) {
    const Carry carry = l.y < 0.63f ? Carry{B::Hips, B::Spine, Smooth(kWaistFrom, kWaistTo, l.y)}
                                    : Carry{B::Spine, B::Chest, Smooth(kChestFrom, kChestTo, l.y)};
    rings.push_back({l.y * h, glm::vec2(l.halfWidth, l.halfDepth) * (h * b), carry});
  }
  s.Loft(glm::vec3(0.f), {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}, rings, segments);
}

// From inside the chest into the head, bending from the neck bone into the head's.
void AddNeck(SkinBuilder& s, int segments) {
  const float h = s.h();
  const float r = 0.026f * h * s.b();
  std::vector<Ring> rings;
  constexpr std::pair<float, float> kLevels[] = {{0.800f, 0.f},   {0.808f, 0.75f}, {0.818f, 1.f},
                                                 {0.848f, 0.96f}, {0.874f, 1.f},   {0.898f, 0.96f},
                                                 {0.912f, 0.f}};
  for (const auto& [y, scale] : kLevels) {
    rings.push_back({y * h, glm::vec2(r * scale), Carry{B::Neck, B::Head, Smooth(kNeckFrom, kNeckTo, y)}});
  }
  s.Loft(glm::vec3(0.f), {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}, rings, segments);
}

// Heel to toe tips with a flat sole on the soles' plane of the rest pose; the front bends with the toes.
void AddFoot(SkinBuilder& s, const Side& side, int segments) {
  const float h = s.h();
  const float b = s.b();
  const glm::vec3 ankle = s.At(side.foot);
  const float toesZ = s.At(side.toes).z - ankle.z;
  const float soleY = 0.001f * h - ankle.y;  // just above the ground, so the sole never cuts into it
  struct Level {
    float z, halfWidth, halfHeight;
  };
  // Inside the ragdoll's foot box, so a lying foot rests on its collider.
  constexpr Level kLevels[] = {{-0.034f, 0.f, 0.f},      {-0.030f, 0.018f, 0.016f}, {-0.020f, 0.025f, 0.024f},
                               {0.000f, 0.028f, 0.026f}, {0.030f, 0.029f, 0.022f},  {0.062f, 0.030f, 0.017f},
                               {0.090f, 0.028f, 0.013f}, {0.106f, 0.022f, 0.010f},  {0.113f, 0.f, 0.f}};
  std::vector<Ring> rings;
  for (const Level& l : kLevels) {
    // A pole sits at the height of the heel's and the toes' middle.
    const float middle = (l.halfHeight > 0.f ? l.halfHeight : 0.012f) * h;
    const Carry carry{side.foot, side.toes, Smooth(toesZ - 0.025f * h, toesZ + 0.008f * h, l.z * h)};
    rings.push_back({l.z * h, glm::vec2(l.halfWidth * b * h, l.halfHeight * h), carry,
                     glm::vec2(0.f, soleY + middle), 3.f});
  }
  // The axis runs forward; the section's first half-width is across the foot, the second upwards.
  s.Loft(ankle, {0.f, 0.f, 1.f}, {1.f, 0.f, 0.f}, rings, segments);
}

// Everything in the body's colour; `joints` says whether the black joint balls are drawn with it (the
// shadow's stand-in has no separate joints mesh).
void AddBody(SkinBuilder& s, const Detail& d) {
  const float h = s.h();
  const float b = s.b();
  AddTrunk(s, d.trunk);
  AddNeck(s, std::max(10, d.limb));  // thin and bent hardest: the same in the shadow
  s.Ellipsoid(B::Head, s.At(B::Head) + glm::vec3(0.f, 0.066f * h, 0.006f * h),
              {0.054f * h, 0.066f * h, 0.060f * h}, d.headSegments, d.headRings);
  for (const Side& side : kSides) {
    // Collarbone into the shoulder ball: the shoulders can shrug without leaving the chest.
    s.Segment(side.shoulder, s.At(side.shoulder), s.At(side.upperArm), 0.036f * h * b, 0.032f * h * b, d.limb,
              d.capRings);
    s.Segment(side.upperArm, s.At(side.upperArm), s.At(side.lowerArm), 0.032f * h * b, 0.026f * h * b, d.limb,
              d.capRings);
    s.Segment(side.lowerArm, s.At(side.lowerArm), s.At(side.hand), 0.025f * h * b, 0.019f * h * b, d.limb,
              d.capRings);
    const glm::vec3 out(side.sign, 0.f, 0.f);
    s.Ellipsoid(side.hand, s.At(side.hand) + out * (0.052f * h), out, {0.f, 0.f, 1.f},
                {0.027f * h, 0.048f * h, 0.015f * h}, d.small, std::max(4, d.small * 3 / 5));
    s.Segment(side.upperLeg, s.At(side.upperLeg), s.At(side.lowerLeg), 0.052f * h * b, 0.040f * h * b,
              d.limb + 2, d.capRings);
    s.Segment(side.lowerLeg, s.At(side.lowerLeg), s.At(side.foot), 0.038f * h * b, 0.027f * h * b, d.limb + 2,
              d.capRings);
    AddFoot(s, side, d.small);
  }
}

}  // namespace

std::shared_ptr<Mesh> MakeMannequinBodyMesh(const MannequinParams& params) {
  SkinBuilder s(params);
  AddBody(s, kMainDetail);
  return s.Build();
}

std::shared_ptr<Mesh> MakeMannequinShadowMesh(const MannequinParams& params) {
  SkinBuilder s(params);
  AddBody(s, kShadowDetail);
  return s.Build();
}

std::shared_ptr<Mesh> MakeMannequinJointsMesh(const MannequinParams& params) {
  SkinBuilder s(params);
  const float h = s.h();
  const float b = s.b();
  const int n = kMainDetail.small;
  // The balls stand a good way proud of the limbs' ends (more than the facets of either), so they read as
  // joints instead of flickering through them. The waist's belt sits just proud of the trunk where it bends.
  s.Ellipsoid(B::Spine, s.At(B::Spine), {0.086f * h * b, 0.015f * h, 0.063f * h * b}, kMainDetail.trunk, 4);
  s.Ball(B::Neck, 0.031f * h * b, n);
  for (const Side& side : kSides) {
    s.Ball(side.upperArm, 0.040f * h * b, n);
    s.Ball(side.lowerArm, 0.031f * h * b, n);
    s.Ball(side.hand, 0.023f * h * b, 8);
    // The big balls of the legs get finer facets: their seams with the limbs show most.
    s.Ball(side.upperLeg, 0.058f * h * b, n + 2);
    s.Ball(side.lowerLeg, 0.047f * h * b, n + 2);
    s.Ball(side.foot, 0.033f * h * b, n);
  }
  return s.Build();
}

}  // namespace platform
