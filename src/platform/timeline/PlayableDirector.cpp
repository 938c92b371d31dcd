/*
 * Moves a playhead over a timeline asset, calls the entry points it passes and then applies the
 * tracks to the scene objects bound to them. TimelineSystem::OnAnimate feeds frame time into
 * Advance, which sets _time, runs FireMarkers and ends in EvaluateTrack for each track. _tracks,
 * _markerWarned and _controlClipWarned run parallel to lists of the current asset, so a change of
 * asset has to go through RebuildTracks. An entry point may call back into the director in
 * mid-frame; the running loop notices through _generation and _state. ReleaseTracks later hands
 * back what evaluation marked as driven.
 */
#include "platform/timeline/PlayableDirector.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/resources/ComponentRegistry.h"

namespace platform {

namespace {

// One output shared by all directors, created on first use. The reference lets callers replace the
// pointer itself. It may be null, so each use tests it first.
std::shared_ptr<AnimationTrackOutput>& AnimationOutput() {
  static std::shared_ptr<AnimationTrackOutput> output;
  return output;
}

std::vector<PlayableDirector*>& Enabled() {
  static std::vector<PlayableDirector*> directors;
  return directors;
}

// The classic locale keeps the decimal point a dot whatever the global locale is. The stream's
// default precision gives six significant digits, so 12.3456789 reads "12.3457".
std::string Seconds(double t) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << t;
  return out.str();
}

// A loop shorter than this is treated as having no length (nothing to wrap into).
constexpr double kMinLoop = 1e-6;
// A frame may wrap a looping timeline this many times at most; a longer delta keeps only its remainder.
constexpr int kMaxWrapsPerAdvance = 16;

}  // namespace

// An empty sample list is still passed on, so in a gap the animator is told that the track has no
// clips; that is a different call from Release, which ends the track's control.
void AnimatorTrackOutput::Apply(GameObject& bound, const std::vector<AnimationClipSample>& samples) {
  Animator* animator = bound.GetComponentInChildren<Animator>(true);
  if (!animator) return;
  // One buffer for every track and frame (main thread only), so that posing allocates nothing.
  static std::vector<AnimatorClipInput> inputs;
  inputs.clear();
  for (const auto& s : samples) inputs.push_back({s.clip->clip, s.time, s.weight});
  animator->SetTrackInputs(inputs);
  inputs.clear();  // holds no clip beyond the call
}

void AnimatorTrackOutput::Release(GameObject& bound) {
  if (Animator* animator = bound.GetComponentInChildren<Animator>(true)) animator->ClearTrackInputs();
}

PlayableDirector::~PlayableDirector() = default;

// With a null output, animation tracks do nothing: EvaluateTrack returns before it samples or
// marks the track as driven.
void PlayableDirector::SetAnimationOutput(std::shared_ptr<AnimationTrackOutput> output) {
  AnimationOutput() = std::move(output);
}

const std::vector<PlayableDirector*>& PlayableDirector::enabledDirectors() {
  return Enabled();
}

void PlayableDirector::Describe(FieldSet<PlayableDirector>& fields) {
  fields
      .Custom("playableAsset",
              [](PlayableDirector& d, const Json& j, ContentReader& r, const std::string& path) {
                std::shared_ptr<TimelineAsset> asset;
                content::Read(j, asset, r, path);
                d.SetPlayableAsset(std::move(asset));
              })
      .Field("playOnAwake", &PlayableDirector::_playOnAwake)
      .Field("wrapMode", &PlayableDirector::_wrapMode)
      .Field("updateMode", &PlayableDirector::_updateMode)
      .Custom("initialTime",
              [](PlayableDirector& d, const Json& j, ContentReader& r, const std::string& path) {
                content::Read(j, d._initialTime, r, path);
                // The upper end is not checked against the duration here, because the asset may
                // not have been read yet; Stop clamps the value when it rewinds.
                if (!std::isfinite(d._initialTime) || d._initialTime < 0.0) r.Fail(path, "must be 0 or more");
                d._time = d._initialTime;
              })
      .Custom("bindings", [](PlayableDirector& d, const Json& j, ContentReader& r, const std::string& path) {
        // The shape of the object is checked at once; only the lookups that need the finished
        // template are deferred.
        if (!j.is_object()) r.Fail(path, "expected an object of track name -> object path");
        for (auto it = j.begin(); it != j.end(); ++it) {
          if (!it.value().is_string() && !it.value().is_null())
            r.Fail(path + "/" + it.key(), "expected an object path (string) or null");
        }
        // Objects exist and the asset is known only once the whole template has been read.
        r.Defer([&d, &r, j, path] {
          // Runs after this reader callback has returned, which is why the JSON and the path are
          // captured as copies. The director and the reader are captured by reference and must
          // still exist at that point.
          for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string at = path + "/" + it.key();
            // Without an asset the names cannot be checked, so the binding is stored as it is and
            // matched when an asset is set.
            if (d._asset && d._asset->FindTrack(it.key()) < 0)
              r.Fail(at, "the timeline has no track named \"" + it.key() + "\"");
            GameObject* object = nullptr;
            if (it.value().is_string()) {
              object = r.FindObject(it.value().get<std::string>());
              if (!object) r.Fail(at, "no object at \"" + it.value().get<std::string>() + "\"");
            }
            // A null entry arrives here as a null object: the track counts as unbound, and its
            // markers go to the director's own object.
            d.SetGenericBinding(it.key(), object);
          }
        });
      });
}

// Setting the asset already in use changes nothing, so playback goes on. Otherwise the order
// matters: Stop and ReleaseTracks read the track types from the old asset and must run before it
// is replaced.
void PlayableDirector::SetPlayableAsset(std::shared_ptr<const TimelineAsset> asset) {
  if (asset == _asset) return;
  if (_state != PlayState::Stopped) Stop();
  // After Stop nothing is driven any more and this does nothing. It matters for a stopped director
  // whose tracks were shown through Evaluate: their animators are let go, without post-playback
  // states.
  ReleaseTracks(false);
  _asset = std::move(asset);
  // Raised even if the director was already stopped, so that a FireMarkers loop in progress ends
  // before it uses its old indices on the rebuilt lists.
  ++_generation;
  RebuildTracks();
}

// Drops all state per track and matches the stored bindings to the new tracks by name. A binding
// whose name the asset lacks stays in _bindings and takes effect once an asset has such a track.
void PlayableDirector::RebuildTracks() {
  _tracks.assign(_asset ? _asset->tracks().size() : 0, TrackState{});
  _markerWarned.assign(_asset ? _asset->markers().size() : 0, 0);
  _controlClipWarned.assign(_asset ? _asset->controlClips().size() : 0, 0);
  if (!_asset) return;
  for (const auto& [name, object] : _bindings) {
    const std::int32_t index = _asset->FindTrack(name);
    if (index >= 0) {
      _tracks[static_cast<std::size_t>(index)].bound = object;
      _tracks[static_cast<std::size_t>(index)].hasBinding = object.get() != nullptr;
    }
  }
}

GameObject* PlayableDirector::GetGenericBinding(std::string_view trackName) const {
  for (const auto& [name, object] : _bindings) {
    if (name == trackName) return object.get();
  }
  return nullptr;
}

// Stores the binding by name first, then applies it to the current asset's track, if there is one.
// Binding the same object again keeps the track's state, including its driven flag and the cached
// float target.
bool PlayableDirector::SetGenericBinding(std::string_view trackName, GameObject* object) {
  auto it =
      std::find_if(_bindings.begin(), _bindings.end(), [&](const auto& b) { return b.first == trackName; });
  if (it == _bindings.end()) {
    _bindings.emplace_back(std::string(trackName), object);
  } else {
    it->second = object;
  }
  const std::int32_t index = _asset ? _asset->FindTrack(trackName) : -1;
  if (index < 0) return false;
  TrackState& state = _tracks[static_cast<std::size_t>(index)];
  if (state.bound.get() != object) {
    // The old animator has to be released now, because the reset below forgets that this track was
    // driving it. An activation track's old object keeps its present active flag.
    if (state.driven && state.bound &&
        _asset->tracks()[static_cast<std::size_t>(index)]->type() == TimelineTrackType::Animation) {
      if (auto& output = AnimationOutput()) output->Release(*state.bound);
    }
    state = TrackState{};
    state.bound = object;
    state.hasBinding = object != nullptr;
  }
  return true;
}

// A negative or non-finite time becomes 0. With a duration of 4, a time of 9.5 becomes 1.5 when
// looping and 4 otherwise; exactly 4 becomes 0 when looping. Without an asset the duration is 0,
// and so is the result.
void PlayableDirector::SetTime(double time) {
  if (!std::isfinite(time) || time < 0.0) time = 0.0;
  const double d = duration();
  if (_wrapMode == DirectorWrapMode::Loop && d > kMinLoop) {
    time = std::fmod(time, d);
  } else {
    time = std::min(time, d);
  }
  _time = time;
  // Cancels the inclusive start that a preceding Play asked for, so a marker exactly at the new
  // time is not fired by the next advance.
  _fireAtStart = false;
  ++_generation;
}

void PlayableDirector::Play() {
  if (!_asset || _state == PlayState::Playing) return;
  // Only a start from Stopped includes markers at the starting time. Resuming from Paused does
  // not, since the advance that reached this time has already dealt with them.
  _fireAtStart = _state == PlayState::Stopped;
  _state = PlayState::Playing;
}

void PlayableDirector::Pause() {
  // A stopped director stays Stopped, so the next Play still counts as a fresh start.
  if (_state == PlayState::Playing) _state = PlayState::Paused;
}

// Also works on a director that is already stopped, where it rewinds and releases tracks driven by
// Evaluate. A second call finds no driven tracks and does not apply post-playback states again.
void PlayableDirector::Stop() {
  _state = PlayState::Stopped;
  _time = std::min(_initialTime, duration());
  _fireAtStart = false;
  ++_generation;
  ReleaseTracks(true);
}

void PlayableDirector::Evaluate() {
  for (std::size_t i = 0; i < _tracks.size(); ++i) EvaluateTrack(i);
}

// Splits the step into spans that do not cross the loop point and fires each span in turn. With a
// duration of 2, a time of 1.5 and a delta of 1, a looping director fires (1.5, 2], then [0, 0.5],
// and evaluates at 0.5.
void PlayableDirector::Advance(double delta) {
  if (_state != PlayState::Playing || !_asset) return;
  if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;
  const double d = duration();
  const std::uint64_t generation = _generation;
  // The flag is consumed before any entry point runs, so one that calls Stop and then Play can set
  // it again for the next advance.
  bool includeFrom = std::exchange(_fireAtStart, false);
  double from = _time;
  double to = from + delta;
  bool ended = false;

  if (_wrapMode == DirectorWrapMode::Loop && d > kMinLoop) {
    for (int wraps = 0; to >= d; ++wraps) {
      // With a duration of 1 and a step from 0 to 20.5, sixteen passes fire and leave 4.5; fmod
      // then makes it 0.5. The markers of the four passes dropped here do not fire.
      if (wraps == kMaxWrapsPerAdvance) {
        to = std::fmod(to, d);
        break;
      }
      // Set before firing, so an entry point that asks for time() reads the end of this pass, and
      // an evaluation after an interrupted pass uses it too.
      _time = d;
      if (!FireMarkers(from, d, includeFrom)) return EvaluateUnlessStopped();
      from = 0.0;
      to -= d;
      includeFrom = true;  // the start of the next pass is reached from the end of this one
    }
  } else if (to >= d) {
    // A holding director comes here every frame once it is at the end. Then from and to are both
    // the duration, and the exclusive start keeps markers at the end from firing again. A looping
    // timeline too short to wrap is held in the same way.
    to = d;
    ended = _wrapMode == DirectorWrapMode::None;
  }
  _time = to;
  if (!FireMarkers(from, to, includeFrom)) return EvaluateUnlessStopped();
  // Playback that ends is not evaluated at its last time: Stop rewinds and releases the tracks
  // instead.
  if (ended && _generation == generation) {
    Stop();
    return;
  }
  Evaluate();
}

// Used when an entry point cut the firing short. If it moved the time or paused, the tracks still
// have to show the current time; if it stopped playback, evaluating would drive the tracks that
// Stop has just released.
void PlayableDirector::EvaluateUnlessStopped() {
  if (_state != PlayState::Stopped) Evaluate();
}

// Merges two lists, each sorted by time, and calls entries up to and including `to`. The binary
// searches and the merge depend on the order made by TimelineAsset::Finish.
bool PlayableDirector::FireMarkers(double from, double to, bool includeFrom) {
  // The first entry at or after `from` (includeFrom) or after it.
  auto first = [&](const auto& list) {
    using Ref = typename std::decay_t<decltype(list)>::value_type;
    // For entries at 1 and 2 and a `from` of 1, lower_bound starts at the entry at 1 and
    // upper_bound at the one at 2.
    return includeFrom ? std::lower_bound(list.begin(), list.end(), from,
                                          [](const Ref& r, double t) { return r.time < t; })
                       : std::upper_bound(list.begin(), list.end(), from,
                                          [](double t, const Ref& r) { return t < r.time; });
  };
  const auto asset = _asset;  // an entry point may replace the asset; keep this one alive meanwhile
  const auto& markers = asset->markersByTime();
  const auto& clips = asset->controlClips();
  auto marker = first(markers);
  auto clip = first(clips);
  const std::uint64_t generation = _generation;
  for (;;) {
    const bool clipDue = clip != clips.end() && clip->time <= to;
    const bool markerDue = marker != markers.end() && marker->time <= to;
    if (clipDue && (!markerDue || clip->time <= marker->time)) {
      Fire(asset->controlClip(*clip).entryPoint, clip->track, "control clip", clip->time,
           _controlClipWarned[static_cast<std::size_t>(clip->index)]);
      ++clip;
    } else if (markerDue) {
      Fire(asset->marker(*marker).entryPoint, marker->track, "marker", marker->time,
           _markerWarned[static_cast<std::size_t>(marker->index)]);
      ++marker;
    } else {
      return true;
    }
    // Checked after each call, before the next entry is looked at. The indices in the lists fit
    // _tracks and the warned flags only as long as the asset is the same, and a new asset changes
    // _generation.
    if (_generation != generation || _state != PlayState::Playing) return false;
  }
}

// hasBinding stays true when the bound object is destroyed while the reference reads null. The
// result is then null instead of falling back to the director's own object.
GameObject* PlayableDirector::Receiver(std::int32_t track) const {
  const TrackState& state = _tracks[static_cast<std::size_t>(track)];
  return state.hasBinding ? state.bound.get() : gameObject();
}

// True means the entry point is missing and must not be called. The lookup is repeated on each
// use, so a component added after the report still gets its calls. Awake and Fire pass the same
// flag for the same entry, which keeps it to one report.
bool PlayableDirector::ReportMissingEntryPoint(const std::string& entryPoint, std::int32_t track,
                                               const char* kind, double time, const GameObject& receiver,
                                               std::uint8_t& warned) {
  if (TimelineTargets::FindEntryPoint(receiver, entryPoint)) return false;
  if (!warned) {
    warned = 1;
    Log::Error("[PlayableDirector] \"" + gameObject()->name() + "\": the " + kind + " at " + Seconds(time) +
               " s on track \"" + _asset->tracks()[static_cast<std::size_t>(track)]->name() + "\" calls \"" +
               entryPoint + "\", but no component of \"" + receiver.name() + "\" has that entry point");
  }
  return true;
}

void PlayableDirector::Fire(const std::string& entryPoint, std::int32_t track, const char* kind, double time,
                            std::uint8_t& warned) {
  // A marker may have no entry point; it then fires nothing and is not reported.
  if (entryPoint.empty()) return;
  GameObject* receiver = Receiver(track);
  if (!receiver || ReportMissingEntryPoint(entryPoint, track, kind, time, *receiver, warned)) return;
  const auto match = TimelineTargets::FindEntryPoint(*receiver, entryPoint);
  Scene::Guard("PlayableDirector marker", match.component, [&] { (*match.call)(*match.component); });
}

void PlayableDirector::EvaluateTrack(std::size_t index) {
  TrackState& state = _tracks[index];
  GameObject* bound = state.bound.get();
  if (!bound) return;
  const TimelineTrack& track = *_asset->tracks()[index];
  switch (track.type()) {
    case TimelineTrackType::Animation: {
      auto& output = AnimationOutput();
      if (!output) return;
      // Sample appends, so the reused buffer has to be emptied first.
      _samples.clear();
      static_cast<const AnimationTrack&>(track).Sample(_time, duration(), _samples);
      output->Apply(*bound, _samples);
      // Set even when no clip applied, because the output was called and must get a matching
      // Release.
      state.driven = true;
      return;
    }
    case TimelineTrackType::Activation: {
      // The active flag is saved once, before the first change, for PostPlaybackState::Revert.
      // Saving it on every evaluation would record the track's own setting.
      if (!state.driven) {
        state.driven = true;
        state.originalActive = bound->activeSelf();
      }
      bound->SetActive(static_cast<const ActivationTrack&>(track).IsActiveAt(_time, duration()));
      return;
    }
    case TimelineTrackType::Float: {
      const auto& curve = static_cast<const FloatTrack&>(track);
      // The component and its setter are cached. A target that was destroyed or never found reads
      // as null, so the search runs again at the next evaluation, while the error is logged once
      // per binding.
      if (!state.floatTarget || state.floatTargetObject.get() != bound) {
        const auto match = TimelineTargets::FindFloatField(*bound, curve.component, curve.field);
        state.floatTarget = match.component;
        state.floatTargetObject = bound;
        state.setter = match.set;
        if (!match && !state.warned) {
          state.warned = true;
          Log::Error("[PlayableDirector] \"" + gameObject()->name() + "\": track \"" + curve.name() +
                     "\" animates the field \"" + curve.field + "\"" +
                     (curve.component.empty() ? "" : " of \"" + curve.component + "\"") +
                     ", but no component of \"" + bound->name() + "\" has it");
        }
      }
      // Float tracks are not marked as driven, so the field keeps its last value after a stop.
      if (Component* target = state.floatTarget.get()) (*state.setter)(*target, curve.Evaluate(_time));
      return;
    }
    // Nothing to show at a given time: these tracks act through FireMarkers.
    case TimelineTrackType::Signal:
    case TimelineTrackType::Control:
      return;
  }
}

// Returns driven objects to their owners and clears the flags, so a repeated call has no effect
// until the next evaluation. Tracks that were never evaluated are left alone. With
// applyPostPlayback false, activation tracks leave their object as it is.
void PlayableDirector::ReleaseTracks(bool applyPostPlayback) {
  if (!_asset) return;
  for (std::size_t i = 0; i < _tracks.size(); ++i) {
    TrackState& state = _tracks[i];
    GameObject* bound = state.bound.get();
    if (!state.driven || !bound) {
      state.driven = false;
      continue;
    }
    const TimelineTrack& track = *_asset->tracks()[i];
    if (track.type() == TimelineTrackType::Animation) {
      if (auto& output = AnimationOutput()) output->Release(*bound);
    } else if (track.type() == TimelineTrackType::Activation && applyPostPlayback) {
      switch (static_cast<const ActivationTrack&>(track).postPlayback) {
        case PostPlaybackState::LeaveAsIs:
          break;
        case PostPlaybackState::Active:
          bound->SetActive(true);
          break;
        case PostPlaybackState::Inactive:
          bound->SetActive(false);
          break;
        case PostPlaybackState::Revert:
          bound->SetActive(state.originalActive);
          break;
      }
    }
    state.driven = false;
  }
}

void PlayableDirector::Awake() {
  // Report entry points that cannot be called as soon as the scene is built, not when playback gets there.
  if (_asset) {
    for (const auto& ref : _asset->markers()) {
      const std::string& entryPoint = _asset->marker(ref).entryPoint;
      // Unlike markers, control clips need no such test below, since the timeline reader refuses
      // an empty name for them.
      if (entryPoint.empty()) continue;
      if (GameObject* receiver = Receiver(ref.track))
        ReportMissingEntryPoint(entryPoint, ref.track, "marker", ref.time, *receiver,
                                _markerWarned[static_cast<std::size_t>(ref.index)]);
    }
    for (const auto& ref : _asset->controlClips()) {
      if (GameObject* receiver = Receiver(ref.track))
        ReportMissingEntryPoint(_asset->controlClip(ref).entryPoint, ref.track, "control clip", ref.time,
                                *receiver, _controlClipWarned[static_cast<std::size_t>(ref.index)]);
    }
  }
  // Comes after the checks and only sets the state; the first markers fire in the next Advance.
  if (_playOnAwake) Play();
}

void PlayableDirector::OnEnable() {
  Enabled().push_back(this);
}

void PlayableDirector::OnDisable() {
  auto& list = Enabled();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The object's activity is left alone here, but an animator that outlives the director must not
// stay under its control.
void PlayableDirector::OnDestroy() {
  ReleaseTracks(false);
}

void TimelineSystem::OnAnimate() {
  // Entry points may enable, disable or destroy directors: walk a snapshot of checked references.
  _directors.assign(Enabled().begin(), Enabled().end());
  const float game = Time::deltaTime();
  const float unscaled = Time::unscaledDeltaTime();
  for (const auto& ref : _directors) {
    PlayableDirector* director = ref.get();
    // A director destroyed or disabled by an earlier one in this frame is skipped. One enabled
    // during the walk is not in the snapshot and starts with the next frame.
    if (!director || !director->isActiveAndEnabled()) continue;
    switch (director->updateMode()) {
      case DirectorUpdateMode::GameTime:
        director->Advance(game);
        break;
      case DirectorUpdateMode::UnscaledGameTime:
        director->Advance(unscaled);
        break;
      case DirectorUpdateMode::Manual:
        break;
    }
  }
}

void RegisterTimelineTypes() {
  // An output installed earlier through SetAnimationOutput is kept.
  if (!AnimationOutput()) AnimationOutput() = std::make_shared<AnimatorTrackOutput>();
  Resources::RegisterJsonType("Timeline", [](const Json& json, const ContentLocation& where) -> AssetPtr {
    return TimelineAsset::FromJson(json, where);
  });
  RegisterEnumNames<DirectorWrapMode>(
      {{"Hold", DirectorWrapMode::Hold}, {"Loop", DirectorWrapMode::Loop}, {"None", DirectorWrapMode::None}});
  RegisterEnumNames<DirectorUpdateMode>({{"GameTime", DirectorUpdateMode::GameTime},
                                         {"UnscaledGameTime", DirectorUpdateMode::UnscaledGameTime},
                                         {"Manual", DirectorUpdateMode::Manual}});
  ComponentRegistry::Register<PlayableDirector>("PlayableDirector");
}

}  // namespace platform
