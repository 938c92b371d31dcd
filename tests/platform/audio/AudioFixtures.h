#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"

// A clip holding one constant value per channel, so every mixed frame can be checked exactly.
inline std::shared_ptr<platform::AudioClip> ConstantClip(float seconds, int rate,
                                                         std::vector<float> perChannel) {
  const auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
  std::vector<float> data;
  for (std::size_t i = 0; i < frames; ++i) data.insert(data.end(), perChannel.begin(), perChannel.end());
  return std::make_shared<platform::AudioClip>(std::move(data), static_cast<int>(perChannel.size()), rate);
}

// Frames (of interleaved stereo) in which either side is not silent.
inline std::size_t AudibleFrames(const std::vector<float>& stereo) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) n += (stereo[i] != 0.f || stereo[i + 1] != 0.f);
  return n;
}

inline float Peak(const std::vector<float>& samples) {
  float peak = 0.f;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}
