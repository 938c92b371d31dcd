#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/Asset.h"

namespace platform {

// Decoded sound: 32-bit float samples, interleaved by channel, at the clip's own rate. Immutable once made,
// so the mixer may read it from the audio thread while the main thread holds it.
class AudioClip final : public Asset {
 public:
  AudioClip(std::vector<float> interleaved, int channels, int frequency);

  int channels() const { return _channels; }
  int frequency() const { return _frequency; }
  // Sample frames (one sample per channel each).
  std::int64_t samples() const { return _frames; }
  float length() const { return static_cast<float>(static_cast<double>(_frames) / _frequency); }
  const std::vector<float>& data() const { return _data; }

  static constexpr int kMaxChannels = 2;
  static constexpr int kMinFrequency = 1000;
  static constexpr int kMaxFrequency = 384000;

 private:
  std::vector<float> _data;
  int _channels;
  int _frequency;
  std::int64_t _frames;
};

// A sound file that cannot be decoded; the message says why.
class AudioDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decoders for the file kinds content may hold. They throw AudioDecodeError on anything malformed; `source`
// names the data in the warning logged for a file whose sample data is cut short (what is there is kept).
std::shared_ptr<AudioClip> DecodeWav(std::span<const std::uint8_t> bytes,
                                     std::string_view source = "WAV data");
std::shared_ptr<AudioClip> DecodeOggVorbis(std::span<const std::uint8_t> bytes);

// 16-bit PCM WAV, for generated content and test fixtures. Returns false when the file cannot be written.
bool WriteWav(const std::filesystem::path& file, std::span<const float> interleaved, int channels,
              int frequency);

// Makes ".wav" and ".ogg" files loadable through Resources (also asynchronously).
void RegisterAudioLoaders();

}  // namespace platform
