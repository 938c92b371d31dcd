/*
 * Turns a ReplayRecording into one string of bytes and back. Encode checks the lengths, then lets
 * a Writer append header, clock, attacks, groups and tracks, and closes with the file size and
 * checksum. Decode settles magic, version, size and checksum first, and only then lets CheckBody
 * and CheckTrack read the content through a Reader. Nothing in the bytes names a field, so both
 * sides must keep the same order and widths. Compare measures what a round trip loses.
 */
#include "presentation/ReplayFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <stdexcept>

#include "platform/core/BitCast.h"

namespace {

constexpr std::array<char, 4> kMagic{'S', 'S', 'R', 'P'};
// magic, version, flags, file size, frame, attack, group and track counts
constexpr std::size_t kFixedHeaderBytes = 4 + 2 + 2 + 4 * 5;
constexpr std::size_t kChecksumBytes = 4;
// Frame, enemy index and two vectors of three floats, 32 bytes in all.
constexpr std::size_t kAttackBytes = 4 + 4 + 12 + 12;
constexpr std::uint8_t kFixedPositions = 0;
constexpr std::uint8_t kFloatPositions = 1;
// Fixed point is used while one unit stays under a millimetre (an error of half of that): offsets up to 32 m.
constexpr float kMaxFixedStep = 1.f / 1024.f;
// The lower bound keeps the step above zero for an object that never moved; a step of zero means
// float positions.
constexpr float kMinFixedStep = 1.f / 65536.f;
constexpr float kFixedUnits = 32767.f;
// The three smaller components of a unit quaternion lie within ±1/√2.
constexpr float kSmallestThreeRange = 0.70710678f;
constexpr std::size_t kFixedPositionBytes = 3 * 2;
constexpr std::size_t kFloatPositionBytes = 3 * 4;
// One tag byte and three 16-bit components, 7 bytes where four floats would take 16.
constexpr std::size_t kRotationBytes = 1 + 3 * 2;
constexpr std::uint8_t kRotationIndexMask = 0x3;
// In the tag, bits 0 and 1 hold the index of the component left out and bit 2 its sign.
// GetRotation refuses a tag with a higher bit set.
constexpr std::uint8_t kRotationNegative = 0x4;

// The usual reflected CRC-32. The table is built on the first call and holds the remainder of
// every byte value, so the loop below needs one lookup per byte.
std::uint32_t Crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char b : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(b)) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class Writer {
 public:
  void U8(std::uint8_t v) { _bytes.push_back(static_cast<char>(v)); }
  // Shifting, not copying memory, puts the low byte first on every host: 0x0102 becomes 02 01.
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
  void F32(float v) { U32(platform::BitCast<std::uint32_t>(v)); }
  void Vec3(const glm::vec3& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }
  // The length takes a single byte, so a text over 255 bytes would be stored with a wrapped
  // length. Encode refuses such names before it writes.
  void Text(const std::string& text) {
    U8(static_cast<std::uint8_t>(text.size()));
    _bytes += text;
  }
  // Overwrites four bytes that must already be written, in the byte order of U32.
  void PatchU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) _bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  }
  std::string& bytes() { return _bytes; }

 private:
  std::string _bytes;
};

// Reads forward through the bytes; every read past the end fails, and a failed reader stays failed.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : _bytes(bytes) {}
  // Comparing with the bytes left, not adding count to _at, cannot overflow, and _at never passes
  // the end. After a failure even a count of zero gives false.
  bool Has(std::size_t count) const { return _ok && _bytes.size() - _at >= count; }
  std::uint8_t U8() {
    if (!Has(1)) return Fail<std::uint8_t>();
    return static_cast<std::uint8_t>(_bytes[_at++]);
  }
  std::uint16_t U16() {
    // The low half is read in a statement of its own, because the two operands of | have no fixed
    // order of evaluation.
    const std::uint16_t lo = U8();
    return static_cast<std::uint16_t>(lo | (static_cast<std::uint16_t>(U8()) << 8));
  }
  std::uint32_t U32() {
    const std::uint32_t lo = U16();
    return lo | (static_cast<std::uint32_t>(U16()) << 16);
  }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  float F32() { return platform::BitCast<float>(U32()); }
  glm::vec3 Vec3() {
    glm::vec3 v;
    v.x = F32();
    v.y = F32();
    v.z = F32();
    return v;
  }
  std::string Text() {
    const std::size_t size = U8();
    if (!Has(size)) return Fail<std::string>();
    std::string text(_bytes.substr(_at, size));
    _at += size;
    return text;
  }
  bool ok() const { return _ok; }
  std::size_t at() const { return _at; }

 private:
  // Failed reads give zero values, so a caller can read several fields in a row and test ok() once
  // before it uses them.
  template <class T>
  T Fail() {
    _ok = false;
    return T{};
  }
  std::string_view _bytes;
  std::size_t _at = 0;
  bool _ok = true;
};

// Leaves out the component of largest magnitude, which GetRotation rebuilds from the unit length.
// The identity has w largest, so it becomes tag 3 and three zeros. On a tie the lower index wins:
// with y and w equal, as in a quarter turn about y, y is left out and w is stored as 32767.
void PutRotation(Writer& out, glm::quat q) {
  const float length = glm::length(q);
  // A zero or non-finite quaternion cannot be normalised and is stored as the identity.
  q = std::isfinite(length) && length > 0.f ? q / length : glm::quat(1.f, 0.f, 0.f, 0.f);
  const float c[4] = {q.x, q.y, q.z, q.w};
  std::uint8_t largest = 0;
  for (std::uint8_t i = 1; i < 4; ++i) {
    if (std::abs(c[i]) > std::abs(c[largest])) largest = i;
  }
  // The sign is kept so that a played-back rotation lies in the recorded hemisphere: playback blends
  // neighbouring frames component by component.
  out.U8(static_cast<std::uint8_t>(largest | (c[largest] < 0.f ? kRotationNegative : 0)));
  for (std::uint8_t i = 0; i < 4; ++i) {
    if (i == largest) continue;
    // Rounding can carry a component slightly past the range, and the clamp keeps the cast to 16
    // bits in bounds.
    const float units =
        std::clamp(std::round(c[i] / kSmallestThreeRange * kFixedUnits), -kFixedUnits, kFixedUnits);
    out.I16(static_cast<std::int16_t>(units));
  }
}

// Does not test the reader itself: CheckTrack has made sure beforehand that the bytes of all
// rotations are there.
bool GetRotation(Reader& in, glm::quat& q) {
  const std::uint8_t tag = in.U8();
  if (tag & ~(kRotationIndexMask | kRotationNegative)) return false;
  const std::uint8_t largest = tag & kRotationIndexMask;
  float c[4];
  float sum = 0.f;
  for (std::uint8_t i = 0; i < 4; ++i) {
    if (i == largest) continue;
    c[i] = static_cast<float>(in.I16()) / kFixedUnits * kSmallestThreeRange;
    sum += c[i] * c[i];
  }
  // Quantised components can add up to slightly more than 1, and without the max the root would be
  // NaN.
  c[largest] = std::sqrt(std::max(0.f, 1.f - sum));
  if (tag & kRotationNegative) c[largest] = -c[largest];
  // The glm constructor takes w first, while c is in x, y, z, w order.
  q = glm::quat(c[3], c[0], c[1], c[2]);
  return true;
}

// Fixed point relative to the first frame when every offset fits; the step is stored with the track.
float FixedStep(const std::vector<glm::vec3>& positions) {
  // Takes the largest offset on any axis. An offset of 8 gives a step of 8 / 32767, about 0.00024,
  // which is fine enough; an offset of 40 gives about 0.00122, above 1/1024, so the result is 0
  // and the track falls back to floats.
  float range = 0.f;
  for (const glm::vec3& p : positions) {
    const glm::vec3 d = glm::abs(p - positions.front());
    range = std::max({range, d.x, d.y, d.z});
    if (!Finite(p)) return 0.f;
  }
  const float step = std::max(range / kFixedUnits, kMinFixedStep);
  return step <= kMaxFixedStep ? step : 0.f;
}

void PutTrack(Writer& out, const ReplayTrack& track) {
  out.Text(track.name);
  out.U32(static_cast<std::uint32_t>(track.positions.size()));
  const float step = track.positions.empty() ? kMinFixedStep : FixedStep(track.positions);
  // An empty track has no front(), so it gets a zero origin; with its positive step CheckTrack
  // accepts it.
  const glm::vec3 origin = track.positions.empty() ? glm::vec3(0.f) : track.positions.front();
  out.U8(step > 0.f ? kFixedPositions : kFloatPositions);
  // Origin and step are written for float positions too, which keeps the fixed part of a track the
  // same size in both encodings.
  out.Vec3(origin);
  out.F32(step);
  for (const glm::vec3& p : track.positions) {
    if (step > 0.f) {
      // Each offset is taken from the first frame, not from the previous one, so rounding errors
      // do not add up along the track.
      const glm::vec3 units = glm::clamp(glm::round((p - origin) / step), -kFixedUnits, kFixedUnits);
      out.I16(static_cast<std::int16_t>(units.x));
      out.I16(static_cast<std::int16_t>(units.y));
      out.I16(static_cast<std::int16_t>(units.z));
    } else {
      out.Vec3(p);
    }
  }
  // No count is written for the rotations: Encode has checked that there are as many as positions.
  for (const glm::quat& q : track.rotations) PutRotation(out, q);
}

// A recording that decodes but makes no sense to play is refused as well: every number finite, the clock
// strictly growing, every attack and track inside the recorded frames.
std::string CheckTrack(Reader& in, std::uint32_t frameCount, ReplayTrack& track) {
  track.name = in.Text();
  const std::uint32_t frames = in.U32();
  const std::uint8_t encoding = in.U8();
  const glm::vec3 origin = in.Vec3();
  const float step = in.F32();
  // One test covers all the fields above, and it comes before any of them is judged, since a
  // truncated track would otherwise look like one with zero values.
  if (!in.ok()) return "truncated track";
  if (frames > frameCount) return "a track has more frames than the recording";
  if (encoding != kFixedPositions && encoding != kFloatPositions) return "unknown position encoding";
  if (!Finite(origin) || !std::isfinite(step) || (encoding == kFixedPositions && step <= 0.f))
    return "bad track origin or step";
  const std::size_t positionBytes = encoding == kFixedPositions ? kFixedPositionBytes : kFloatPositionBytes;
  // Tested before the resize, so the frame count cannot ask for more memory than the file backs
  // up. With fixed positions 600 frames need 600 * (6 + 7) = 7800 bytes.
  if (!in.Has(static_cast<std::size_t>(frames) * (positionBytes + kRotationBytes))) return "truncated track";
  track.positions.resize(frames);
  track.rotations.resize(frames);
  for (glm::vec3& p : track.positions) {
    if (encoding == kFixedPositions) {
      const float x = in.I16();
      const float y = in.I16();
      const float z = in.I16();
      p = origin + glm::vec3(x, y, z) * step;
    } else {
      p = in.Vec3();
    }
    // Needed for fixed positions as well, because a finite origin and step can still overflow when
    // combined.
    if (!Finite(p)) return "a position is not a finite number";
  }
  for (glm::quat& q : track.rotations) {
    if (!GetRotation(in, q)) return "bad rotation";
  }
  return {};
}

// Returns an empty string on success and otherwise the reason. It fills the recording as it goes,
// so after a failure r is only partly filled and Decode drops it.
std::string CheckBody(Reader& in, std::uint32_t frameCount, std::uint32_t attackCount,
                      std::uint32_t groupCount, std::uint32_t trackCount, ReplayRecording& r) {
  r.levelName = in.Text();
  if (!in.ok()) return "truncated header";
  if (r.levelName.empty()) return "no level name";
  // Eight bytes a frame, one float for the time and one for the scale, stored as two whole
  // columns.
  if (!in.Has(static_cast<std::size_t>(frameCount) * 8)) return "fewer frames than announced";
  r.times.resize(frameCount);
  r.timeScales.resize(frameCount);
  for (float& t : r.times) t = in.F32();
  for (float& s : r.timeScales) s = in.F32();
  for (std::size_t i = 0; i < frameCount; ++i) {
    // Equal neighbours are refused too, because TransformRecorder divides by the difference of two
    // successive times when it blends poses.
    if (!std::isfinite(r.times[i]) || (i > 0 && !(r.times[i] > r.times[i - 1])))
      return "the clock is not strictly growing";
    if (!std::isfinite(r.timeScales[i]) || r.timeScales[i] < 0.f) return "a bad time scale";
  }
  if (!in.Has(static_cast<std::size_t>(attackCount) * kAttackBytes +
              static_cast<std::size_t>(groupCount) * 4))
    return "fewer attacks or groups than announced";
  r.attacks.resize(attackCount);
  for (ReplayAttack& a : r.attacks) {
    a.frame = in.U32();
    a.enemyIndex = static_cast<std::int32_t>(in.U32());
    a.hitPosition = in.Vec3();
    a.hitDirection = in.Vec3();
    // With no frames at all, every attack fails the first test.
    if (a.frame >= frameCount || a.enemyIndex < 0 || !Finite(a.hitPosition) || !Finite(a.hitDirection))
      return "a bad attack";
  }
  // The sum has 64 bits so that it cannot wrap: two groups of 0x80000000 would add up to 0 in 32
  // bits and match a file without tracks.
  std::uint64_t grouped = 0;
  r.groupSizes.resize(groupCount);
  for (std::uint32_t& size : r.groupSizes) {
    size = in.U32();
    grouped += size;
  }
  if (grouped != trackCount) return "the groups do not add up to the tracks";
  // Every track takes at least its fixed part, so a forged count cannot ask for more than the file holds.
  if (!in.Has(static_cast<std::size_t>(trackCount) * (1 + 4 + 1 + 12 + 4)))
    return "fewer tracks than announced";
  r.tracks.resize(trackCount);
  for (ReplayTrack& track : r.tracks) {
    // Tracks vary in size, so each starts where the one before it ended and the first error has to
    // stop the loop.
    if (std::string error = CheckTrack(in, frameCount, track); !error.empty()) return error;
  }
  return {};
}

}  // namespace

std::string ReplayFile::Encode(const ReplayRecording& r) {
  const std::size_t frames = r.times.size();
  // The file holds one frame count for both columns, so a difference in length would shift every
  // field after them.
  if (r.timeScales.size() != frames)
    throw std::invalid_argument("replay: time scales and clock differ in length");
  if (r.levelName.empty() || r.levelName.size() > kMaxLevelNameBytes)
    throw std::invalid_argument("replay: bad level name length");
  std::uint64_t grouped = 0;
  for (std::uint32_t size : r.groupSizes) grouped += size;
  if (grouped != r.tracks.size())
    throw std::invalid_argument("replay: the groups do not add up to the tracks");
  for (const ReplayAttack& a : r.attacks) {
    if (a.frame >= frames) throw std::invalid_argument("replay: an attack after the last frame");
  }
  for (const ReplayTrack& t : r.tracks) {
    // A track may be shorter than the clock but not longer, and its single count has to hold for
    // positions and rotations alike.
    if (t.positions.size() != t.rotations.size() || t.positions.size() > frames)
      throw std::invalid_argument("replay: track \"" + t.name + "\" does not fit the clock");
    if (t.name.size() > kMaxTrackNameBytes) throw std::invalid_argument("replay: a track name is too long");
  }

  Writer out;
  for (const char c : kMagic) out.U8(static_cast<std::uint8_t>(c));
  out.U16(kVersion);
  out.U16(0);
  const std::size_t sizeAt = out.bytes().size();
  out.U32(0);  // the file size, known at the end
  out.U32(static_cast<std::uint32_t>(frames));
  out.U32(static_cast<std::uint32_t>(r.attacks.size()));
  out.U32(static_cast<std::uint32_t>(r.groupSizes.size()));
  out.U32(static_cast<std::uint32_t>(r.tracks.size()));
  out.Text(r.levelName);
  for (const float t : r.times) out.F32(t);
  for (const float s : r.timeScales) out.F32(s);
  for (const ReplayAttack& a : r.attacks) {
    out.U32(a.frame);
    out.U32(static_cast<std::uint32_t>(a.enemyIndex));
    out.Vec3(a.hitPosition);
    out.Vec3(a.hitDirection);
  }
  for (const std::uint32_t size : r.groupSizes) out.U32(size);
  for (const ReplayTrack& t : r.tracks) PutTrack(out, t);
  // The size includes the four checksum bytes still to come. It has to be patched before the next
  // line, because the checksum covers the size field.
  out.PatchU32(sizeAt, static_cast<std::uint32_t>(out.bytes().size() + kChecksumBytes));
  out.U32(Crc32(out.bytes()));
  // bytes() returns a reference, so without the move the whole file would be copied.
  return std::move(out.bytes());
}

// Sets error only on failure. The tests run from the general to the particular, so a foreign or
// newer file is named as such and not reported as damaged.
std::optional<ReplayRecording> ReplayFile::Decode(std::string_view bytes, std::string& error) {
  const std::string_view magic(kMagic.data(), kMagic.size());
  // Input shorter than the magic counts as truncated if it matches so far: "SS" or nothing at all
  // is truncated, "SX" is foreign.
  if (bytes.size() < magic.size() && magic.substr(0, bytes.size()) == bytes) {
    error = "truncated (" + std::to_string(bytes.size()) + " bytes)";
    return std::nullopt;
  }
  if (bytes.substr(0, magic.size()) != magic) {
    error = "not a Slowstrike replay file";
    return std::nullopt;
  }
  Reader in(bytes);
  // Steps over the magic, which was compared above.
  in.U32();
  const std::uint16_t version = in.U16();
  const std::uint16_t flags = in.U16();
  const std::uint32_t size = in.U32();
  const std::uint32_t frameCount = in.U32();
  const std::uint32_t attackCount = in.U32();
  const std::uint32_t groupCount = in.U32();
  const std::uint32_t trackCount = in.U32();
  if (!in.ok()) {
    error = "truncated (" + std::to_string(bytes.size()) + " bytes)";
    return std::nullopt;
  }
  // Comes before the size and checksum tests, since a later format need not keep to this layout.
  if (version > kVersion) {
    error = "made by a newer version of the game (format " + std::to_string(version) +
            ", this one reads up to " + std::to_string(kVersion) + ")";
    return std::nullopt;
  }
  if (version == 0 || flags != 0) {
    error = "corrupted (bad version or flags)";
    return std::nullopt;
  }
  if (bytes.size() < size) {
    error = "truncated (" + std::to_string(bytes.size()) + " of " + std::to_string(size) + " bytes)";
    return std::nullopt;
  }
  // Past this test the input is exactly size bytes long, and at least 32, so the subtraction below
  // cannot wrap.
  if (bytes.size() > size || size < kFixedHeaderBytes + kChecksumBytes) {
    error = "corrupted (" + std::to_string(bytes.size()) + " bytes where the header says " +
            std::to_string(size) + ")";
    return std::nullopt;
  }
  // The body runs from the magic to the last track, so damage to the header shows in the checksum
  // too.
  const std::string_view body = bytes.substr(0, size - kChecksumBytes);
  Reader checksum(bytes.substr(body.size()));
  if (checksum.U32() != Crc32(body)) {
    error = "corrupted (checksum mismatch)";
    return std::nullopt;
  }

  ReplayRecording recording;
  Reader content(body);
  // Skips the header already read, while at() keeps counting from the start of the file and can be
  // compared with the body's size below.
  for (std::size_t i = 0; i < kFixedHeaderBytes; ++i) content.U8();
  std::string reason = CheckBody(content, frameCount, attackCount, groupCount, trackCount, recording);
  if (reason.empty() && content.at() != body.size()) reason = "bytes left over after the last track";
  if (!reason.empty()) {
    error = "corrupted (" + reason + ")";
    return std::nullopt;
  }
  return recording;
}

// Tracks count with their own length, not the clock's: 20 tracks of 600 frames in 180000 bytes
// give 15. A recording without poses gives 0, not a division by zero.
double ReplayFile::BytesPerTransformFrame(const ReplayRecording& recording, std::size_t fileBytes) {
  std::size_t transformFrames = 0;
  for (const ReplayTrack& track : recording.tracks) transformFrames += track.positions.size();
  return transformFrames ? static_cast<double>(fileBytes) / static_cast<double>(transformFrames) : 0.0;
}

// Pairs tracks and frames by index and ignores what one side has more of, so a difference in shape
// does not show in the result. Each track needs as many rotations as positions.
ReplayError ReplayFile::Compare(const ReplayRecording& a, const ReplayRecording& b) {
  ReplayError worst;
  const std::size_t tracks = std::min(a.tracks.size(), b.tracks.size());
  for (std::size_t t = 0; t < tracks; ++t) {
    const ReplayTrack& x = a.tracks[t];
    const ReplayTrack& y = b.tracks[t];
    for (std::size_t i = 0; i < std::min(x.positions.size(), y.positions.size()); ++i) {
      worst.position = std::max(worst.position, glm::distance(x.positions[i], y.positions[i]));
      // The angle of the rotation between the two, in double: the float arc cosine is too coarse here.
      const glm::dquat d = glm::inverse(glm::dquat(x.rotations[i])) * glm::dquat(y.rotations[i]);
      // A quaternion and its negative are the same rotation, so the absolute value keeps the angle
      // between 0 and 180 degrees: a w of -1 gives 0, not 360.
      const double angle = 2.0 * std::atan2(glm::length(glm::dvec3(d.x, d.y, d.z)), std::abs(d.w));
      worst.angle = std::max(worst.angle, static_cast<float>(glm::degrees(angle)));
    }
  }
  return worst;
}
