#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"
#include "platform/timeline/TimelineAsset.h"
#include "platform/timeline/TimelineTargets.h"

namespace platform {

// What happens when playback reaches the end: stay on the last frame (and keep playing there), start over,
// or stop (which rewinds and applies the activation tracks' post-playback states).
enum class DirectorWrapMode : std::uint8_t { Hold, Loop, None };

// Which clock advances playback. Manual directors move only through Advance, SetTime and Evaluate.
enum class DirectorUpdateMode : std::uint8_t { GameTime, UnscaledGameTime, Manual };

enum class PlayState : std::uint8_t { Stopped, Paused, Playing };

// Receives what animation tracks produce for their bound objects. By default (RegisterTimelineTypes) the
// clips go to the Animator on the bound object or below it.
class AnimationTrackOutput {
 public:
  virtual ~AnimationTrackOutput() = default;
  // At every evaluation, the clips of the track at that moment (possibly none).
  virtual void Apply(GameObject& bound, const std::vector<AnimationClipSample>& samples) = 0;
  // The director stopped or went away: the object is no longer driven by the track.
  virtual void Release(GameObject& bound) = 0;
};

// Hands animation track clips to the bound object's Animator (the first one at or below it).
class AnimatorTrackOutput final : public AnimationTrackOutput {
 public:
  void Apply(GameObject& bound, const std::vector<AnimationClipSample>& samples) override;
  void Release(GameObject& bound) override;
};

// Plays a timeline asset against scene objects bound to its tracks by name.
//
// Playback advances once per frame in the animation phase, on game time by default. A marker fires when
// playback moves from before its time to at or after it (on the first advance after Play from a stop, a
// marker exactly at the starting time counts as passed too); SetTime and Evaluate fire nothing. A control
// clip fires at its start by the same rule. Markers and control clips fire in time order (at one time,
// control clips first, so that what they set up is ready for the markers), each calling its entry point on
// the track's bound object (on the director's own object when the track is unbound; on nothing once its
// bound object has been destroyed); an entry point that moves the time (SetTime) or stops playback ends the
// firing of that frame. The tracks are evaluated after the markers, at the time that results.
//
// Content fields: "playableAsset" (resource path of a Timeline), "playOnAwake" (true), "wrapMode" ("Hold",
// "Loop", "None"), "updateMode" ("GameTime", "UnscaledGameTime", "Manual"), "initialTime", and
// "bindings" (track name -> object path in the same template).
class PlayableDirector final : public Component {
 public:
  PlayableDirector() = default;
  ~PlayableDirector() override;

  static void Describe(FieldSet<PlayableDirector>& fields);
  static void SetAnimationOutput(std::shared_ptr<AnimationTrackOutput> output);

  const std::shared_ptr<const TimelineAsset>& playableAsset() const { return _asset; }
  // Stops playback of the previous asset first.
  void SetPlayableAsset(std::shared_ptr<const TimelineAsset> asset);

  GameObject* GetGenericBinding(std::string_view trackName) const;
  // False when the asset has no such track (the binding is kept for a later asset all the same).
  bool SetGenericBinding(std::string_view trackName, GameObject* object);

  double time() const { return _time; }
  // Moves the playhead without firing markers: clamped to [0, duration], wrapped when looping. The tracks
  // show the new time at the next advance or Evaluate.
  void SetTime(double time);
  double duration() const { return _asset ? _asset->duration() : 0.0; }
  DirectorWrapMode wrapMode() const { return _wrapMode; }
  void SetWrapMode(DirectorWrapMode mode) { _wrapMode = mode; }
  DirectorUpdateMode updateMode() const { return _updateMode; }
  void SetUpdateMode(DirectorUpdateMode mode) { _updateMode = mode; }
  PlayState state() const { return _state; }
  bool playOnAwake() const { return _playOnAwake; }

  void Play();
  void Pause();
  // Rewinds to the initial time, releases the animators and applies the activation tracks' post-playback
  // states.
  void Stop();
  // Shows the current time on every track now, firing nothing.
  void Evaluate();
  // Moves playback on by `delta` seconds when playing: fires the markers passed, then evaluates. The engine
  // calls it every frame for directors on game or unscaled time.
  void Advance(double delta);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Enabled directors on active objects, in the order they were enabled.
  static const std::vector<PlayableDirector*>& enabledDirectors();

 private:
  struct TrackState {
    Ref<GameObject> bound;
    bool hasBinding = false;  // bound to an object (which may have been destroyed since)
    bool driven = false;      // an animation track handed clips to its object, or an activation track set it
    bool originalActive = false;
    Ref<Component> floatTarget;
    Ref<GameObject> floatTargetObject;
    const TimelineTargets::Setter* setter = nullptr;
    bool warned = false;
  };

  void RebuildTracks();
  GameObject* Receiver(std::int32_t track) const;
  // Fires the markers and control clip starts in [from, to] (from itself only when `includeFrom`); false
  // when an entry point moved the time or stopped playback.
  bool FireMarkers(double from, double to, bool includeFrom);
  // Calls `entryPoint` on the receiver of `track`; `kind` and `time` name the caller in the one report of a
  // missing entry point, and `warned` remembers that it was made.
  void Fire(const std::string& entryPoint, std::int32_t track, const char* kind, double time,
            std::uint8_t& warned);
  void EvaluateTrack(std::size_t index);
  void EvaluateUnlessStopped();
  void ReleaseTracks(bool applyPostPlayback);
  bool ReportMissingEntryPoint(const std::string& entryPoint, std::int32_t track, const char* kind,
                               double time, const GameObject& receiver, std::uint8_t& warned);

  std::shared_ptr<const TimelineAsset> _asset;
  std::vector<std::pair<std::string, Ref<GameObject>>> _bindings;
  std::vector<TrackState> _tracks;
  std::vector<std::uint8_t> _markerWarned;
  std::vector<std::uint8_t> _controlClipWarned;
  std::vector<AnimationClipSample> _samples;
  double _time = 0.0;
  double _initialTime = 0.0;
  std::uint64_t _generation = 0;  // bumped by SetTime, Stop and a new asset
  DirectorWrapMode _wrapMode = DirectorWrapMode::Hold;
  DirectorUpdateMode _updateMode = DirectorUpdateMode::GameTime;
  PlayState _state = PlayState::Stopped;
  bool _playOnAwake = true;
  bool _fireAtStart = false;
};

// Advances every playing director in the animation phase, before the animators pose their bones.
class TimelineSystem final : public EngineSystem {
 public:
  SystemOrder order() const override { return SystemOrder::Timeline; }
  void OnAnimate() override;

 private:
  std::vector<Ref<PlayableDirector>> _directors;
};

// The "Timeline" asset type, the "PlayableDirector" component type and the enumeration names of timeline
// content.
void RegisterTimelineTypes();

}  // namespace platform
