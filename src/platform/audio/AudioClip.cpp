/*
 * Turns WAV and Ogg Vorbis bytes into clips of interleaved float samples, and writes such samples
 * back as 16-bit WAV. The registered loaders read a whole file into memory and hand it to the
 * decoder for its extension, which checks the layout, converts the samples and builds the clip.
 * Unusable input is reported by throwing `AudioDecodeError`, to which the loader adds the
 * resource's path, while `WriteWav` reports failure through its return value.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "platform/core/Log.h"
#include "platform/resources/Resources.h"

namespace platform {

AudioClip::AudioClip(std::vector<float> interleaved, int channels, int frequency)
    : _data(std::move(interleaved)), _channels(channels), _frequency(frequency) {
  if (channels < 1 || channels > kMaxChannels) throw std::invalid_argument("AudioClip: bad channel count");
  if (frequency < kMinFrequency || frequency > kMaxFrequency)
    throw std::invalid_argument("AudioClip: bad frequency");
  // The division drops a trailing partial frame and the resize trims it from the data: 7 floats in
  // stereo become 3 frames and 6 floats.
  _frames = static_cast<std::int64_t>(_data.size() / static_cast<std::size_t>(channels));
  _data.resize(static_cast<std::size_t>(_frames) * static_cast<std::size_t>(channels));
}

namespace {

// Builds the value byte by byte, so it reads little-endian data on any host and needs no
// alignment.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Checks the same limits as the `AudioClip` constructor, but earlier and with the error type that
// the file loaders catch and extend with the path.
void CheckLayout(int channels, long frequency) {
  if (channels < 1 || channels > AudioClip::kMaxChannels)
    throw AudioDecodeError(std::to_string(channels) + " channels (1 or 2 are supported)");
  if (frequency < AudioClip::kMinFrequency || frequency > AudioClip::kMaxFrequency)
    throw AudioDecodeError("unsupported sample rate " + std::to_string(frequency));
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Expects a format and bit depth that `DecodeWav` has accepted; the fall-through cases, 64-bit
// float and 32-bit integer, are not checked again here. Non-finite floats become silence.
float ReadSample(const std::uint8_t* p, std::uint16_t format, int bits) {
  if (format == kFormatFloat) {
    if (bits == 32) {
      float f;
      const std::uint32_t u = U32(p);
      std::memcpy(&f, &u, 4);
      return std::isfinite(f) ? f : 0.f;
    }
    std::uint64_t u = std::uint64_t(U32(p)) | std::uint64_t(U32(p + 4)) << 32;
    double d;
    std::memcpy(&d, &u, 8);
    return std::isfinite(d) ? static_cast<float>(d) : 0.f;
  }
  switch (bits) {
    case 8:
      // 8-bit samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255 gives
      // about 0.992.
      return (static_cast<int>(p[0]) - 128) / 128.f;
    case 16:
      return static_cast<std::int16_t>(U16(p)) / 32768.f;
    case 24: {
      // The three bytes go into the top of the word so that the shift back by 8 extends the sign:
      // FF FF FF becomes 0xFFFFFF00, then -1.
      std::int32_t v = static_cast<std::int32_t>(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                                 std::uint32_t(p[2]) << 24);
      return static_cast<float>(v >> 8) / 8388608.f;
    }
    default:
      // Divides in double because a float cannot hold every 32-bit integer exactly; rounding
      // happens once, at the end.
      return static_cast<float>(static_cast<std::int32_t>(U32(p)) / 2147483648.0);
  }
}

}  // namespace

std::shared_ptr<AudioClip> DecodeWav(std::span<const std::uint8_t> bytes, std::string_view source) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    throw AudioDecodeError("not a RIFF/WAVE file");
  const std::uint8_t* fmt = nullptr;
  std::size_t fmtSize = 0;
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;
  bool truncated = false;
  std::size_t pos = 12;
  // Walks the chunks until the sample data, so a format chunk that follows the data is not seen.
  // Unknown chunks are skipped by their size.
  while (pos + 8 <= bytes.size() && !data) {
    const std::uint8_t* chunk = bytes.data() + pos;
    const std::size_t size = U32(chunk + 4);
    const std::size_t available = bytes.size() - pos - 8;
    if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      // A data chunk may claim more bytes than the file holds; what is there is still played, with
      // a warning below. Any other chunk cut short is an error.
      dataSize = std::min(size, available);
      truncated = size > available;
      break;
    }
    if (size > available) throw AudioDecodeError("chunk cut short before the sample data");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      fmt = chunk + 8;
      fmtSize = size;
    }
    // Chunks are padded to an even length, and the padding is not part of the size: a 5-byte chunk
    // moves the position by 8 + 5 + 1 = 14.
    pos += 8 + size + (size & 1);
  }
  if (!fmt) throw AudioDecodeError("no format chunk before the sample data");
  if (fmtSize < 16) throw AudioDecodeError("format chunk too short");
  if (!data) throw AudioDecodeError("no data chunk");

  std::uint16_t format = U16(fmt);
  const int channels = U16(fmt + 2);
  const long frequency = static_cast<long>(U32(fmt + 4));
  const int blockAlign = U16(fmt + 12);
  const int bits = U16(fmt + 14);
  if (format == kFormatExtensible) {
    if (fmtSize < 40) throw AudioDecodeError("extensible format chunk too short");
    format = U16(fmt + 24);  // the first two bytes of the sub-format GUID
  }
  const bool pcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool floating = format == kFormatFloat && (bits == 32 || bits == 64);
  if (!pcm && !floating)
    throw AudioDecodeError("unsupported encoding (format " + std::to_string(format) + ", " +
                           std::to_string(bits) + " bits)");
  CheckLayout(channels, frequency);
  // Stereo 16-bit must give 2 * 16 / 8 = 4. As channels and bits are already known to be positive,
  // this also keeps the divisions below from dividing by zero.
  if (blockAlign != channels * bits / 8)
    throw AudioDecodeError("block size does not match the sample format");

  // Counts whole frames only: 10 bytes in blocks of 4 make 2 frames, and the last 2 bytes are
  // ignored.
  const std::size_t frames = dataSize / static_cast<std::size_t>(blockAlign);
  if (frames == 0) throw AudioDecodeError("no sample data");
  if (truncated || dataSize % static_cast<std::size_t>(blockAlign) != 0)
    Log::Warning(std::string(source) + ": sample data is cut short; playing the " + std::to_string(frames) +
                 " whole frames present");
  std::vector<float> samples(frames * static_cast<std::size_t>(channels));
  const int width = bits / 8;
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = ReadSample(data + i * width, format, bits);
  return std::make_shared<AudioClip>(std::move(samples), channels, static_cast<int>(frequency));
}

std::shared_ptr<AudioClip> DecodeOggVorbis(std::span<const std::uint8_t> bytes) {
  // The decoder takes the length as an int, so larger input has to be refused before the cast.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) throw AudioDecodeError("file too large");
  int error = 0;
  stb_vorbis* vorbis = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr);
  if (!vorbis)
    throw AudioDecodeError("not a readable Ogg Vorbis stream (decoder error " + std::to_string(error) + ")");
  // Closes the decoder on every way out, including the throws below.
  std::unique_ptr<stb_vorbis, void (*)(stb_vorbis*)> closer(vorbis, stb_vorbis_close);
  const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
  CheckLayout(info.channels, static_cast<long>(info.sample_rate));
  std::vector<float> samples;
  float block[4096];
  // Frames that fit in the block: 4096 for mono, 2048 for stereo. The call takes its room in
  // floats but returns frames per channel, hence the multiplications.
  const int perCall = static_cast<int>(std::size(block)) / info.channels;
  for (;;) {
    const int frames =
        stb_vorbis_get_samples_float_interleaved(vorbis, info.channels, block, perCall * info.channels);
    if (frames <= 0) break;
    samples.insert(samples.end(), block, block + frames * info.channels);
  }
  if (samples.empty()) throw AudioDecodeError("no sample data");
  for (float& s : samples) {
    if (!std::isfinite(s)) s = 0.f;
  }
  return std::make_shared<AudioClip>(std::move(samples), info.channels, static_cast<int>(info.sample_rate));
}

bool WriteWav(const std::filesystem::path& file, std::span<const float> interleaved, int channels,
              int frequency) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(interleaved.size() * 2);
  auto u32 = [&](std::uint32_t v) {
    const char b[4] = {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
    out.write(b, 4);
  };
  auto u16 = [&](std::uint32_t v) {
    const char b[2] = {char(v & 0xFF), char(v >> 8 & 0xFF)};
    out.write(b, 2);
  };
  out.write("RIFF", 4);
  // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
  // and 8 for the data header make 36.
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(kFormatPcm);
  u16(static_cast<std::uint32_t>(channels));
  u32(static_cast<std::uint32_t>(frequency));
  u32(static_cast<std::uint32_t>(frequency * channels * 2));
  u16(static_cast<std::uint32_t>(channels * 2));
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  for (float s : interleaved) {
    // Clamping keeps the scaled value within 16 bits: 1 gives 32767 and -1 gives -32767.
    // `ReadSample` divides by 32768, so full scale reads back slightly below 1.
    const float clamped = std::isfinite(s) ? std::clamp(s, -1.f, 1.f) : 0.f;
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clamped * 32767.f))));
  }
  // A failed write leaves the stream in a failed state, so this one test covers all the writes
  // above.
  return static_cast<bool>(out.flush());
}

void RegisterAudioLoaders() {
  using Decoder = std::shared_ptr<AudioClip> (*)(std::span<const std::uint8_t>, const std::string&);
  // The loader keeps `extension` as a bare pointer, so the string must outlive it, as the literals
  // below do.
  auto registerKind = [](const char* extension, Decoder decode) {
    Resources::RegisterFileLoader(
        extension,
        [extension, decode](const std::filesystem::path& file, const std::string& resourcePath) -> AssetPtr {
          const std::string where = resourcePath + extension;
          std::ifstream in(file, std::ios::binary);
          std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
          if (!in.good() && !in.eof()) throw AudioDecodeError(where + ": cannot be read");
          try {
            return decode(bytes, where);
          } catch (const AudioDecodeError& e) {
            // Rethrown with the path in front because the decoders' own messages do not name the
            // file.
            throw AudioDecodeError(where + ": " + e.what());
          }
        });
  };
  registerKind(".wav",
               [](std::span<const std::uint8_t> b, const std::string& where) { return DecodeWav(b, where); });
  registerKind(".ogg",
               [](std::span<const std::uint8_t> b, const std::string&) { return DecodeOggVorbis(b); });
}

}  // namespace platform
