/*
 * Checks that a recording survives being encoded to bytes and decoded again, and that damaged
 * bytes are turned away with a message. SampleRecording builds a repeatable recording; the tests
 * encode it, alter the bytes or not, and decode. Forged bytes go through Resealed when a test aims
 * at the checks behind the checksum. The offsets mirror the header layout and must change with it.
 * The last test plays original and decoded poses side by side through two recorders.
 */
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "presentation/ReplayFile.h"
#include "presentation/TransformRecorder.h"
#include "support/SceneFixture.h"

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr float kMillimetre = 0.001f;
constexpr float kTenthDegree = 0.1f;
// Byte offsets of the header fields the broken files below forge.
constexpr std::size_t kVersionAt = 4;
constexpr std::size_t kFrameCountAt = 12;
constexpr std::size_t kTrackCountAt = 24;
// Where the characters of the level name start; the frame times follow right behind them.
constexpr std::size_t kNameAt = 29;

glm::quat RandomRotation(std::mt19937& rng) {
  std::normal_distribution<float> n;
  return glm::normalize(glm::quat(n(rng), n(rng), n(rng), n(rng)));
}

// A level-sized recording: a slow clock with frozen stretches, two attacks, a fighter of many bones swinging
// through a few metres, an enemy thrown 80 m (past the fixed-point range), and one bone whose object went
// away half way.
ReplayRecording SampleRecording(std::size_t frames = 900) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> jitter(-1.f, 1.f);
  ReplayRecording r;
  r.levelName = "stage_01";
  float clock = 0.f;
  for (std::size_t i = 0; i < frames; ++i) {
    // Frames 100 to 199, 300 to 399 and so on run 1200 times slower, so the clock creeps forward
    // by about 0.000014 s a frame. Samples of 30 or 10 frames have no slow stretch.
    const float scale = (i / 100) % 2 ? 1.f / 1200.f : 1.f;
    clock += kFrame * scale;
    r.times.push_back(clock);
    r.timeScales.push_back(scale);
  }
  // The attack frames scale with the length and so stay inside it: 120 and 700 of 900 frames, 4
  // and 23 of 30.
  for (const ReplayAttack& a :
       {ReplayAttack{static_cast<std::uint32_t>(frames * 2 / 15), 0, {0.1f, 1.2f, 0.4f}, {0.f, 0.6f, 0.8f}},
        ReplayAttack{static_cast<std::uint32_t>(frames * 7 / 9), 1, {-2.f, 0.9f, 3.f}, {1.f, 0.f, 0.f}}})
    r.attacks.push_back(a);
  // The sizes add up to the 43 tracks below: 0 to 39 are the fighter, 40 and 41 the enemy, 42 a
  // group of its own.
  r.groupSizes = {40, 2, 1};
  for (std::size_t t = 0; t < 43; ++t) {
    ReplayTrack& track = r.tracks.emplace_back();
    track.name = "bone" + std::to_string(t);
    const glm::vec3 start(jitter(rng) * 5.f, 1.f + jitter(rng), jitter(rng) * 5.f);
    glm::quat q = RandomRotation(rng);
    // Track 41 ends half way, so it is shorter than the clock; that is valid as long as its
    // positions and rotations have the same length.
    const std::size_t count = t == 41 ? frames / 2 : frames;
    for (std::size_t i = 0; i < count; ++i) {
      const float s = static_cast<float>(i) / static_cast<float>(frames);
      const float reach = t == 40 ? 80.f : 3.f;  // the thrown enemy flies far
      track.positions.push_back(start + reach * glm::vec3(std::sin(7.f * s + t), s, std::cos(5.f * s)));
      // Small steps, with the stored sign flipped every 50 frames as a solver may do.
      q = glm::normalize(q * glm::angleAxis(0.05f * jitter(rng), glm::vec3(0.f, 1.f, 0.f)));
      // Just the stored copy is negated while q goes on unflipped, so frame 50 differs in sign
      // from both its neighbours yet means the same kind of small step.
      track.rotations.push_back(i % 50 == 0 ? -q : q);
    }
  }
  return r;
}

std::string Encoded() {
  return ReplayFile::Encode(SampleRecording(30));
}

void PutU32(std::string& bytes, std::size_t at, std::uint32_t v) {
  // Lowest byte first: 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// A forged file with a valid checksum, as a careful forger (or a bug of our own) would write it.
std::string Resealed(std::string bytes) {
  // The checksum (CRC-32) is the file's last four bytes.
  const std::string body = bytes.substr(0, bytes.size() - 4);
  // Bitwise CRC-32 with the reflected polynomial, starting from all ones and inverted at the end.
  // It covers the bytes before the last four, so the forged values must be in place first. The
  // input needs at least four bytes, or the size subtraction wraps round.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : body) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  PutU32(bytes, bytes.size() - 4, crc ^ 0xFFFFFFFFu);
  return bytes;
}

TEST(ReplayFile, RoundTripKeepsClockAndAttacksExactlyAndPosesWithinAMillimetreAndATenthOfADegree) {
  const ReplayRecording recorded = SampleRecording();
  const std::string bytes = ReplayFile::Encode(recorded);
  std::string error;
  const auto stored = ReplayFile::Decode(bytes, error);
  ASSERT_TRUE(stored) << error;

  EXPECT_EQ(stored->levelName, recorded.levelName);
  EXPECT_EQ(stored->times, recorded.times);
  EXPECT_EQ(stored->timeScales, recorded.timeScales);
  EXPECT_EQ(stored->groupSizes, recorded.groupSizes);
  ASSERT_EQ(stored->attacks.size(), 2u);
  EXPECT_EQ(stored->attacks[1].frame, recorded.attacks[1].frame);
  EXPECT_EQ(stored->attacks[1].enemyIndex, 1);
  EXPECT_EQ(stored->attacks[1].hitPosition, recorded.attacks[1].hitPosition);
  EXPECT_EQ(stored->attacks[0].hitDirection, recorded.attacks[0].hitDirection);
  ASSERT_EQ(stored->tracks.size(), recorded.tracks.size());
  for (std::size_t t = 0; t < recorded.tracks.size(); ++t) {
    EXPECT_EQ(stored->tracks[t].name, recorded.tracks[t].name);
    ASSERT_EQ(stored->tracks[t].positions.size(), recorded.tracks[t].positions.size());
    // Each rotation keeps the recorded sign, so blending neighbours never swings the long way round.
    for (std::size_t i = 0; i < recorded.tracks[t].rotations.size(); ++i)
      ASSERT_GT(glm::dot(stored->tracks[t].rotations[i], recorded.tracks[t].rotations[i]), 0.f)
          << t << " " << i;
  }
  // The thrown enemy is stored in floats, exactly.
  EXPECT_EQ(stored->tracks[40].positions, recorded.tracks[40].positions);

  const ReplayError error1 = ReplayFile::Compare(recorded, *stored);
  EXPECT_LT(error1.position, kMillimetre);
  EXPECT_LT(error1.angle, kTenthDegree);
  EXPECT_GT(error1.position, 0.f) << "the poses are quantised";
  // Plain floats would need 28 bytes here, 12 for the position and 16 for the quaternion, so the
  // limit of 16 demands real packing.
  const double perTransformFrame = ReplayFile::BytesPerTransformFrame(recorded, bytes.size());
  EXPECT_LE(perTransformFrame, 16.0);
  std::printf("replay file: %zu bytes, %.2f bytes per transform per frame, error %.3f mm %.4f degrees\n",
              bytes.size(), perTransformFrame, static_cast<double>(error1.position) * 1000.0,
              static_cast<double>(error1.angle));
}

TEST(ReplayFile, BrokenFilesAreRefusedWithOneLineSayingWhy) {
  const std::string good = Encoded();
  std::string error;
  ASSERT_TRUE(ReplayFile::Decode(good, error)) << error;

  // The checksum is left stale here, yet a newer version must be reported as such, so Decode has
  // to judge the version before the checksum.
  auto withVersion = [&](std::uint16_t version) {
    std::string b = good;
    b[kVersionAt] = static_cast<char>(version);
    b[kVersionAt + 1] = static_cast<char>(version >> 8);
    return b;
  };
  // Resealed, so that the checksum matches and the forged count itself has to be refused.
  auto withU32 = [&](std::size_t at, std::uint32_t v) {
    std::string b = good;
    PutU32(b, at, v);
    return Resealed(b);
  };
  const std::size_t timesAt = kNameAt + std::string("stage_01").size();
  std::string nanTime = good;
  const float nan = std::nanf("");
  // Leaves the first time, bytes 37 to 40, as it is and overwrites the second with a NaN.
  std::memcpy(&nanTime[timesAt + 4], &nan, 4);
  std::string flipped = good;
  flipped[good.size() / 2] ^= 0x10;
  std::string badRotationTag = good;
  badRotationTag[good.size() - 4 - 7] = static_cast<char>(0xF0);  // the last frame's rotation

  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"empty", "", "truncated"},
      {"the magic cut short", "SS", "truncated"},
      {"a picture", "\x89PNG\r\n\x1a\n", "not a Slowstrike replay file"},
      {"text", "{\"level\": 1}", "not a Slowstrike replay file"},
      {"the header cut short", good.substr(0, 20), "truncated"},
      {"half the file", good.substr(0, good.size() / 2), "truncated"},
      {"the checksum cut off", good.substr(0, good.size() - 3), "truncated"},
      {"a byte more", good + "x", "corrupted"},
      {"one bit flipped", flipped, "checksum mismatch"},
      {"a newer version", withVersion(ReplayFile::kVersion + 1), "newer version"},
      {"version 0", withVersion(0), "corrupted"},
      {"a billion frames announced", withU32(kFrameCountAt, 1'000'000'000u), "corrupted"},
      {"a billion tracks announced", withU32(kTrackCountAt, 1'000'000'000u), "corrupted"},
      {"a clock that is not a number", Resealed(nanTime), "corrupted"},
      {"a rotation of an unknown kind", Resealed(badRotationTag), "bad rotation"},
  };
  for (const Case& c : cases) {
    // Without this, the message of an earlier case could pass for the one expected now.
    error.clear();
    EXPECT_FALSE(ReplayFile::Decode(c.bytes, error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
  }
}

// Random damage, resealed or not, is refused or read as some recording, never more (the sanitizers watch).
TEST(ReplayFile, RandomlyDamagedFilesNeverBreakTheReader) {
  const std::string good = Encoded();
  std::mt19937 rng(3);
  std::uniform_int_distribution<std::size_t> at(0, good.size() - 1);
  for (int round = 0; round < 2000; ++round) {
    std::string b = good;
    // One to four bytes are damaged before any cut, because `at` picks from the full length. Every
    // third round then cuts the file short, and every second is resealed so that the damage gets
    // past the checksum; a file of four bytes or fewer has no body to seal.
    for (int k = 0, n = 1 + round % 4; k < n; ++k) b[at(rng)] = static_cast<char>(rng());
    if (round % 3 == 0) b.resize(at(rng));
    if (round % 2 == 0 && b.size() > 4) b = Resealed(b);
    std::string error;
    // Damage may still leave a readable file, so success is allowed; a refusal has to give a
    // reason.
    if (!ReplayFile::Decode(b, error)) {
      EXPECT_FALSE(error.empty());
    }
  }
}

// Encode throws rather than write lists that disagree in length or a name of 300 characters. Each
// case starts from a fresh sample, so one fault is tested at a time.
TEST(ReplayFile, RecordingsThatCannotBeStoredAreRefused) {
  ReplayRecording r = SampleRecording(10);
  r.timeScales.pop_back();
  EXPECT_THROW(ReplayFile::Encode(r), std::invalid_argument);
  r = SampleRecording(10);
  r.tracks[3].rotations.pop_back();
  EXPECT_THROW(ReplayFile::Encode(r), std::invalid_argument);
  r = SampleRecording(10);
  r.levelName = std::string(300, 'a');
  EXPECT_THROW(ReplayFile::Encode(r), std::invalid_argument);
}

// The poses a recorder plays between frames from the file stay as close to the recorded ones.
class ReplayPlaybackTest : public test::SceneTest {};

TEST_F(ReplayPlaybackTest, PlaybackFromTheFileFollowsPlaybackOfTheRecording) {
  const ReplayRecording recorded = SampleRecording(300);
  std::string error;
  const auto stored = ReplayFile::Decode(ReplayFile::Encode(recorded), error);
  ASSERT_TRUE(stored) << error;
  auto* live = platform::GameObject::Create("live")->AddComponent<TransformRecorder>();
  auto* file = platform::GameObject::Create("file")->AddComponent<TransformRecorder>();
  live->Load(recorded.times, recorded.tracks[0].positions, recorded.tracks[0].rotations);
  file->Load(stored->times, stored->tracks[0].positions, stored->tracks[0].rotations);
  live->Play();
  file->Play();
  float worstPosition = 0.f;
  float worstAngle = 0.f;
  // A step that falls between recorded frames, so the blend is exercised.
  for (int frame = 0; frame < 400; ++frame) {
    platform::Time::SetTimeScale(1.f);
    // A step is 0.37 of a frame, about 0.006 s, so 400 steps cover some 2.5 s of the 3.3 s
    // recorded. The slow stretch, frames 100 to 199, lasts 0.0014 s in all, less than one step.
    platform::Time::BeginFrame(kFrame * 0.37f);
    live->ManualLateUpdate();
    file->ManualLateUpdate();
    const platform::Transform& a = *live->transform();
    const platform::Transform& b = *file->transform();
    worstPosition = std::max(worstPosition, glm::distance(a.position(), b.position()));
    // q and -q are the same rotation, hence the absolute value. Rounding can lift the dot product
    // just above 1, where acos gives NaN; std::max would then keep the old worst angle and hide
    // it.
    const float dot = std::min(1.f, std::abs(glm::dot(a.rotation(), b.rotation())));
    worstAngle = std::max(worstAngle, glm::degrees(2.f * std::acos(dot)));
  }
  EXPECT_LT(worstPosition, kMillimetre);
  EXPECT_LT(worstAngle, kTenthDegree);
}

}  // namespace
