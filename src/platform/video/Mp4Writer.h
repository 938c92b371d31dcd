#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Encodes RGBA frames as H.264 in an MP4 file at a constant frame rate. H.264 wants even sizes: an odd
// width or height loses its last column or row.
class Mp4Writer {
 public:
  Mp4Writer();
  ~Mp4Writer();
  Mp4Writer(const Mp4Writer&) = delete;
  Mp4Writer& operator=(const Mp4Writer&) = delete;

  // False, with the reason, when the file or the encoder cannot be opened.
  bool Open(const std::filesystem::path& file, std::int32_t width, std::int32_t height, std::int32_t fps,
            std::string& error);
  // `rgba` holds width x height x 4 bytes; rows run bottom to top when `bottomUp` (as GL reads them).
  bool WriteFrame(std::span<const std::uint8_t> rgba, bool bottomUp, std::string& error);
  // Drains the encoder and writes the file's index; the file is not playable before this.
  bool Finish(std::string& error);

  const std::string& encoderName() const { return _encoderName; }
  std::int64_t framesWritten() const { return _frames; }

 private:
  struct Codec;
  bool Drain(bool flush, std::string& error);

  std::unique_ptr<Codec> _codec;
  std::string _encoderName;
  std::int32_t _width = 0;
  std::int32_t _height = 0;
  std::int64_t _frames = 0;
};

// What a video file holds, decoded: its size, frame rate and a signature of every frame (the mean of each
// cell of an 8 x 8 grid over the luma plane), enough to tell frames apart.
struct VideoSummary {
  std::string codec;
  std::int32_t width = 0;
  std::int32_t height = 0;
  double fps = 0.0;
  double seconds = 0.0;
  std::vector<std::vector<std::uint8_t>> frameSignatures;
};

// False, with the reason, when the file cannot be opened or decoded.
bool ReadVideoSummary(const std::filesystem::path& file, VideoSummary& summary, std::string& error);

}  // namespace platform
