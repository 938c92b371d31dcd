#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The bones of a humanoid, in a fixed order: parents before their children, the left side before the right.
// `LastBone` ends the list; loops walk up to it and never use it as a bone.
enum class HumanBodyBones : std::int32_t {
  Hips = 0,
  Spine,
  Chest,
  Neck,
  Head,
  LeftShoulder,
  LeftUpperArm,
  LeftLowerArm,
  LeftHand,
  RightShoulder,
  RightUpperArm,
  RightLowerArm,
  RightHand,
  LeftUpperLeg,
  LeftLowerLeg,
  LeftFoot,
  LeftToes,
  RightUpperLeg,
  RightLowerLeg,
  RightFoot,
  RightToes,
  LastBone
};

inline constexpr int kHumanBoneCount = static_cast<int>(HumanBodyBones::LastBone);

// "Hips", "LeftUpperArm", ...; "LastBone" for the marker.
std::string_view HumanBoneName(HumanBodyBones bone);
std::optional<HumanBodyBones> HumanBoneFromName(std::string_view name);
// The humanoid parent of a bone (Hips has none). Shoulders hang from the chest, legs from the hips.
std::optional<HumanBodyBones> HumanBoneParent(HumanBodyBones bone);

constexpr int Index(HumanBodyBones bone) {
  return static_cast<int>(bone);
}
constexpr HumanBodyBones BoneAt(int index) {
  return static_cast<HumanBodyBones>(index);
}

}  // namespace platform
