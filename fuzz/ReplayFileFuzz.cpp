// A replay file (Replays/*.ssr or a --replay argument), read the way the game reads it. Most damaged bytes
// only break the checksum, so an input whose first byte is odd has its checksum made right first: that lets
// the fuzzer reach the checks behind it. An accepted file encodes again and decodes to the same recording,
// within the format's quantisation.

#include <cstdint>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "presentation/ReplayFile.h"

namespace {

// CRC-32 as zlib computes it, over every byte before the last four.
void FixChecksum(std::string& bytes) {
  if (bytes.size() < 4) return;
  const std::size_t body = bytes.size() - 4;
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < body; ++i) {
    crc ^= static_cast<std::uint8_t>(bytes[i]);
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  crc ^= 0xFFFFFFFFu;
  for (std::size_t k = 0; k < 4; ++k) bytes[body + k] = static_cast<char>((crc >> (8 * k)) & 0xFFu);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string bytes = fuzz::Text(data + 1, size - 1);
  if (data[0] & 1u) FixChecksum(bytes);
  std::string error;
  const std::optional<ReplayRecording> recording = ReplayFile::Decode(bytes, error);
  if (!recording) {
    fuzz::Expect(!error.empty(), "a refused replay file names its fault");
    return 0;
  }
  std::string again;
  const auto reread = ReplayFile::Decode(ReplayFile::Encode(*recording), again);
  fuzz::Expect(reread.has_value(), "an accepted recording encodes to a file that reads back");
  fuzz::Expect(reread->levelName == recording->levelName && reread->times == recording->times &&
                   reread->timeScales == recording->timeScales &&
                   reread->tracks.size() == recording->tracks.size(),
               "an accepted recording reads back with its level, clock and tracks");
  const ReplayError drift = ReplayFile::Compare(*recording, *reread);
  fuzz::Expect(drift.position <= 0.001f && drift.angle <= 0.1f,
               "a second round trip stays within 1 mm and 0.1 degrees");
  return 0;
}
