#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/animation/HumanBodyBones.h"
#include "platform/resources/Asset.h"
#include "platform/resources/Resources.h"

namespace platform {

enum class Interpolation : std::uint8_t {
  Linear,  // straight between keys
  Smooth,  // Catmull-Rom through the keys; flat at both ends of a clip that does not loop
};

// A keyframed 3D value: Euler degrees for rotations, units for positions.
struct VectorCurve {
  struct Key {
    float time = 0.f;
    glm::vec3 value{0.f};
  };
  Interpolation interpolation = Interpolation::Smooth;
  std::vector<Key> keys;  // at least one, times strictly increasing

  // `time` already wrapped into [0, length) for a looping clip (where the last key runs into the first one
  // again at `length`), or clamped into [0, length] otherwise.
  glm::vec3 Evaluate(float time, float length, bool loop) const;
};

// One sampled or blended pose, in the terms of a clip: every rotation is relative to the bone's rest
// (bind) rotation, the hips offset is relative to the rest hips position in units of the character's hips
// height, and the root offset, when present, moves the animated object from where it was placed.
struct Pose {
  std::array<glm::quat, kHumanBoneCount> rotations;
  glm::vec3 hipsOffset{0.f};
  glm::vec3 rootOffset{0.f};
  bool hasRoot = false;

  Pose() { rotations.fill(glm::quat(1.f, 0.f, 0.f, 0.f)); }
  // This pose moved towards `other` by t in [0, 1].
  void BlendTowards(const Pose& other, float t);
};

// A clip of a humanoid: per-bone local rotation keys (authored as Euler degrees, relative to the rest pose),
// hips and root position keys, played once or looped.
//
//   { "$type": "AnimationClip", "length": 1.0, "loop": true, "interpolation": "smooth",
//     "hips": [[0, 0, 0, 0], [0.5, 0, -0.03, 0]],
//     "root": [[0, 0, 0, 0], [1, 0, 0, 1.4]],
//     "bones": { "Spine": [[0, 4, 0, 0]], "LeftUpperArm": { "interpolation": "linear", "keys": [...] } } }
//
// A key is [time, x, y, z]. "interpolation" at the top is the default of every curve.
class AnimationClip : public Asset {
 public:
  float length() const { return _length; }
  bool loop() const { return _loop; }
  bool HasBone(HumanBodyBones bone) const {
    return _rotations[static_cast<std::size_t>(Index(bone))].has_value();
  }
  bool hasRootMotion() const { return _root.has_value(); }

  // The clip at `time` seconds (wrapped for a looping clip, clamped otherwise; NaN reads as 0).
  void Sample(double time, Pose& out) const;
  // Clip time to curve time, as Sample does.
  float WrapTime(double time) const;

  // Reads the JSON form above; throws ContentError naming the file and the JSON path of a mistake.
  static std::shared_ptr<AnimationClip> FromJson(const nlohmann::ordered_json& json,
                                                 const ContentLocation& where);

  // Built in code (tests, tools).
  void SetLength(float length, bool loop);
  void SetBoneCurve(HumanBodyBones bone, VectorCurve curve);
  void SetHipsCurve(VectorCurve curve) { _hips = std::move(curve); }
  void SetRootCurve(VectorCurve curve) { _root = std::move(curve); }

 private:
  float _length = 1.f;
  bool _loop = false;
  std::array<std::optional<VectorCurve>, kHumanBoneCount> _rotations;
  std::optional<VectorCurve> _hips;
  std::optional<VectorCurve> _root;
};

}  // namespace platform
