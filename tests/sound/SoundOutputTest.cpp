/*
 * Renders sounds through the offline mixer and measures the samples that come out, rather than
 * only asking channels for their state. The root path is set to "Sounds", so the clips are the
 * program's own assets and not the fixture's procedural ones.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "SoundFixture.h"

using Vorlan::SoundManager;

using SoundOutput = SoundFixture;

namespace {

// First and last audible output frame, as a span in seconds.
double AudibleSpan(const std::vector<float>& stereo, int rate) {
  std::ptrdiff_t first = -1;
  std::ptrdiff_t last = -1;
  for (std::size_t i = 0; i < stereo.size(); ++i) {
    if (stereo[i] == 0.f) continue;
    // The samples are interleaved in stereo, two to a frame, so i / 2 is the frame number.
    if (first < 0) first = static_cast<std::ptrdiff_t>(i / 2);
    last = static_cast<std::ptrdiff_t>(i / 2);
  }
  // Both end frames count, hence the + 1: frames 0 to 16799 at 48000 Hz span 0.35 s. Output
  // without any nonzero sample gives 0.
  return first < 0 ? 0.0 : static_cast<double>(last - first + 1) / rate;
}

}  // namespace

TEST_F(SoundOutput, TheHitSoundFromContentIsHeardForItsLengthAndAMissingOneIsSilent) {
  struct Case {
    const char* name;
    bool audible;
  } cases[] = {{"se_kick", true}, {"no_such_sound", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    auto& sm = Make([](SoundManager& m) { m.assetRootPath = "Sounds"; });
    sm.PlaySe(c.name, 0.f, false, true, 1.f, 0.f);
    std::vector<float> mix;
    // Sixty blocks of 10 ms make 0.6 s, long enough for the 0.35 s kick to end and release its
    // channel.
    for (int i = 0; i < 60; ++i) {
      auto block = Advance(0.01f);
      mix.insert(mix.end(), block.begin(), block.end());
    }
    const float length = sm.clipManager()->GetClipLength(c.name);
    if (c.audible) {
      ASSERT_GT(length, 0.2f);
      EXPECT_NEAR(AudibleSpan(mix, 48000), length, 0.002);
      double energy = 0.0;
      for (float s : mix) energy += static_cast<double>(s) * s;
      // The root mean square is taken over the whole mix, silent tail included, so a sound of the
      // right length that is barely audible still fails.
      EXPECT_GT(std::sqrt(energy / static_cast<double>(mix.size())), 0.05);
      EXPECT_LE(Peak(mix), 1.f);
      EXPECT_FALSE(se(0).Busy());  // ended and released
      EXPECT_TRUE(log.messages.empty());
    } else {
      EXPECT_EQ(AudibleSpan(mix, 48000), 0.0);
      EXPECT_THAT(log.messages, testing::ElementsAre("can't load asset name=no_such_sound"));
    }
    platform::DestroyImmediate(sm.gameObject());
  }
}

TEST_F(SoundOutput, EveryGeneratedSoundLoadsAsAClip) {
  auto& sm = Make([](SoundManager& m) { m.assetRootPath = "Sounds"; });
  const std::pair<const char*, float> sounds[] = {
      {"se_kick", 0.35f}, {"se_impact", 0.25f}, {"se_block", 0.7f}, {"se_whoosh", 0.5f}, {"bgm_loop", 8.f}};
  for (const auto& [name, seconds] : sounds) sm.clipManager()->Load(name);
  platform::Resources::FinishAsyncLoads();
  // The update lets the manager take in the finished loads before the lengths are read.
  sm.ManualUpdate(0.f);
  for (const auto& [name, seconds] : sounds) {
    SCOPED_TRACE(name);
    EXPECT_NEAR(sm.clipManager()->GetClipLength(name), seconds, 0.001f);
  }
}
