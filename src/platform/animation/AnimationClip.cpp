/*
 * Turns clip JSON into keyframe curves and samples them into a Pose. FromJson checks the whole
 * document and builds the clip through ReadCurve. Sample maps the clock time to curve time with
 * WrapTime, then has each curve find the two keys around it and interpolate, linearly or with
 * Catmull-Rom tangents. Poses from several clips are then combined with BlendTowards. Curves rely
 * on key times that increase and on a time already wrapped or clamped.
 */
#include "platform/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/MathUtil.h"

namespace platform {

namespace {

using Json = nlohmann::ordered_json;

// The times are kept apart from the keys because a wrapped key counts one length earlier or later
// than its stored time. a and b point into the curve's own key vector, so a Segment must not
// outlive it or a change to it.
struct Segment {
  const VectorCurve::Key* a;
  const VectorCurve::Key* b;
  float t0;
  float t1;
};

// The two keys around `time`; for a loop the last key runs into the first one at `length`.
Segment FindSegment(const std::vector<VectorCurve::Key>& keys, float time, float length, bool loop) {
  const auto first = keys.begin();
  auto next = std::upper_bound(first, keys.end(), time,
                               [](float t, const VectorCurve::Key& k) { return t < k.time; });
  if (next == first) {
    if (!loop) return {&*first, &*first, first->time, first->time};
    // Before the first key of a loop, the last key is taken from the previous round. With length 1
    // and keys at 0.2 and 0.8, time 0.1 lies in the span -0.2 to 0.2, three quarters of the way
    // along.
    const auto& last = keys.back();
    return {&last, &*first, last.time - length, first->time};
  }
  const auto& a = *(next - 1);
  if (next == keys.end()) {
    // Both ends on one key make a zero-length segment, which Evaluate reads as holding that key's
    // value.
    if (!loop) return {&a, &a, a.time, a.time};
    return {&a, &*first, a.time, first->time + length};
  }
  return {&a, &*next, a.time, next->time};
}

// Slope of the curve at key i for Catmull-Rom: from its neighbours (wrapping in a loop), flat at the ends of
// a clip played once.
glm::vec3 Tangent(const std::vector<VectorCurve::Key>& keys, std::size_t i, float length, bool loop) {
  const std::size_t n = keys.size();
  if (n < 2) return glm::vec3(0.f);
  float tPrev;
  float tNext;
  glm::vec3 pPrev;
  glm::vec3 pNext;
  if (i == 0) {
    if (!loop) return glm::vec3(0.f);
    pPrev = keys[n - 1].value;
    tPrev = keys[n - 1].time - length;
  } else {
    pPrev = keys[i - 1].value;
    tPrev = keys[i - 1].time;
  }
  if (i == n - 1) {
    if (!loop) return glm::vec3(0.f);
    pNext = keys[0].value;
    tNext = keys[0].time + length;
  } else {
    pNext = keys[i + 1].value;
    tNext = keys[i + 1].time;
  }
  // In a loop of two keys both neighbours are the same key, so the slope is zero. The threshold
  // avoids dividing by a span close to nothing.
  const float span = tNext - tPrev;
  return span > 1e-6f ? (pNext - pPrev) / span : glm::vec3(0.f);
}

[[noreturn]] void Fail(const ContentLocation& where, const std::string& path, const std::string& problem) {
  throw ContentError(where.file, path, problem);
}

Interpolation ReadInterpolation(const Json& j, const ContentLocation& where, const std::string& path) {
  if (j == "linear") return Interpolation::Linear;
  if (j == "smooth") return Interpolation::Smooth;
  Fail(where, path, "expected \"linear\" or \"smooth\"");
}

VectorCurve ReadCurve(const Json& j, Interpolation fallback, float length, const ContentLocation& where,
                      const std::string& path) {
  VectorCurve curve;
  curve.interpolation = fallback;
  // A bare array is the key list itself; an object wraps the list and may override the fallback
  // interpolation.
  const Json* keys = &j;
  std::string keysPath = path;
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() != "interpolation" && it.key() != "keys")
        Fail(where, path + "/" + it.key(), "unknown field");
    }
    if (j.contains("interpolation"))
      curve.interpolation = ReadInterpolation(j["interpolation"], where, path + "/interpolation");
    if (!j.contains("keys")) Fail(where, path, "a curve needs \"keys\"");
    keys = &j["keys"];
    keysPath = path + "/keys";
  }
  if (!keys->is_array() || keys->empty()) Fail(where, keysPath, "expected a non-empty array of keys");
  for (std::size_t i = 0; i < keys->size(); ++i) {
    const Json& k = (*keys)[i];
    const std::string at = keysPath + "/" + std::to_string(i);
    if (!k.is_array() || k.size() != 4) Fail(where, at, "a key is [time, x, y, z]");
    float v[4];
    for (std::size_t c = 0; c < 4; ++c) {
      if (!k[c].is_number()) Fail(where, at + "/" + std::to_string(c), "expected a number");
      v[c] = k[c].get<float>();
      if (!std::isfinite(v[c])) Fail(where, at + "/" + std::to_string(c), "expected a finite number");
    }
    if (v[0] < 0.f || v[0] > length) Fail(where, at + "/0", "key time outside the clip (0 to its length)");
    // FindSegment's binary search depends on increasing times, so equal times are refused as well.
    if (!curve.keys.empty() && v[0] <= curve.keys.back().time)
      Fail(where, at + "/0", "key times must increase");
    curve.keys.push_back({v[0], {v[1], v[2], v[3]}});
  }
  return curve;
}

}  // namespace

glm::vec3 VectorCurve::Evaluate(float time, float length, bool loop) const {
  if (keys.empty()) return glm::vec3(0.f);
  if (keys.size() == 1) return keys.front().value;
  const Segment s = FindSegment(keys, time, length, loop);
  const float span = s.t1 - s.t0;
  if (span <= 1e-6f) return s.a->value;
  float u = (time - s.t0) / span;
  u = std::clamp(u, 0.f, 1.f);
  if (interpolation == Interpolation::Linear) return glm::mix(s.a->value, s.b->value, u);
  const auto ia = static_cast<std::size_t>(s.a - keys.data());
  const auto ib = static_cast<std::size_t>(s.b - keys.data());
  // Tangent gives change per second, while u runs from 0 to 1 over the segment, hence the factor
  // span. At u = 0.5 the four weights below are 0.5, 0.125, 0.5 and -0.125.
  const glm::vec3 ma = Tangent(keys, ia, length, loop) * span;
  const glm::vec3 mb = Tangent(keys, ib, length, loop) * span;
  const float u2 = u * u;
  const float u3 = u2 * u;
  return (2.f * u3 - 3.f * u2 + 1.f) * s.a->value + (u3 - 2.f * u2 + u) * ma +
         (-2.f * u3 + 3.f * u2) * s.b->value + (u3 - u2) * mb;
}

void Pose::BlendTowards(const Pose& other, float t) {
  t = math::Clamp01(t);
  if (t <= 0.f) return;
  for (std::size_t i = 0; i < rotations.size(); ++i) {
    rotations[i] = t >= 1.f ? other.rotations[i] : glm::slerp(rotations[i], other.rotations[i], t);
  }
  hipsOffset = glm::mix(hipsOffset, other.hipsOffset, t);
  // A pose without root motion counts as offset zero. Blending a root offset of 2 towards such a
  // pose by 0.25 gives 1.5, and the result keeps hasRoot.
  if (other.hasRoot || hasRoot) {
    rootOffset =
        glm::mix(hasRoot ? rootOffset : glm::vec3(0.f), other.hasRoot ? other.rootOffset : glm::vec3(0.f), t);
    hasRoot = true;
  }
}

float AnimationClip::WrapTime(double time) const {
  if (!std::isfinite(time)) time = 0.0;
  if (_loop) {
    // fmod keeps the sign of time: with length 1, -0.25 stays -0.25 and the next line makes it
    // 0.75.
    double t = std::fmod(time, static_cast<double>(_length));
    if (t < 0.0) t += _length;
    const auto f = static_cast<float>(t);
    // Narrowing to float can round a value just below the length up to it; that counts as the
    // start of the next round.
    return f >= _length ? 0.f : f;
  }
  return static_cast<float>(std::clamp(time, 0.0, static_cast<double>(_length)));
}

// Writes every field of out, with identity or zero where the clip has no curve, so a reused Pose
// keeps nothing from before.
void AnimationClip::Sample(double time, Pose& out) const {
  const float t = WrapTime(time);
  for (std::size_t i = 0; i < _rotations.size(); ++i) {
    out.rotations[i] = _rotations[i] ? math::Euler(_rotations[i]->Evaluate(t, _length, _loop))
                                     : glm::quat(1.f, 0.f, 0.f, 0.f);
  }
  out.hipsOffset = _hips ? _hips->Evaluate(t, _length, _loop) : glm::vec3(0.f);
  out.hasRoot = _root.has_value();
  out.rootOffset = _root ? _root->Evaluate(t, _length, _loop) : glm::vec3(0.f);
}

void AnimationClip::SetLength(float length, bool loop) {
  // Keeps the length positive for the fmod in WrapTime: NaN, infinity, zero and negative values
  // become 1e-4.
  _length = std::isfinite(length) && length > 1e-4f ? length : 1e-4f;
  _loop = loop;
}

// The curve is not checked as in ReadCurve, so its key times must already increase. A bone index
// out of range is ignored, and a second call for the same bone replaces its curve.
void AnimationClip::SetBoneCurve(HumanBodyBones bone, VectorCurve curve) {
  const int i = Index(bone);
  if (i < 0 || i >= kHumanBoneCount) return;
  _rotations[static_cast<std::size_t>(i)] = std::move(curve);
}

std::shared_ptr<AnimationClip> AnimationClip::FromJson(const Json& json, const ContentLocation& where) {
  if (!json.is_object()) Fail(where, "", "an animation clip is a JSON object");
  auto clip = std::make_shared<AnimationClip>();
  for (auto it = json.begin(); it != json.end(); ++it) {
    const std::string& k = it.key();
    if (k != "$type" && k != "length" && k != "loop" && k != "interpolation" && k != "hips" && k != "root" &&
        k != "bones" && k != "name") {
      Fail(where, "/" + k, "unknown field");
    }
  }
  if (!json.contains("length") || !json["length"].is_number()) Fail(where, "/length", "expected a number");
  const float length = json["length"].get<float>();
  if (!std::isfinite(length) || length <= 0.f) Fail(where, "/length", "the length must be above zero");
  bool loop = false;
  if (json.contains("loop")) {
    if (!json["loop"].is_boolean()) Fail(where, "/loop", "expected true or false");
    loop = json["loop"].get<bool>();
  }
  // The length and the default interpolation are settled before any curve is read, since ReadCurve
  // checks key times against the one and falls back on the other.
  clip->SetLength(length, loop);
  if (json.contains("name")) {
    if (!json["name"].is_string()) Fail(where, "/name", "expected a string");
    clip->SetName(json["name"].get<std::string>());
  }
  Interpolation interpolation = Interpolation::Smooth;
  if (json.contains("interpolation"))
    interpolation = ReadInterpolation(json["interpolation"], where, "/interpolation");
  if (json.contains("hips")) clip->_hips = ReadCurve(json["hips"], interpolation, length, where, "/hips");
  if (json.contains("root")) clip->_root = ReadCurve(json["root"], interpolation, length, where, "/root");
  if (json.contains("bones")) {
    const Json& bones = json["bones"];
    if (!bones.is_object()) Fail(where, "/bones", "expected an object keyed by bone name");
    for (auto it = bones.begin(); it != bones.end(); ++it) {
      const auto bone = HumanBoneFromName(it.key());
      if (!bone) Fail(where, "/bones/" + it.key(), "unknown humanoid bone \"" + it.key() + "\"");
      clip->_rotations[static_cast<std::size_t>(Index(*bone))] =
          ReadCurve(it.value(), interpolation, length, where, "/bones/" + it.key());
    }
  }
  return clip;
}

}  // namespace platform
