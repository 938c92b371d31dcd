#pragma once

#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/resources/ContentReader.h"
#include "sound/Channel.h"
#include "sound/ClipManager.h"

namespace Vorlan {

// Sound effects on a small pool of channels and music on two alternating channels with cross-fades, all
// levels in decibels. Clips are loaded by name below `assetRootPath` and shared between channels.
class SoundManager final : public platform::Component {
 public:
  // As an overlap: start the new music only once the current one has ended.
  static constexpr float OverlapDurationUntilEnd = -std::numeric_limits<float>::infinity();

  // The live sound manager, or nullptr.
  static SoundManager* Instance() { return s_instance; }

  static float ToDecibel(float linear);
  static float FromDecibel(float decibel);

  // Set by the scene; read when the component is created (the levels at every update).
  int seChannelCount = 4;
  float masterVolume = 0.f;
  float bgmVolume = 0.f;
  float seVolume = 0.f;
  bool muted = false;
  std::string assetRootPath;
  float silenceDb = -80.f;
  int clipCacheSize = 32;
  bool autoUpdate = true;

  static void Describe(platform::FieldSet<SoundManager>& fields);

  void PlaySe(const std::string& name, float volume = 0.f, bool loop = false, bool stopSame = true,
              float pitch = 1.f, float delay = 0.f);
  void StopSe(const std::string& name, float fadeDuration);
  bool SePlaying(const std::string& name) const;
  void StopAllLoopSe();
  void StopAllSe();
  void PlayBgm(const std::string& name, float volume = 0.f, bool loop = true, float fadeOutDuration = 0.f,
               float fadeInDuration = 0.f, float overlapDuration = 0.f, bool ignoreSame = false);
  void ReserveBgm(const std::string& name, float volume = 0.f, bool loop = true, float fadeInDuration = 0.f,
                  bool ignoreSame = false);
  void StopBgm(float fadeDuration);
  void StopAll(bool immediately);
  void ManualUpdate(float deltaTime);
  void UnloadUnused();
  bool IsClipLoading(const std::string& name) const;
  bool IsAnyClipLoading(std::span<const std::string> names) const;
  void Dispose();

  bool Muted() const { return muted; }
  void SetMuted(bool value) { muted = value; }
  float MasterVolume() const { return masterVolume; }
  void SetMasterVolume(float value) { masterVolume = value; }
  float SeVolume() const { return seVolume; }
  void SetSeVolume(float value) { seVolume = value; }
  float BgmVolume() const { return bgmVolume; }
  void SetBgmVolume(float value) { bgmVolume = value; }
  float SilenceDb() const { return silenceDb; }
  bool BgmPlaying() const;
  bool BgmLooping() const;
  std::string BgmName() const;

  // State, for inspection.
  const std::vector<std::unique_ptr<Channel>>& seChannels() const { return _seChannels; }
  const std::vector<std::unique_ptr<Channel>>& bgmChannels() const { return _bgmChannels; }
  int nextBgmChannelIndex() const { return _nextBgmChannelIndex; }
  bool bgmReserved() const { return _bgmReserved; }
  ClipManager* clipManager() const { return _clipManager.get(); }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Muted, or too quiet to hear once the group levels are added.
  bool Inaudible(float groupVolume, float volume) const;
  Channel* CurrentBgm() const;

  static SoundManager* s_instance;

  std::vector<std::unique_ptr<Channel>> _seChannels;
  std::vector<std::unique_ptr<Channel>> _bgmChannels;
  int _nextBgmChannelIndex = 0;
  std::unique_ptr<ClipManager> _clipManager;
  bool _bgmReserved = false;
};

}  // namespace Vorlan
