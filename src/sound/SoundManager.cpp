/*
 * Turns requests by name into plays on pooled channels, with clip, group and master levels added
 * in decibels. Awake builds the channels and the clip manager; before that and after Dispose, play
 * requests and updates return early because there is no clip manager. Effects take a channel by
 * priority, while music alternates: _nextBgmChannelIndex is the channel for the next piece and the
 * other one is current. ManualUpdate moves clips, then channels, and last releases a reserved
 * piece.
 */
#include "sound/SoundManager.h"

#include <cmath>

#include "platform/core/Time.h"

namespace Vorlan {

SoundManager* SoundManager::s_instance = nullptr;

float SoundManager::ToDecibel(float linear) {
  // Zero has no finite logarithm, so silence becomes the lowest float. A linear 0.1 gives -20,
  // which FromDecibel turns back into 0.1.
  return linear > 0.f ? 20.f * std::log10(linear) : std::numeric_limits<float>::lowest();
}

float SoundManager::FromDecibel(float decibel) {
  return std::pow(10.f, decibel / 20.f);
}

void SoundManager::Describe(platform::FieldSet<SoundManager>& fields) {
  fields.Field("seChannelCount", &SoundManager::seChannelCount)
      .Field("masterVolume", &SoundManager::masterVolume)
      .Field("bgmVolume", &SoundManager::bgmVolume)
      .Field("seVolume", &SoundManager::seVolume)
      .Field("muted", &SoundManager::muted)
      .Field("assetRootPath", &SoundManager::assetRootPath)
      .Field("silenceDb", &SoundManager::silenceDb)
      .Field("clipCacheSize", &SoundManager::clipCacheSize)
      .Field("autoUpdate", &SoundManager::autoUpdate);
}

void SoundManager::Awake() {
  for (int i = 0; i < 2; ++i)
    _bgmChannels.push_back(std::make_unique<Channel>("BgmChannel" + std::to_string(i), transform()));
  for (int i = 0; i < seChannelCount; ++i)
    _seChannels.push_back(std::make_unique<Channel>("SeChannel" + std::to_string(i), transform()));
  _clipManager = std::make_unique<ClipManager>(assetRootPath, clipCacheSize);
  s_instance = this;
}

void SoundManager::Update() {
  // Fades and delays run on unscaled time. With autoUpdate off, someone else must call
  // ManualUpdate, or finished loads go unnoticed.
  if (autoUpdate) ManualUpdate(platform::Time::unscaledDeltaTime());
}

void SoundManager::OnDestroy() {
  Dispose();
  // Another manager may have taken the slot in its Awake since; that one must stay registered.
  if (s_instance == this) s_instance = nullptr;
}

bool SoundManager::Inaudible(float groupVolume, float volume) const {
  // With silenceDb at -80, levels of -30, -20 and -30 add up to exactly -80 and count as
  // inaudible.
  return muted || masterVolume + groupVolume + volume <= silenceDb;
}

Channel* SoundManager::CurrentBgm() const {
  return _bgmChannels.empty() ? nullptr : _bgmChannels[1 - _nextBgmChannelIndex].get();
}

void SoundManager::PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch,
                          float delay) {
  if (Inaudible(seVolume, volume) || !_clipManager) return;
  Channel* same = nullptr;
  Channel* idle = nullptr;
  Channel* earliest = nullptr;
  auto earliestEnd = Channel::TimePoint::max();  // looping plays end at max and never win
  // One pass gathers three candidates: a channel with the same clip, the first idle one, and the
  // busy one due to end first. They are preferred in that order, so a repeated effect restarts on
  // its own channel even when another is idle.
  for (const auto& channel : _seChannels) {
    if (!channel->Busy()) {
      if (!idle) idle = channel.get();
      continue;
    }
    if (stopSame && channel->ClipName() == name) {
      channel->StopImmediately();
      same = channel.get();
      break;
    }
    if (channel->EstimatedEndTime() < earliestEnd) {
      earliestEnd = channel->EstimatedEndTime();
      earliest = channel.get();
    }
  }
  Channel* chosen = same ? same : idle ? idle : earliest;
  // When all channels are busy with looping plays there is no candidate, and the request is
  // dropped before its clip is loaded.
  if (!chosen) return;
  chosen->RequestPlay(_clipManager->Load(name), volume, masterVolume + seVolume, loop, pitch, delay, 0.f,
                      false, silenceDb);
}

void SoundManager::StopSe(const std::string& name, float fadeDuration) {
  for (const auto& channel : _seChannels) {
    if (channel->ClipName() == name) channel->Stop(fadeDuration, silenceDb);
  }
}

bool SoundManager::SePlaying(const std::string& name) const {
  for (const auto& channel : _seChannels) {
    // Goes by the clip a channel holds, not by whether it is sounding at this moment.
    if (channel->ClipName() == name) return true;
  }
  return false;
}

void SoundManager::StopAllLoopSe() {
  for (const auto& channel : _seChannels) {
    if (channel->Looping()) channel->StopImmediately();
  }
}

void SoundManager::StopAllSe() {
  for (const auto& channel : _seChannels) channel->StopImmediately();
}

void SoundManager::PlayBgm(const std::string& name, float volume, bool loop, float fadeOutDuration,
                           float fadeInDuration, float overlapDuration, bool ignoreSame) {
  if (Inaudible(bgmVolume, volume) || !_clipManager) return;
  if (ignoreSame && name == BgmName()) return;
  Channel* current = CurrentBgm();
  // Only negative infinity passes this test. The current piece is then left to play out, and the
  // new one is requested at once but paused.
  if (overlapDuration <= OverlapDurationUntilEnd) {
    _bgmReserved = true;
    overlapDuration = 0.f;
    fadeOutDuration = 0.f;
  } else {
    _bgmReserved = false;
    // Both music channels exist whenever the clip manager does, so current is not null here.
    if (current->Busy()) {
      current->Stop(fadeOutDuration, silenceDb);
    } else {
      fadeOutDuration = 0.f;
      // With nothing to fade out, a positive overlap would make the delay negative. A negative
      // overlap is kept as a gap: -1 still delays the start by 1.
      if (overlapDuration > 0.f) overlapDuration = 0.f;
    }
  }
  // An empty name, as StopBgm passes, loads and starts nothing.
  if (!name.empty()) {
    // The delay counts from now: a fade-out of 2 with an overlap of 0.5 starts the new piece at
    // 1.5, while the old one is still fading.
    _bgmChannels[_nextBgmChannelIndex]->RequestPlay(
        _clipManager->Load(name), volume, masterVolume + bgmVolume, loop, 1.f,
        fadeOutDuration - overlapDuration, fadeInDuration, _bgmReserved, silenceDb);
  }
  // From here on the new piece is the current one, even while it is delayed or paused, so BgmName
  // already reports it.
  _nextBgmChannelIndex = 1 - _nextBgmChannelIndex;
}

void SoundManager::ReserveBgm(const std::string& name, float volume, bool loop, float fadeInDuration,
                              bool ignoreSame) {
  if (Inaudible(bgmVolume, volume)) return;
  PlayBgm(name, volume, loop, 0.f, fadeInDuration, OverlapDurationUntilEnd, ignoreSame);
}

void SoundManager::StopBgm(float fadeDuration) {
  PlayBgm({}, 0.f, false, fadeDuration, 0.f, 0.f, false);
}

void SoundManager::StopAll(bool immediately) {
  // Only the music depends on `immediately`; effects are cut off in both cases.
  StopBgm(immediately ? 0.f : 0.5f);
  StopAllSe();
}

void SoundManager::ManualUpdate(float deltaTime) {
  if (!_clipManager) return;
  // Clips go first, so a load that finishes now is visible to the channels in the same update.
  _clipManager->ManualUpdate(deltaTime);
  for (const auto& channel : _seChannels)
    channel->ManualUpdate(deltaTime, masterVolume + seVolume, silenceDb);
  for (const auto& channel : _bgmChannels)
    channel->ManualUpdate(deltaTime, masterVolume + bgmVolume, silenceDb);
  // PlayBgm has already swapped the index, so "next" is the outgoing channel. With A on channel 0
  // and B reserved on 1, the index is 0: once channel 0 is idle, channel 1 is unpaused. Checking
  // after the channel updates catches an end in the update it happens.
  if (_bgmReserved && !_bgmChannels[_nextBgmChannelIndex]->Busy()) {
    _bgmChannels[1 - _nextBgmChannelIndex]->EndPause();
    _bgmReserved = false;
  }
}

void SoundManager::UnloadUnused() {
  if (_clipManager) _clipManager->UnloadUnused();
}

bool SoundManager::IsClipLoading(const std::string& name) const {
  return _clipManager && _clipManager->IsLoading(name);
}

bool SoundManager::IsAnyClipLoading(std::span<const std::string> names) const {
  for (const auto& name : names) {
    if (IsClipLoading(name)) return true;
  }
  return false;
}

void SoundManager::Dispose() {
  // Channels are disposed before the clips they share. A repeated call, as from OnDestroy after an
  // explicit Dispose, finds nothing left to do.
  for (const auto& channel : _bgmChannels) channel->Dispose();
  for (const auto& channel : _seChannels) channel->Dispose();
  if (_clipManager) _clipManager->Dispose();
  _bgmChannels.clear();
  _seChannels.clear();
  _clipManager.reset();
}

bool SoundManager::BgmPlaying() const {
  // Looks at both channels, so a piece still fading out counts, unlike in BgmLooping, which asks
  // the current channel alone.
  for (const auto& channel : _bgmChannels) {
    if (channel->Playing()) return true;
  }
  return false;
}

bool SoundManager::BgmLooping() const {
  const Channel* current = CurrentBgm();
  return current && current->Playing() && current->Looping();
}

std::string SoundManager::BgmName() const {
  const Channel* current = CurrentBgm();
  return current ? current->ClipName() : std::string();
}

}  // namespace Vorlan
