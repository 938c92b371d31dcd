#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"

namespace platform {

class AudioClip;
class AudioMixer;

// Plays one clip at a time on the audio output: linear volume 0..1, pitch (1 = the clip's own speed, which
// also resamples it to the output rate), loop flag. Disabling the source stops it.
class AudioSource final : public Component {
 public:
  AudioSource() = default;
  ~AudioSource() override;

  const std::shared_ptr<AudioClip>& clip() const { return _clip; }
  // Takes effect at the next Play, as the clip already playing keeps playing.
  void SetClip(std::shared_ptr<AudioClip> clip) { _clip = std::move(clip); }
  float volume() const { return _volume; }
  void SetVolume(float volume);
  float pitch() const { return _pitch; }
  void SetPitch(float pitch);
  bool loop() const { return _loop; }
  void SetLoop(bool loop);

  void Play();
  void Stop();
  bool isPlaying() const;
  // Seconds into the clip, as far as the output has mixed it; 0 when not playing.
  float time() const;

  static void Describe(FieldSet<AudioSource>& fields);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // The voice on the current output, made on first use (and again when the output was reopened).
  int Voice();
  void ReleaseVoice();

  std::shared_ptr<AudioClip> _clip;
  float _volume = 1.f;
  float _pitch = 1.f;
  bool _loop = false;
  bool _playOnAwake = false;
  std::weak_ptr<AudioMixer> _mixer;
  int _voice = -1;
};

void RegisterAudioComponents();

}  // namespace platform
