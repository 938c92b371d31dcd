/*
 * A component that plays its clip through one mixer voice. The voice is claimed on the first Play,
 * kept through stops and disabling, and given back on destruction. The setters store their value
 * and also pass it to the voice if there is one, so changes reach a sound already playing. The
 * mixer is held weakly, so once the output is closed or reopened the next Play claims a voice from
 * the new mixer.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioOutput.h"
#include "platform/core/Log.h"
#include "platform/resources/ComponentRegistry.h"

namespace platform {

AudioSource::~AudioSource() {
  ReleaseVoice();
}

void AudioSource::SetVolume(float volume) {
  _volume = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 0.f;
  if (auto mixer = _mixer.lock(); mixer && _voice >= 0) mixer->SetVolume(_voice, _volume);
}

void AudioSource::SetPitch(float pitch) {
  _pitch = pitch;
  if (auto mixer = _mixer.lock(); mixer && _voice >= 0) mixer->SetPitch(_voice, _pitch);
}

void AudioSource::SetLoop(bool loop) {
  _loop = loop;
  if (auto mixer = _mixer.lock(); mixer && _voice >= 0) mixer->SetLoop(_voice, _loop);
}

int AudioSource::Voice() {
  auto current = AudioOutput::mixer();
  if (!current) return -1;
  if (_mixer.lock() != current) {
    // Set even when no voice is free, so later calls return -1 without searching or warning again.
    _mixer = current;
    _voice = current->CreateVoice();
    if (_voice < 0) Log::Warning("AudioSource " + name() + ": every mixer voice is in use; it stays silent");
  }
  return _voice;
}

void AudioSource::ReleaseVoice() {
  if (auto mixer = _mixer.lock(); mixer && _voice >= 0) mixer->ReleaseVoice(_voice);
  // Forgetting both makes a second call harmless, as when the destructor follows OnDestroy.
  _mixer.reset();
  _voice = -1;
}

void AudioSource::Play() {
  if (!_clip) return;
  if (!isActiveAndEnabled()) {
    Log::Warning("AudioSource " + name() + ": cannot play while disabled or inactive");
    return;
  }
  const int voice = Voice();
  if (voice < 0) return;
  // The volume is clamped again because Describe binds the field directly, past SetVolume.
  _mixer.lock()->Play(voice, _clip, std::isfinite(_volume) ? std::clamp(_volume, 0.f, 1.f) : 0.f, _pitch,
                      _loop);
}

void AudioSource::Stop() {
  if (auto mixer = _mixer.lock(); mixer && _voice >= 0) mixer->Stop(_voice);
}

bool AudioSource::isPlaying() const {
  auto mixer = _mixer.lock();
  // Without a voice the id is -1, which the mixer answers with false.
  return mixer && mixer->IsPlaying(_voice);
}

float AudioSource::time() const {
  auto mixer = _mixer.lock();
  return mixer ? static_cast<float>(mixer->Position(_voice)) : 0.f;
}

void AudioSource::OnEnable() {
  if (_playOnAwake) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

void AudioSource::OnDestroy() {
  ReleaseVoice();
}

void AudioSource::Describe(FieldSet<AudioSource>& fields) {
  fields.Field("clip", &AudioSource::_clip)
      .Field("volume", &AudioSource::_volume)
      .Field("pitch", &AudioSource::_pitch)
      .Field("loop", &AudioSource::_loop)
      .Field("playOnAwake", &AudioSource::_playOnAwake);
}

void RegisterAudioComponents() {
  ComponentRegistry::Register<AudioSource>("AudioSource");
}

}  // namespace platform
