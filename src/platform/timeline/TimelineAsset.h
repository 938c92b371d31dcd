#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/animation/AnimationClip.h"
#include "platform/resources/Asset.h"
#include "platform/resources/Resources.h"

namespace platform {

enum class TimelineTrackType : std::uint8_t { Animation, Activation, Signal, Float, Control };

// What an animation clip shows outside its own time range: nothing, its first or last frame, or its
// motion carried on (a looping clip keeps looping).
enum class ClipExtrapolation : std::uint8_t { None, Hold, Continue };

// What an activation track leaves its object as when the director stops.
enum class PostPlaybackState : std::uint8_t { LeaveAsIs, Active, Inactive, Revert };

enum class CurveInterpolation : std::uint8_t { Constant, Linear, Smooth };

// A point in time on a track. When it names an entry point, playback passing it calls that entry point on
// the track's bound object (see TimelineTargets).
struct TimelineMarker {
  double time = 0.0;
  std::string entryPoint;
};

struct TimelineClip {
  double start = 0.0;
  double duration = 0.0;
  double end() const { return start + duration; }
  // Whether the clip plays at `time`. Its end belongs to the next clip, except at the very end of the
  // timeline, where the last frame is held.
  bool Covers(double time, double timelineDuration) const {
    return time >= start && (time < end() || (time == end() && end() >= timelineDuration));
  }
};

struct AnimationTrackClip : TimelineClip {
  std::shared_ptr<const AnimationClip> clip;
  double clipIn = 0.0;  // clip time at the start of the timeline clip
  double speed = 1.0;
  double blendIn = 0.0;  // seconds of timeline time over which the weight rises from 0 to 1
  double blendOut = 0.0;
  ClipExtrapolation preExtrapolation = ClipExtrapolation::None;   // first clip of a track only
  ClipExtrapolation postExtrapolation = ClipExtrapolation::None;  // up to the next clip
};

// One clip's share of an animation track at a moment: where in the clip and how much of the pose.
struct AnimationClipSample {
  const AnimationTrackClip* clip = nullptr;
  double time = 0.0;
  float weight = 0.f;
};

struct FloatKey {
  double time = 0.0;
  float value = 0.f;
};

class TimelineTrack {
 public:
  virtual ~TimelineTrack() = default;
  TimelineTrackType type() const { return _type; }
  const std::string& name() const { return _name; }
  const std::vector<TimelineMarker>& markers() const { return _markers; }
  std::vector<TimelineMarker>& markers() { return _markers; }
  // The latest time at which anything on the track happens.
  virtual double end() const;

 protected:
  TimelineTrack(TimelineTrackType type, std::string name) : _type(type), _name(std::move(name)) {}

 private:
  TimelineTrackType _type;
  std::string _name;
  std::vector<TimelineMarker> _markers;
};

// Clips of one animator.
class AnimationTrack final : public TimelineTrack {
 public:
  explicit AnimationTrack(std::string name) : TimelineTrack(TimelineTrackType::Animation, std::move(name)) {}
  std::vector<AnimationTrackClip> clips;  // ordered by start

  // Appends to `out` the clips that take part in the pose at `time`, with their clip times and weights.
  void Sample(double time, double timelineDuration, std::vector<AnimationClipSample>& out) const;
  double end() const override;
};

// Keeps its bound object active during its clips and inactive between them.
class ActivationTrack final : public TimelineTrack {
 public:
  explicit ActivationTrack(std::string name)
      : TimelineTrack(TimelineTrackType::Activation, std::move(name)) {}
  std::vector<TimelineClip> clips;
  PostPlaybackState postPlayback = PostPlaybackState::LeaveAsIs;

  bool IsActiveAt(double time, double timelineDuration) const;
  double end() const override;
};

// A span of a control track: when playback reaches its start, it calls its entry point on the track's bound
// object, the way a marker would. It is no marker: markers are the timeline's moments (the game builds its
// IK moments from every one of them), while a control clip drives a component, such as the set-up a part of
// the scene needs when the level begins.
struct ControlClip : TimelineClip {
  std::string entryPoint;
};

class ControlTrack final : public TimelineTrack {
 public:
  explicit ControlTrack(std::string name) : TimelineTrack(TimelineTrackType::Control, std::move(name)) {}
  std::vector<ControlClip> clips;  // ordered by start
  double end() const override;
};

// Markers only.
class SignalTrack final : public TimelineTrack {
 public:
  explicit SignalTrack(std::string name) : TimelineTrack(TimelineTrackType::Signal, std::move(name)) {}
};

// A curve written into a float field of a component on the bound object.
class FloatTrack final : public TimelineTrack {
 public:
  explicit FloatTrack(std::string name) : TimelineTrack(TimelineTrackType::Float, std::move(name)) {}
  std::string component;  // registered type name; empty: the first component that has the field
  std::string field;
  CurveInterpolation interpolation = CurveInterpolation::Linear;
  std::vector<FloatKey> keys;  // at least one, times strictly increasing

  // The first key's value before it, the last one's after it.
  float Evaluate(double time) const;
  double end() const override;
};

// A timeline stored as JSON:
//
//   { "$type": "Timeline", "duration": 12,
//     "tracks": [
//       { "type": "Animation", "name": "Fighter",
//         "clips": [ { "clip": "Animations/Stance", "start": 0, "duration": 4, "clipIn": 0, "speed": 1,
//                      "blendIn": 0, "blendOut": 0.3, "preExtrapolation": "Hold", "postExtrapolation": "Hold"
//                      } ] },
//       { "type": "Activation", "name": "Trail", "postPlayback": "Inactive",
//         "clips": [ { "start": 2, "duration": 0.5 } ] },
//       { "type": "Signal", "name": "Level",
//         "markers": [ { "time": 2.5, "entryPoint": "SetIk" }, { "time": 12, "entryPoint": "SetClearLevel" }
//         ] },
//       { "type": "Float", "name": "Dolly", "component": "MyDollyCart", "field": "m_Position",
//         "interpolation": "Linear", "keys": [ [0, 0], [12, 30] ] },
//       { "type": "Control", "name": "TrailSetUp",
//         "clips": [ { "start": 0, "duration": 0.1, "entryPoint": "StartLevel" } ] } ] }
//
// Every track may carry "markers". Track names are unique: the director binds scene objects to tracks by
// name. Without "duration" the timeline lasts until its last clip, marker or key. Marker times are kept at
// 32-bit precision, so that a marker time handed around as a float lands exactly on its marker again.
class TimelineAsset final : public Asset {
 public:
  struct MarkerRef {
    double time = 0.0;
    std::int32_t track = 0;
    std::int32_t marker = 0;
    std::int32_t index = 0;  // position in markers()
  };

  double duration() const { return _duration; }
  const std::vector<std::unique_ptr<TimelineTrack>>& tracks() const { return _tracks; }
  // Index of the track of that name, or -1.
  std::int32_t FindTrack(std::string_view name) const;

  // Every marker in track order, and on each track in marker order.
  const std::vector<MarkerRef>& markers() const { return _markers; }
  // The same markers ordered by time (ties keep track and marker order): the order in which they fire.
  const std::vector<MarkerRef>& markersByTime() const { return _markersByTime; }
  const TimelineMarker& marker(const MarkerRef& ref) const {
    return _tracks[static_cast<std::size_t>(ref.track)]->markers()[static_cast<std::size_t>(ref.marker)];
  }

  struct ControlClipRef {
    double time = 0.0;  // the clip's start
    std::int32_t track = 0;
    std::int32_t clip = 0;
    std::int32_t index = 0;  // position in controlClips()
  };
  // Every control clip, ordered by start (ties keep track and clip order): the order in which they fire.
  const std::vector<ControlClipRef>& controlClips() const { return _controlClips; }
  const ControlClip& controlClip(const ControlClipRef& ref) const {
    return static_cast<const ControlTrack&>(*_tracks[static_cast<std::size_t>(ref.track)])
        .clips[static_cast<std::size_t>(ref.clip)];
  }

  // Reads the JSON form above; throws ContentError naming the file, the JSON path and the fault.
  static std::shared_ptr<TimelineAsset> FromJson(const nlohmann::ordered_json& json,
                                                 const ContentLocation& where);

  // Built in code (tests, tools): add tracks, then Finish() to sort markers and work out the duration
  // (`duration` < 0: from the content).
  TimelineTrack& AddTrack(std::unique_ptr<TimelineTrack> track);
  void Finish(double duration = -1.0);

 private:
  double _duration = 0.0;
  std::vector<std::unique_ptr<TimelineTrack>> _tracks;
  std::vector<MarkerRef> _markers;
  std::vector<MarkerRef> _markersByTime;
  std::vector<ControlClipRef> _controlClips;
};

}  // namespace platform
