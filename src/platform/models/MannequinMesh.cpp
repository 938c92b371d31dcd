#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include "platform/core/MathUtil.h"
#include "platform/models/Mannequin.h"

#include "platform/render/Mesh.h"

namespace platform {

namespace {

using B = HumanBodyBones;

// Collects rigid pieces, each moved by one bone, into one skinned mesh in the root's space.
class SkinBuilder {
 public:
  explicit SkinBuilder(const MannequinParams& p) : _p(p.Sanitized()) {}

  glm::vec3 At(B bone) const { return MannequinBonePosition(_p, bone); }
  float h() const { return _p.height; }
  float b() const { return _p.build; }

  // An ellipsoid with these radii.
  void Ellipsoid(B bone, const glm::vec3& center, const glm::vec3& radii) {
    const auto unit = Mesh::CreateSphere(1.f, 20, 12);
    Append(
        *unit, bone, [&](const glm::vec3& v) { return center + v * radii; },
        [&](const glm::vec3& n) { return glm::normalize(n / radii); });
  }
  // A capsule from a to b (caps included).
  void Capsule(B bone, const glm::vec3& a, const glm::vec3& b, float radius) {
    const float length = std::max(glm::length(b - a), 2.f * radius + 1e-4f);
    const auto unit = Mesh::CreateCapsule(radius, length, 16, 5);
    const glm::quat turn = math::FromToRotation(glm::vec3(0.f, 1.f, 0.f), b - a);
    const glm::vec3 mid = (a + b) * 0.5f;
    Append(
        *unit, bone, [&](const glm::vec3& v) { return mid + turn * v; },
        [&](const glm::vec3& n) { return turn * n; });
  }
  // Between two bones, shortened at both ends so the joint balls show.
  void Limb(B bone, B next, float radius, float gapA, float gapB) {
    const glm::vec3 a = At(bone);
    const glm::vec3 c = At(next);
    const glm::vec3 dir = glm::normalize(c - a);
    Capsule(bone, a + dir * gapA, c - dir * gapB, radius);
  }

  std::shared_ptr<Mesh> Build() {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(std::move(_vertices));
    mesh->SetNormals(std::move(_normals));
    mesh->SetUVs(std::move(_uv));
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
  template <class P, class N>
  void Append(const Mesh& piece, B bone, P&& place, N&& turn) {
    const auto base = static_cast<std::uint32_t>(_vertices.size());
    const auto& v = piece.vertices();
    const auto& n = piece.normals();
    for (std::size_t i = 0; i < v.size(); ++i) {
      _vertices.push_back(place(v[i]));
      _normals.push_back(i < n.size() ? turn(n[i]) : glm::vec3(0.f, 1.f, 0.f));
      _uv.push_back(i < piece.uv().size() ? piece.uv()[i] : glm::vec2(0.f));
      BoneWeight w;
      w.boneIndex = {Index(bone), 0, 0, 0};
      w.weight = {1.f, 0.f, 0.f, 0.f};
      _weights.push_back(w);
    }
    for (std::uint32_t i : piece.triangles()) _indices.push_back(base + i);
  }

  MannequinParams _p;
  std::vector<glm::vec3> _vertices;
  std::vector<glm::vec3> _normals;
  std::vector<glm::vec2> _uv;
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

}  // namespace

std::shared_ptr<Mesh> MakeMannequinBodyMesh(const MannequinParams& params) {
  SkinBuilder s(params);
  const float h = s.h();
  const float b = s.b();
  const glm::vec3 up(0.f, 1.f, 0.f);
  // Trunk: pelvis, belly, ribcage, neck, head.
  s.Ellipsoid(B::Hips, s.At(B::Hips) - up * (0.012f * h), {0.092f * h * b, 0.058f * h, 0.064f * h * b});
  s.Ellipsoid(B::Spine, s.At(B::Spine) + up * (0.045f * h), {0.080f * h * b, 0.055f * h, 0.056f * h * b});
  s.Ellipsoid(B::Chest, s.At(B::Chest) + up * (0.062f * h) + glm::vec3(0.f, 0.f, 0.004f * h),
              {0.102f * h * b, 0.085f * h, 0.066f * h * b});
  s.Capsule(B::Neck, s.At(B::Neck) - up * (0.005f * h), s.At(B::Head) + up * (0.02f * h), 0.026f * h * b);
  s.Ellipsoid(B::Head, s.At(B::Head) + glm::vec3(0.f, 0.066f * h, 0.006f * h),
              {0.054f * h, 0.066f * h, 0.060f * h});
  for (const Side& side : kSides) {
    s.Limb(side.upperArm, side.lowerArm, 0.031f * h * b, 0.03f * h, 0.02f * h);
    s.Limb(side.lowerArm, side.hand, 0.025f * h * b, 0.018f * h, 0.014f * h);
    s.Ellipsoid(side.hand, s.At(side.hand) + glm::vec3(side.sign * 0.052f * h, 0.f, 0.f),
                {0.046f * h, 0.013f * h, 0.027f * h});
    s.Limb(side.upperLeg, side.lowerLeg, 0.050f * h * b, 0.03f * h, 0.026f * h);
    s.Limb(side.lowerLeg, side.foot, 0.036f * h * b, 0.02f * h, 0.02f * h);
    s.Ellipsoid(side.foot, s.At(side.foot) + glm::vec3(0.f, -0.021f * h, 0.030f * h),
                {0.030f * h * b, 0.022f * h, 0.060f * h});
    s.Ellipsoid(side.toes, s.At(side.toes) + glm::vec3(0.f, -0.003f * h, 0.022f * h),
                {0.028f * h * b, 0.012f * h, 0.030f * h});
  }
  return s.Build();
}

std::shared_ptr<Mesh> MakeMannequinJointsMesh(const MannequinParams& params) {
  SkinBuilder s(params);
  const float h = s.h();
  const float b = s.b();
  const float r = 1.f;
  s.Ellipsoid(B::Spine, s.At(B::Spine) + glm::vec3(0.f, 0.f, 0.f),
              {0.078f * h * b, 0.016f * h, 0.054f * h * b});
  s.Ellipsoid(B::Neck, s.At(B::Neck), glm::vec3(0.030f * h * b * r));
  for (const Side& side : kSides) {
    s.Ellipsoid(side.upperArm, s.At(side.upperArm), glm::vec3(0.036f * h * b));
    s.Ellipsoid(side.lowerArm, s.At(side.lowerArm), glm::vec3(0.027f * h * b));
    s.Ellipsoid(side.hand, s.At(side.hand), glm::vec3(0.021f * h * b));
    s.Ellipsoid(side.upperLeg, s.At(side.upperLeg), glm::vec3(0.048f * h * b));
    s.Ellipsoid(side.lowerLeg, s.At(side.lowerLeg), glm::vec3(0.037f * h * b));
    s.Ellipsoid(side.foot, s.At(side.foot), glm::vec3(0.029f * h * b));
  }
  return s.Build();
}

}  // namespace platform
