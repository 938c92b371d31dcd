/*
 * Answers questions about humanoid bones from one constant table indexed by the enum's value.
 * Finding a name or a parent from a bone is a range check and an index, while finding a bone from
 * its name scans the table for an exact, case-sensitive match. Values outside the range give an
 * empty result instead of an error.
 */
#include "platform/animation/HumanBodyBones.h"

#include <array>

namespace platform {

namespace {

using B = HumanBodyBones;

struct BoneInfo {
  std::string_view name;
  std::optional<B> parent;
};

// Entries are matched to bones by position alone, so they must stay in the enum's order. The extra
// last entry gives the marker a name.
constexpr std::array<BoneInfo, kHumanBoneCount + 1> kBones = {{
    {"Hips", std::nullopt},
    {"Spine", B::Hips},
    {"Chest", B::Spine},
    {"Neck", B::Chest},
    {"Head", B::Neck},
    {"LeftShoulder", B::Chest},
    {"LeftUpperArm", B::LeftShoulder},
    {"LeftLowerArm", B::LeftUpperArm},
    {"LeftHand", B::LeftLowerArm},
    {"RightShoulder", B::Chest},
    {"RightUpperArm", B::RightShoulder},
    {"RightLowerArm", B::RightUpperArm},
    {"RightHand", B::RightLowerArm},
    {"LeftUpperLeg", B::Hips},
    {"LeftLowerLeg", B::LeftUpperLeg},
    {"LeftFoot", B::LeftLowerLeg},
    {"LeftToes", B::LeftFoot},
    {"RightUpperLeg", B::Hips},
    {"RightLowerLeg", B::RightUpperLeg},
    {"RightFoot", B::RightLowerLeg},
    {"RightToes", B::RightFoot},
    {"LastBone", std::nullopt},
}};

}  // namespace

std::string_view HumanBoneName(HumanBodyBones bone) {
  const int i = Index(bone);
  if (i < 0 || i > kHumanBoneCount) return {};
  return kBones[static_cast<std::size_t>(i)].name;
}

std::optional<HumanBodyBones> HumanBoneFromName(std::string_view name) {
  // Stops before the marker, so "LastBone" gives no bone although `HumanBoneName` can return it.
  for (int i = 0; i < kHumanBoneCount; ++i) {
    if (kBones[static_cast<std::size_t>(i)].name == name) return BoneAt(i);
  }
  return std::nullopt;
}

std::optional<HumanBodyBones> HumanBoneParent(HumanBodyBones bone) {
  const int i = Index(bone);
  if (i < 0 || i >= kHumanBoneCount) return std::nullopt;
  return kBones[static_cast<std::size_t>(i)].parent;
}

}  // namespace platform
