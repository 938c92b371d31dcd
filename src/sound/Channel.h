/*
 * Gives SoundManager a voice it can start, hold back, fade and stop. RequestPlay hands over a clip
 * with its level, delay and fade-in, and Stop takes the length of the fade-out. SoundManager calls
 * ManualUpdate on its channels after it has polled the clips, passing the elapsed time and the
 * current group level.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/WallClock.h"
#include "sound/ClipManager.h"

namespace Vorlan {

// One audio source on a child object of its own, with the state of the request it plays: delay, loading,
// fades in decibels, pause.
class Channel {
 public:
  using TimePoint = platform::WallClock::TimePoint;

  Channel(const std::string& name, platform::Transform* parent);
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  bool Playing() const { return _playing; }
  // The type needs its namespace here, because inside the class this method hides the name Clip.
  const std::shared_ptr<Vorlan::Clip>& Clip() const { return _clip; }
  float BaseVolume() const { return _baseVolume; }
  float Volume() const { return _volume; }
  TimePoint EstimatedEndTime() const { return _estimatedEndTime; }
  // A request counts before it plays, so PlaySe does not mistake a waiting channel for an idle
  // one.
  bool Busy() const { return _playRequested || _playing; }
  std::string ClipName() const { return _clip ? _clip->Name() : std::string(); }
  bool Looping() const;

  platform::AudioSource* source() const { return _source.get(); }
  float fadedVolume() const { return _fadedVolume; }
  float fadeSpeed() const { return _fadeSpeed; }
  bool paused() const { return _paused; }

  void RequestPlay(std::shared_ptr<Vorlan::Clip> clip, float baseVolume, float volumeModifier, bool loop,
                   float pitch, float delay, float fadeDuration, bool startWithPaused, float silenceDb);
  void Stop(float fadeDuration, float silenceDb);
  void StopImmediately();
  // SoundManager calls this on a reserved piece once the other music channel is no longer busy.
  void EndPause() { _paused = false; }
  void ManualUpdate(float deltaTime, float volumeModifier, float silenceDb);
  void Dispose();

 private:
  void ReleaseClip();

  bool _playing = false;
  std::shared_ptr<Vorlan::Clip> _clip;
  float _baseVolume = 0.f;
  float _volume = 0.f;
  TimePoint _estimatedEndTime{};
  platform::Ref<platform::GameObject> _object;
  platform::Ref<platform::AudioSource> _source;
  bool _playRequested = false;
  bool _actuallyStarted = false;
  float _delay = 0.f;
  float _fadeSpeed = 0.f;
  float _fadedVolume = 0.f;
  bool _paused = false;
};

}  // namespace Vorlan
