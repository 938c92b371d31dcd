#pragma once

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/animation/Animator.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace test {

// A mannequin's skinned surfaces as posed: vertices moved on the CPU as the device moves them, and whether
// a point lies inside the closed pieces.
class PosedSurface {
 public:
  void Add(const platform::Mesh& mesh, const std::vector<glm::mat4>& skin) {
    const auto base = static_cast<std::uint32_t>(_vertices.size());
    for (std::size_t i = 0; i < mesh.vertices().size(); ++i) {
      const platform::BoneWeight& w = mesh.boneWeights()[i];
      glm::vec3 p(0.f);
      for (int k = 0; k < 4; ++k) {
        const auto bone = static_cast<std::size_t>(w.boneIndex[static_cast<std::size_t>(k)]);
        if (w.weight[k] > 0.f) p += w.weight[k] * glm::vec3(skin[bone] * glm::vec4(mesh.vertices()[i], 1.f));
      }
      _vertices.push_back(p);
    }
    for (std::uint32_t index : mesh.triangles()) _indices.push_back(base + index);
  }
  void Add(platform::SkinnedMeshRenderer& renderer) {
    Add(*renderer.sharedMesh(), renderer.ComputeSkinMatrices());
  }

  // How many closed pieces hold the point (solid angles of the front faces, summed): 0 outside.
  float Winding(const glm::vec3& p) const {
    double total = 0.0;
    for (std::size_t t = 0; t + 2 < _indices.size(); t += 3) {
      const glm::dvec3 a = glm::dvec3(_vertices[_indices[t]] - p);
      const glm::dvec3 b = glm::dvec3(_vertices[_indices[t + 1]] - p);
      const glm::dvec3 c = glm::dvec3(_vertices[_indices[t + 2]] - p);
      const double la = glm::length(a), lb = glm::length(b), lc = glm::length(c);
      const double num = glm::dot(a, glm::cross(b, c));
      const double den = la * lb * lc + glm::dot(a, b) * lc + glm::dot(b, c) * la + glm::dot(c, a) * lb;
      total += 2.0 * std::atan2(num, den);
    }
    return static_cast<float>(total / (4.0 * std::numbers::pi));
  }

  float Lowest() const {
    float low = 1e9f;
    for (const glm::vec3& v : _vertices) low = std::min(low, v.y);
    return low;
  }

 private:
  std::vector<glm::vec3> _vertices;
  std::vector<std::uint32_t> _indices;
};

// The points round every joint of the posed skeleton (a ball of a little less than the body's thickness
// there) and along every bone between joints that lie outside the surface: where the body has torn open.
inline std::vector<std::string> Holes(const PosedSurface& surface, platform::Animator& animator, float height,
                                      float build) {
  using B = platform::HumanBodyBones;
  struct Probe {
    B bone;
    float radius;  // times height, for a build of 1 or less
  };
  // clang-format off
  static constexpr Probe kProbes[] = {
      {B::Hips, 0.045f},        {B::Spine, 0.040f},        {B::Chest, 0.045f},       {B::Neck, 0.020f},
      {B::Head, 0.019f},        {B::LeftShoulder, 0.028f}, {B::LeftUpperArm, 0.026f}, {B::LeftLowerArm, 0.020f},
      {B::LeftHand, 0.014f},    {B::LeftUpperLeg, 0.040f}, {B::LeftLowerLeg, 0.031f}, {B::LeftFoot, 0.021f},
      {B::LeftToes, 0.008f},
  };
  // clang-format on
  std::vector<std::string> holes;
  auto check = [&](const glm::vec3& p, const std::string& where) {
    if (surface.Winding(p) < 0.5f) holes.push_back(where);
  };
  for (bool right : {false, true}) {
    for (const Probe& probe : kProbes) {
      B bone = probe.bone;
      const std::string name(platform::HumanBoneName(bone));
      if (right && name.rfind("Left", 0) != 0) continue;
      if (right) bone = *platform::HumanBoneFromName("Right" + name.substr(4));
      const std::string label(platform::HumanBoneName(bone));
      const glm::vec3 at = animator.GetBoneTransform(bone)->position();
      // Heads, hands and feet keep their size whatever the build; the probes go by the slenderest.
      const float r = probe.radius * height * std::min(build, 1.f);
      check(at, label);
      // The six axes and the eight diagonals.
      for (int x = -1; x <= 1; ++x) {
        for (int y = -1; y <= 1; ++y) {
          for (int z = -1; z <= 1; ++z) {
            const int nonZero = (x != 0) + (y != 0) + (z != 0);
            if (nonZero == 1 || nonZero == 3)
              check(at + r * glm::normalize(glm::vec3(x, y, z)), label + " side");
          }
        }
      }
      if (const auto parent = platform::HumanBoneParent(bone)) {
        const glm::vec3 from = animator.GetBoneTransform(*parent)->position();
        for (float t : {0.25f, 0.5f, 0.75f}) check(glm::mix(from, at, t), label + " bone");
      }
    }
  }
  return holes;
}

}  // namespace test
