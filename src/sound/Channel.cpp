/*
 * Plays one clip at a time on its own audio source, with levels kept in decibels. RequestPlay only
 * records the request; ManualUpdate, called with each time step, waits out the delay and the
 * loading, starts the source, moves the fade and frees the channel when the sound ends. A clip is
 * held by one Refer, which ReleaseClip pays back.
 */
#include "sound/Channel.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "sound/SoundManager.h"

namespace Vorlan {

Channel::Channel(const std::string& name, platform::Transform* parent) {
  platform::GameObject* object = platform::GameObject::Create(name, parent);
  _object = object;
  _source = object->AddComponent<platform::AudioSource>();
}

bool Channel::Looping() const {
  return _source && _source->loop();
}

void Channel::RequestPlay(std::shared_ptr<Vorlan::Clip> clip, float baseVolume, float volumeModifier,
                          bool loop, float pitch, float delay, float fadeDuration, bool startWithPaused,
                          float silenceDb) {
  // A missing or failed clip is ignored before anything is stopped, so the current sound plays on.
  if (!clip || clip->Exception()) return;
  StopImmediately();
  _baseVolume = _volume = baseVolume;
  if (_source) {
    _source->SetLoop(loop);
    _source->SetPitch(pitch);
  }
  _clip = std::move(clip);
  _clip->Refer();
  _playRequested = true;
  if (fadeDuration != 0.f) {
    // Decibels per second. From -80 to -10 in 2 seconds gives 35.
    _fadeSpeed = (baseVolume - silenceDb) / fadeDuration;
    _fadedVolume = silenceDb;
  } else {
    _fadeSpeed = 0.f;
    _fadedVolume = baseVolume;
  }
  if (_source) _source->SetVolume(SoundManager::FromDecibel(_fadedVolume + volumeModifier));
  _paused = startWithPaused;
  _delay = delay;
  // With no delay and a loaded clip, this starts the sound within the same call. A zero step moves
  // no fade, so the clip is still held when its length is read below.
  ManualUpdate(0.f, volumeModifier, silenceDb);
  // Pitch and delay are left out: the estimate only has to rank channels for stealing.
  _estimatedEndTime = loop ? TimePoint::max()
                           : platform::WallClock::Now() + std::chrono::duration_cast<TimePoint::duration>(
                                                              std::chrono::duration<double>(_clip->Length()));
}

void Channel::Stop(float fadeDuration, float silenceDb) {
  // Always downwards: a base level at or below silence, or no duration, stops at the next update.
  const float span = _baseVolume - silenceDb;
  // The base level sets the speed: from -10 to -80 in 2 seconds gives -35. A paused channel acts
  // on it only after it resumes.
  _fadeSpeed =
      fadeDuration > 0.f && span > 0.f ? -span / fadeDuration : -std::numeric_limits<float>::infinity();
}

void Channel::StopImmediately() {
  if (_source) _source->Stop();
  ReleaseClip();
  _playing = false;
  _playRequested = false;
  _actuallyStarted = false;
}

void Channel::ReleaseClip() {
  if (_clip) _clip->Release();
  // Clearing the pointer makes a second call harmless, so Dispose after a stop does not release
  // twice.
  _clip.reset();
}

void Channel::ManualUpdate(float deltaTime, float volumeModifier, float silenceDb) {
  if (_paused) return;
  if (_playRequested) {
    const float oldDelay = _delay;
    _delay -= deltaTime;
    // Tests the delay from before this step, so a delay of 0.5 with steps of 0.25 starts on the
    // third update.
    if (oldDelay > 0.f || _clip->Loading()) return;
    _playRequested = false;
    if (_clip->AudioClip() && _source) {
      _source->SetClip(_clip->AudioClip());
      _source->Play();
      _playing = true;
    }
  }
  if (!_playing) return;
  // A zero step leaves the level alone (an infinite stop speed times zero is no level at all).
  if (_fadeSpeed != 0.f && deltaTime > 0.f) {
    _fadedVolume = std::min(std::max(_fadedVolume + _fadeSpeed * deltaTime, silenceDb), 0.f);
    if (_fadedVolume <= silenceDb && _fadeSpeed < 0.f) {
      StopImmediately();
      return;
    }
  }
  if (!_source) return;
  if (_source->isPlaying()) {
    const float v = _fadedVolume + volumeModifier;
    if (v != _volume) {
      _volume = v;
      _source->SetVolume(SoundManager::FromDecibel(v));
    }
    // A source may not report playing right after Play. Only once its position has moved is a
    // silent source taken as finished.
    if (!_actuallyStarted && _source->time() != 0.f) _actuallyStarted = true;
  } else if (_actuallyStarted) {
    StopImmediately();
  }
}

void Channel::Dispose() {
  ReleaseClip();
  if (_object) platform::Destroy(_object.get());
  _object.Reset();
  _source.Reset();
}

}  // namespace Vorlan
