#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// One attack of a recording: the recorded frame it was stored with and what the replay needs to show it.
struct ReplayAttack {
  std::uint32_t frame = 0;
  std::int32_t enemyIndex = 0;
  glm::vec3 hitPosition{0.f};
  glm::vec3 hitDirection{0.f};
};

// The recording of one pose recorder. Its frames are the first frames of the level's clock (a recorder
// whose object went away stops early).
struct ReplayTrack {
  std::string name;  // the recorded object's name, to tell a recording made on another level apart
  std::vector<glm::vec3> positions;
  std::vector<glm::quat> rotations;
};

// Everything a won level's replay plays: the level's clock, time scales and attacks, and every pose recorder,
// grouped by owner (the fighter first, then each enemy in list order).
struct ReplayRecording {
  std::string levelName;
  std::vector<float> times;
  std::vector<float> timeScales;
  std::vector<ReplayAttack> attacks;
  std::vector<std::uint32_t> groupSizes;
  std::vector<ReplayTrack> tracks;
};

// The largest difference between two recordings of the same shape, over every frame of every track.
struct ReplayError {
  float position = 0.f;  // metres
  float angle = 0.f;     // degrees
};

// The replay file: a versioned little-endian binary with a header, quantised poses and a CRC-32 at the end.
// The layout is described in docs/replay-files.md.
class ReplayFile {
 public:
  static constexpr std::uint16_t kVersion = 1;
  static constexpr std::size_t kMaxLevelNameBytes = 255;
  static constexpr std::size_t kMaxTrackNameBytes = 255;

  // The file's bytes. Throws std::invalid_argument for a recording that cannot be stored (lists of different
  // lengths, a name too long).
  static std::string Encode(const ReplayRecording& recording);
  // The recording, or nothing with a one-line reason in `error` (truncated, corrupted, foreign, newer).
  static std::optional<ReplayRecording> Decode(std::string_view bytes, std::string& error);
  // A whole file of `fileBytes` (header, clock and checksum included) per transform per recorded frame.
  static double BytesPerTransformFrame(const ReplayRecording& recording, std::size_t fileBytes);
  static ReplayError Compare(const ReplayRecording& a, const ReplayRecording& b);
};
