/*
 * Builds timeline assets from JSON and computes what their tracks yield at a given time. FromJson
 * lets TimelineReader check and create each track, adds it to the asset and calls Finish last,
 * which derives the time-ordered lists and the duration from the complete set of tracks. A fault
 * throws ContentError, so a half-read asset is not returned. Sampling depends on rules that the
 * reader enforces, such as clips ordered by start and strictly increasing key times. Code that
 * builds an asset by hand has to keep them too.
 */
#include "platform/timeline/TimelineAsset.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/resources/ContentReader.h"

namespace platform {

namespace {

// A clip's weight: 1 inside, rising over blendIn, falling over blendOut.
float ClipWeight(const AnimationTrackClip& c, double time) {
  // For a clip from 2 to 6 with a blendIn of 1 and a blendOut of 2, the weight is 0.25 at 2.25, 1
  // at 3.5 and 0.5 at 5. The tests for a blend above 0 also prevent a division by zero.
  double w = 1.0;
  if (c.blendIn > 0.0 && time < c.start + c.blendIn) w = std::min(w, (time - c.start) / c.blendIn);
  if (c.blendOut > 0.0 && time > c.end() - c.blendOut) w = std::min(w, (c.end() - time) / c.blendOut);
  return static_cast<float>(std::clamp(w, 0.0, 1.0));
}

// Takes a clip with start 2, duration 4, clipIn 0.5 and speed 2. At time 7, Continue gives 0.5 + 5
// * 2 = 10.5, and Hold gives the clip's end, 8.5. At time 1 they give -1.5 and 0.5. None would be
// treated as Hold, so callers rule it out first.
double ExtrapolatedTime(const AnimationTrackClip& c, double time, ClipExtrapolation mode) {
  if (mode == ClipExtrapolation::Continue) return c.clipIn + (time - c.start) * c.speed;
  return c.clipIn + (time < c.start ? 0.0 : c.duration * c.speed);  // Hold
}

}  // namespace

// The latest marker, or 0 without markers. The track types with clips or keys start from this
// value, so a marker placed after the last clip still lengthens the timeline.
double TimelineTrack::end() const {
  double end = 0.0;
  for (const auto& m : _markers) end = std::max(end, m.time);
  return end;
}

// Appends to `out` without clearing it. Overlapping clips each add a sample with their own weight,
// and the weights are not scaled to add up to 1. The samples point into `clips`, so they hold only
// while that list is unchanged.
void AnimationTrack::Sample(double time, double timelineDuration,
                            std::vector<AnimationClipSample>& out) const {
  bool any = false;
  for (const auto& c : clips) {
    if (!c.Covers(time, timelineDuration)) continue;
    out.push_back({&c, c.clipIn + (time - c.start) * c.speed, ClipWeight(c, time)});
    any = true;
  }
  if (any || clips.empty()) return;
  // In a gap: the first clip's pre-extrapolation before it, otherwise the post-extrapolation of the clip
  // that ended last before `time`.
  const AnimationTrackClip& first = clips.front();
  // front() is the earliest clip because the reader insists on order by start.
  if (time < first.start) {
    if (first.preExtrapolation != ClipExtrapolation::None)
      out.push_back({&first, ExtrapolatedTime(first, time, first.preExtrapolation), 1.f});
    return;
  }
  const AnimationTrackClip* previous = nullptr;
  for (const auto& c : clips) {
    // Order by start says nothing about the ends, so every clip is compared. With clips from 0 to
    // 10 and from 2 to 4, the first one is chosen at time 12. For equal ends the later entry wins.
    if (c.end() <= time && (!previous || c.end() >= previous->end())) previous = &c;
  }
  if (previous && previous->postExtrapolation != ClipExtrapolation::None)
    out.push_back({previous, ExtrapolatedTime(*previous, time, previous->postExtrapolation), 1.f});
}

double AnimationTrack::end() const {
  double end = TimelineTrack::end();
  for (const auto& c : clips) end = std::max(end, c.end());
  return end;
}

// Without clips this is false at every time, so evaluating such a track keeps its object inactive.
bool ActivationTrack::IsActiveAt(double time, double timelineDuration) const {
  return std::any_of(clips.begin(), clips.end(),
                     [&](const TimelineClip& c) { return c.Covers(time, timelineDuration); });
}

double ActivationTrack::end() const {
  double end = TimelineTrack::end();
  for (const auto& c : clips) end = std::max(end, c.end());
  return end;
}

double ControlTrack::end() const {
  double end = TimelineTrack::end();
  for (const auto& c : clips) end = std::max(end, c.end());
  return end;
}

float FloatTrack::Evaluate(double time) const {
  if (keys.empty()) return 0.f;
  if (!(time > keys.front().time)) return keys.front().value;  // NaN reads as the start
  if (time >= keys.back().time) return keys.back().value;
  // The time now lies strictly inside the key range, so `next` is neither the first key nor the
  // end, and both i and i + 1 are valid. For keys at 0, 1 and 3, a time of exactly 1 finds the key
  // at 3, giving i = 1 and u = 0.
  const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                     [](double t, const FloatKey& k) { return t < k.time; });
  const std::size_t i = static_cast<std::size_t>(next - keys.begin()) - 1;
  const FloatKey& a = keys[i];
  const FloatKey& b = keys[i + 1];
  // Above zero because key times strictly increase; two equal times would make this a division by
  // zero.
  const double span = b.time - a.time;
  const double u = (time - a.time) / span;
  switch (interpolation) {
    case CurveInterpolation::Constant:
      return a.value;
    case CurveInterpolation::Linear:
      // Between the keys (1, 10) and (3, 20), time 1.5 gives u = 0.25 and the value 12.5.
      return static_cast<float>(a.value + (b.value - a.value) * u);
    case CurveInterpolation::Smooth: {
      // Cubic Hermite with slopes from the neighbouring keys; flat at the first and last key.
      auto slope = [&](std::size_t k) -> double {
        if (k == 0 || k + 1 >= keys.size()) return 0.0;
        // For keys (0, 0), (1, 2) and (3, 6), the slope at the middle key is 6 / 3 = 2.
        return (keys[k + 1].value - keys[k - 1].value) / (keys[k + 1].time - keys[k - 1].time);
      };
      // The slopes are per second while u runs from 0 to 1 across the segment, hence the factor
      // span. With the keys (0, 0), (1, 2) and (3, 6), the first segment has m0 = 0 and m1 = 2,
      // and at time 0.5 the result is 1 - 0.25 = 0.75.
      const double m0 = slope(i) * span;
      const double m1 = slope(i + 1) * span;
      const double u2 = u * u;
      const double u3 = u2 * u;
      return static_cast<float>((2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * m0 +
                                (-2 * u3 + 3 * u2) * b.value + (u3 - u2) * m1);
    }
  }
  return a.value;
}

double FloatTrack::end() const {
  return std::max(TimelineTrack::end(), keys.empty() ? 0.0 : keys.back().time);
}

// The index is also the track's place in the director's own list of track states. -1 means that no
// track has this name.
std::int32_t TimelineAsset::FindTrack(std::string_view name) const {
  for (std::size_t i = 0; i < _tracks.size(); ++i) {
    if (_tracks[i]->name() == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// The returned reference stays good when more tracks are added, since the list holds pointers. The
// lists and the duration do not include the new track until Finish runs.
TimelineTrack& TimelineAsset::AddTrack(std::unique_ptr<TimelineTrack> track) {
  _tracks.push_back(std::move(track));
  return *_tracks.back();
}

// Rebuilds everything derived from the tracks, so it can run again after a change. A negative
// duration means none was given, and the latest end of all tracks is used.
void TimelineAsset::Finish(double duration) {
  _markers.clear();
  _controlClips.clear();
  double end = 0.0;
  for (std::size_t t = 0; t < _tracks.size(); ++t) {
    if (_tracks[t]->type() == TimelineTrackType::Control) {
      const auto& clips = static_cast<const ControlTrack&>(*_tracks[t]).clips;
      for (std::size_t c = 0; c < clips.size(); ++c) {
        // The entry holds the start time, the track, the clip's place in that track and a running
        // index. Just the start is a firing time; the clip's duration counts through
        // ControlTrack::end.
        _controlClips.push_back({clips[c].start, static_cast<std::int32_t>(t), static_cast<std::int32_t>(c),
                                 static_cast<std::int32_t>(_controlClips.size())});
      }
    }
    auto& markers = _tracks[t]->markers();
    for (std::size_t m = 0; m < markers.size(); ++m) {
      // Rounds to float precision and writes the result back, so the track and the list agree. It
      // has to come before end() is asked below: 0.1 rounds slightly upwards, and an end taken
      // from the unrounded time would lie before the marker.
      markers[m].time = static_cast<double>(static_cast<float>(markers[m].time));
      _markers.push_back({markers[m].time, static_cast<std::int32_t>(t), static_cast<std::int32_t>(m),
                          static_cast<std::int32_t>(_markers.size())});
    }
    end = std::max(end, _tracks[t]->end());
  }
  // _markers stays in track order, and each copy keeps its index into it, so both lists lead to
  // the same per-marker flag in the director. The stable sort leaves markers with equal times in
  // track order.
  _markersByTime = _markers;
  std::stable_sort(_markersByTime.begin(), _markersByTime.end(),
                   [](const MarkerRef& a, const MarkerRef& b) { return a.time < b.time; });
  std::stable_sort(_controlClips.begin(), _controlClips.end(),
                   [](const ControlClipRef& a, const ControlClipRef& b) { return a.time < b.time; });
  // Control clips are sorted in place, which makes the running indices given above out of date.
  // They are renumbered to match the final positions.
  for (std::size_t i = 0; i < _controlClips.size(); ++i)
    _controlClips[i].index = static_cast<std::int32_t>(i);
  // A given duration wins even if it is 0 or shorter than the content; playback then ends there,
  // before any later markers.
  _duration = duration >= 0.0 ? duration : end;
}

// ---------------------------------------------------------------------------------------------------------
// JSON

namespace {

using Json = nlohmann::ordered_json;

// Reads one timeline file; every fault names the JSON path.
class TimelineReader {
 public:
  explicit TimelineReader(const ContentLocation& where) : _file(where.file) {}

  // Being [[noreturn]], it lets callers go on as if the check had passed, and lets Enum end
  // without a return value.
  [[noreturn]] void Fail(const std::string& path, const std::string& problem) const {
    throw ContentError(_file, path, problem);
  }

  const Json& Object(const Json& j, const std::string& path) const {
    if (!j.is_object()) Fail(path, "expected an object");
    return j;
  }
  // The array at `key`, or an empty one when there is none.
  const Json& OptionalArray(const Json& j, const std::string& path, const char* key) const {
    // Static because a reference to it is returned. The key is tested first, since operator[] on a
    // const JSON object requires the key to exist.
    static const Json kEmpty = Json::array();
    return j.contains(key) ? Array(j[key], path + "/" + key) : kEmpty;
  }
  const Json& Array(const Json& j, const std::string& path) const {
    if (!j.is_array()) Fail(path, "expected an array");
    return j;
  }
  // Only the listed keys may appear in an object, so a misspelt field is an error rather than a silent
  // default.
  void AllowOnly(const Json& j, const std::string& path, std::initializer_list<const char*> keys) const {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }))
        Fail(path + "/" + it.key(), "unknown field");
    }
  }
  // The fallback is returned without being held against `min`, so a caller can use an out-of-range
  // value to mean "not given". FromJson does so for the duration: a missing one gives -1, while a
  // written -1 fails.
  double Number(const Json& j, const std::string& path, const char* key, double fallback,
                double min = -INFINITY) const {
    if (!j.contains(key)) return fallback;
    const Json& v = j[key];
    if (!v.is_number()) Fail(path + "/" + key, "expected a number");
    const double d = v.get<double>();
    if (!std::isfinite(d)) Fail(path + "/" + key, "must be finite");
    if (d < min) Fail(path + "/" + key, "must not be below " + Format(min));
    return d;
  }
  // Number's fallback of 0.0 cannot be reached here, as the key is known to exist.
  double RequiredNumber(const Json& j, const std::string& path, const char* key,
                        double min = -INFINITY) const {
    if (!j.contains(key)) Fail(path, std::string("missing \"") + key + "\"");
    return Number(j, path, key, 0.0, min);
  }
  // An optional string that is missing reads as empty, but a value of another type fails in either
  // case.
  std::string String(const Json& j, const std::string& path, const char* key, bool required) const {
    if (!j.contains(key)) {
      if (required) Fail(path, std::string("missing \"") + key + "\"");
      return {};
    }
    if (!j[key].is_string()) Fail(path + "/" + key, "expected a string");
    return j[key].get<std::string>();
  }
  // The fallback applies to a missing key only. A value that matches no name exactly, including
  // its case, fails with the list of accepted names.
  template <class E>
  E Enum(const Json& j, const std::string& path, const char* key, E fallback,
         std::initializer_list<std::pair<const char*, E>> names) const {
    if (!j.contains(key)) return fallback;
    const std::string value = String(j, path, key, true);
    for (const auto& [name, e] : names) {
      if (value == name) return e;
    }
    std::string known;
    for (const auto& [name, e] : names) known += (known.empty() ? "" : ", ") + std::string(name);
    Fail(path + "/" + key, "unknown value \"" + value + "\" (expected " + known + ")");
  }

  // Markers may come in any order, because Finish sorts them. The entry point may be left out; the
  // director then passes the marker without a call.
  void Markers(const Json& track, const std::string& path, TimelineTrack& out) const {
    if (!track.contains("markers")) return;
    const Json& markers = Array(track["markers"], path + "/markers");
    for (std::size_t i = 0; i < markers.size(); ++i) {
      const std::string at = path + "/markers/" + std::to_string(i);
      const Json& m = Object(markers[i], at);
      AllowOnly(m, at, {"time", "entryPoint"});
      out.markers().push_back({RequiredNumber(m, at, "time", 0.0), String(m, at, "entryPoint", false)});
    }
  }

  // Start and duration are both required and may be 0, but not negative.
  void Clip(const Json& c, const std::string& at, TimelineClip& out) const {
    out.start = RequiredNumber(c, at, "start", 0.0);
    out.duration = RequiredNumber(c, at, "duration", 0.0);
  }

  std::unique_ptr<TimelineTrack> Animation(const Json& t, const std::string& path, std::string name) const {
    AllowOnly(t, path, {"type", "name", "markers", "clips"});
    auto track = std::make_unique<AnimationTrack>(std::move(name));
    const Json& clips = OptionalArray(t, path, "clips");
    static constexpr std::initializer_list<std::pair<const char*, ClipExtrapolation>> kModes = {
        {"None", ClipExtrapolation::None},
        {"Hold", ClipExtrapolation::Hold},
        {"Continue", ClipExtrapolation::Continue}};
    for (std::size_t i = 0; i < clips.size(); ++i) {
      const std::string at = path + "/clips/" + std::to_string(i);
      const Json& c = Object(clips[i], at);
      AllowOnly(c, at,
                {"clip", "start", "duration", "clipIn", "speed", "blendIn", "blendOut", "preExtrapolation",
                 "postExtrapolation"});
      AnimationTrackClip clip;
      Clip(c, at, clip);
      const std::string resource = String(c, at, "clip", true);
      // The clip is loaded while the timeline is being read, so a wrong path fails here and not
      // during playback. The two checks tell a missing asset from one of another type.
      const AssetPtr asset = Resources::Load(resource);
      if (!asset) Fail(at + "/clip", "no asset at resource path \"" + resource + "\"");
      clip.clip = std::dynamic_pointer_cast<const AnimationClip>(asset);
      if (!clip.clip) Fail(at + "/clip", "the asset at \"" + resource + "\" is not an animation clip");
      clip.clipIn = Number(c, at, "clipIn", 0.0, 0.0);
      // Has no lower limit: 0 freezes the clip at clipIn, and a negative speed runs it backwards
      // from there.
      clip.speed = Number(c, at, "speed", 1.0);
      clip.blendIn = Number(c, at, "blendIn", 0.0, 0.0);
      clip.blendOut = Number(c, at, "blendOut", 0.0, 0.0);
      // Keeps the two ramps from overlapping, so at most one of them shapes the weight at any
      // time. For a duration of 1, blends of 0.6 and 0.6 are refused, while 0.5 and 0.5 pass.
      if (clip.blendIn + clip.blendOut > clip.duration)
        Fail(at, "blendIn and blendOut together exceed the duration");
      clip.preExtrapolation = Enum(c, at, "preExtrapolation", ClipExtrapolation::None, kModes);
      clip.postExtrapolation = Enum(c, at, "postExtrapolation", ClipExtrapolation::None, kModes);
      // Equal starts are allowed. Sample relies on this order to find the earliest clip at the
      // front.
      if (!track->clips.empty() && clip.start < track->clips.back().start)
        Fail(at + "/start", "clips must be ordered by start");
      track->clips.push_back(std::move(clip));
    }
    return track;
  }

  // Clips need no order here, because IsActiveAt asks each of them.
  std::unique_ptr<TimelineTrack> Activation(const Json& t, const std::string& path, std::string name) const {
    AllowOnly(t, path, {"type", "name", "markers", "clips", "postPlayback"});
    auto track = std::make_unique<ActivationTrack>(std::move(name));
    track->postPlayback = Enum(t, path, "postPlayback", PostPlaybackState::LeaveAsIs,
                               {{"LeaveAsIs", PostPlaybackState::LeaveAsIs},
                                {"Active", PostPlaybackState::Active},
                                {"Inactive", PostPlaybackState::Inactive},
                                {"Revert", PostPlaybackState::Revert}});
    const Json& clips = OptionalArray(t, path, "clips");
    for (std::size_t i = 0; i < clips.size(); ++i) {
      const std::string at = path + "/clips/" + std::to_string(i);
      const Json& c = Object(clips[i], at);
      AllowOnly(c, at, {"start", "duration"});
      TimelineClip clip;
      Clip(c, at, clip);
      track->clips.push_back(clip);
    }
    return track;
  }

  std::unique_ptr<TimelineTrack> Control(const Json& t, const std::string& path, std::string name) const {
    AllowOnly(t, path, {"type", "name", "markers", "clips"});
    auto track = std::make_unique<ControlTrack>(std::move(name));
    const Json& clips = OptionalArray(t, path, "clips");
    for (std::size_t i = 0; i < clips.size(); ++i) {
      const std::string at = path + "/clips/" + std::to_string(i);
      const Json& c = Object(clips[i], at);
      AllowOnly(c, at, {"start", "duration", "entryPoint"});
      ControlClip clip;
      Clip(c, at, clip);
      clip.entryPoint = String(c, at, "entryPoint", true);
      // The key must be present and must not be empty, since a control clip has nothing else to do
      // than call its entry point.
      if (clip.entryPoint.empty()) Fail(at + "/entryPoint", "must name an entry point");
      if (!track->clips.empty() && clip.start < track->clips.back().start)
        Fail(at + "/start", "clips must be ordered by start");
      track->clips.push_back(std::move(clip));
    }
    return track;
  }

  std::unique_ptr<TimelineTrack> Float(const Json& t, const std::string& path, std::string name) const {
    AllowOnly(t, path, {"type", "name", "markers", "component", "field", "interpolation", "keys"});
    auto track = std::make_unique<FloatTrack>(std::move(name));
    // May be left out, in which case the director looks up the field with an empty component name.
    track->component = String(t, path, "component", false);
    track->field = String(t, path, "field", true);
    track->interpolation = Enum(t, path, "interpolation", CurveInterpolation::Linear,
                                {{"Constant", CurveInterpolation::Constant},
                                 {"Linear", CurveInterpolation::Linear},
                                 {"Smooth", CurveInterpolation::Smooth}});
    if (!t.contains("keys")) Fail(path, "missing \"keys\"");
    const Json& keys = Array(t["keys"], path + "/keys");
    if (keys.empty()) Fail(path + "/keys", "needs at least one key");
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string at = path + "/keys/" + std::to_string(i);
      const Json& k = keys[i];
      // The array and size tests come first, so that k[0] and k[1] exist when they are read.
      if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number())
        Fail(at, "a key is [time, value]");
      const FloatKey key{k[0].get<double>(), k[1].get<float>()};
      // The value is tested after its conversion to float, the type in which it is stored.
      if (!std::isfinite(key.time) || !std::isfinite(key.value)) Fail(at, "must be finite");
      // Strict order keeps the divisors in FloatTrack::Evaluate above zero. To make a jump, use
      // two keys a small step apart, or Constant interpolation.
      if (!track->keys.empty() && key.time <= track->keys.back().time) Fail(at, "key times must increase");
      track->keys.push_back(key);
    }
    return track;
  }

  // Writes the limit as JSON would, so 0 appears as "0.0" in the message.
  static std::string Format(double v) {
    Json j = v;
    return j.dump();
  }

 private:
  std::string _file;
};

}  // namespace

std::shared_ptr<TimelineAsset> TimelineAsset::FromJson(const Json& json, const ContentLocation& where) {
  TimelineReader r(where);
  r.Object(json, "");
  r.AllowOnly(json, "", {"$type", "duration", "tracks"});
  auto asset = std::make_shared<TimelineAsset>();
  // -1 cannot come from the file, as the minimum is 0, so Finish can take it to mean that no
  // duration was given.
  const double duration = r.Number(json, "", "duration", -1.0, 0.0);
  const Json& tracks = r.OptionalArray(json, "", "tracks");
  std::set<std::string, std::less<>> names;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const std::string at = "/tracks/" + std::to_string(i);
    const Json& t = r.Object(tracks[i], at);
    std::string name = r.String(t, at, "name", true);
    // Bindings and FindTrack identify a track by its name alone, so a second track with the same
    // name could not be reached.
    if (!names.insert(name).second) r.Fail(at + "/name", "another track is already named \"" + name + "\"");
    const auto type = r.Enum(t, at, "type", TimelineTrackType::Signal,
                             {{"Animation", TimelineTrackType::Animation},
                              {"Activation", TimelineTrackType::Activation},
                              {"Signal", TimelineTrackType::Signal},
                              {"Float", TimelineTrackType::Float},
                              {"Control", TimelineTrackType::Control}});
    if (!t.contains("type")) r.Fail(at, "missing \"type\"");
    std::unique_ptr<TimelineTrack> track;
    switch (type) {
      case TimelineTrackType::Animation:
        track = r.Animation(t, at, std::move(name));
        break;
      case TimelineTrackType::Activation:
        track = r.Activation(t, at, std::move(name));
        break;
      case TimelineTrackType::Signal:
        r.AllowOnly(t, at, {"type", "name", "markers"});
        track = std::make_unique<SignalTrack>(std::move(name));
        break;
      case TimelineTrackType::Float:
        track = r.Float(t, at, std::move(name));
        break;
      case TimelineTrackType::Control:
        track = r.Control(t, at, std::move(name));
        break;
    }
    // Read in one place for all types, which is why each type's list of allowed fields includes
    // "markers".
    r.Markers(t, at, *track);
    asset->AddTrack(std::move(track));
  }
  // Must follow the last AddTrack, because the lists and the computed duration cover the tracks
  // present at this moment.
  asset->Finish(duration);
  return asset;
}

}  // namespace platform
