// MP4 export on the shipped first level: the bot wins it and keeps the replay as a file; another process
// exports one loop of that file as a clip, which is decoded here with the same libraries.

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/ImageCodec.h"
#include "platform/video/Mp4Writer.h"
#include "presentation/ReplayFile.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

namespace {

const std::string kExported = "slowstrike: replay exported to ";

test::ProcessResult Slowstrike(const test::TempDir& data, std::vector<std::string> flags) {
  std::vector<std::string> args{"--headless", "--fixed-dt", "0.0166667",  "--screen",          "180x390@60",
                                "--ad-fill",  "0",          "--data-dir", data.path().string()};
  args.insert(args.end(), flags.begin(), flags.end());
  return test::RunProcess(SLOWSTRIKE_BINARY, args);
}

// The number after `label` in the program's output, -1 when it is not there.
long NumberAfter(const std::string& output, const std::string& label) {
  const auto at = output.find(label);
  return at == std::string::npos ? -1 : std::atol(output.c_str() + at + label.size());
}

// The clip's 8 x 8 luma grid of a picture (rows bottom to top, as decoded), top row first like the video's;
// `upsideDown` reads it the wrong way up.
std::vector<double> LumaGrid(const platform::Image& image, bool upsideDown) {
  std::vector<double> grid(64, 0.0);
  std::vector<int> counts(64, 0);
  for (int y = 0; y < image.height; ++y) {
    const int fromTop = upsideDown ? y : image.height - 1 - y;
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
      const int cell = (fromTop * 8 / image.height) * 8 + x * 8 / image.width;
      grid[cell] += 16.0 + (65.481 * p[0] + 128.553 * p[1] + 24.966 * p[2]) / 255.0;
      ++counts[cell];
    }
  }
  for (std::size_t i = 0; i < grid.size(); ++i) grid[i] /= std::max(1, counts[i]);
  return grid;
}

double MeanDifference(const std::vector<double>& grid, const std::vector<std::uint8_t>& signature) {
  double sum = 0.0;
  for (std::size_t i = 0; i < grid.size(); ++i) sum += std::abs(grid[i] - signature[i]);
  return sum / static_cast<double>(grid.size());
}

TEST(ReplayExportEndToEnd, ASavedReplayBecomesAnH264ClipOfOneLoopAt30FramesPerSecond) {
  test::TempDir data;
  const auto won =
      Slowstrike(data, {"--autoplay=win", "--levels", "1", "--frames", "3000", "--save-replay", "kill.ssr"});
  ASSERT_EQ(won.status, 0) << won.output;
  std::string error;
  const auto recording = ReplayFile::Decode(data.Read("Replays/kill.ssr"), error);
  ASSERT_TRUE(recording) << error;
  ASSERT_FALSE(recording->times.empty());

  const std::string replay = (data.path() / "Replays" / "kill.ssr").string();
  const auto clipFile = data.path() / "kill.mp4";
  // The replay of a file starts at frame 1, the clip's first frame; a picture of frame 151 is its 151st.
  const auto exported =
      Slowstrike(data, {"--replay", replay, "--export-replay", clipFile.string(), "--screenshot",
                        (data.path() / "shot.png").string(), "--screenshot-frame", "151"});
  ASSERT_EQ(exported.status, 0) << exported.output;
  const long total = NumberAfter(exported.output, "exporting the replay: frame 30 of ");
  ASSERT_GT(total, 30) << exported.output;
  const auto at = exported.output.find(kExported + clipFile.string() + " (");
  ASSERT_NE(at, std::string::npos) << exported.output;
  EXPECT_EQ(NumberAfter(exported.output.substr(at), clipFile.string() + " ("), total) << exported.output;

  platform::VideoSummary clip;
  ASSERT_TRUE(platform::ReadVideoSummary(clipFile, clip, error)) << error;
  EXPECT_EQ(clip.codec, "h264");
  EXPECT_EQ(clip.width, 180);
  EXPECT_EQ(clip.height, 390);
  EXPECT_NEAR(clip.fps, 30.0, 1e-6);
  const auto frames = static_cast<long>(clip.frameSignatures.size());
  EXPECT_NEAR(frames, total, 1);
  EXPECT_NEAR(clip.seconds, static_cast<double>(frames) / 30.0, 2.0 / 30.0);
  // One loop: the recorded level time, played at a quarter of its pace at the slowest.
  const double recorded = recording->times.back();
  EXPECT_GE(frames, static_cast<long>(recorded * 30.0) - 1);
  EXPECT_LE(frames, static_cast<long>(recorded * 4.0 * 30.0) + 1);

  // The fight moves: a clip of one repeated picture, or of a few, is a failure.
  const std::set<std::vector<std::uint8_t>> distinct(clip.frameSignatures.begin(),
                                                     clip.frameSignatures.end());
  EXPECT_GE(distinct.size(), clip.frameSignatures.size() / 4) << distinct.size() << " distinct of " << frames;
  int largestChange = 0;
  for (const auto& signature : clip.frameSignatures) {
    for (std::size_t i = 0; i < signature.size(); ++i)
      largestChange = std::max(largestChange, std::abs(signature[i] - clip.frameSignatures.front()[i]));
  }
  EXPECT_GT(largestChange, 20);

  // The clip shows what was rendered, the right way up.
  const std::string png = data.Read("shot.png");
  platform::Image shot;
  ASSERT_TRUE(
      platform::DecodeImage({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}, shot, error))
      << error;
  ASSERT_GT(frames, 150);
  const auto& frame = clip.frameSignatures[150];
  const double upright = MeanDifference(LumaGrid(shot, false), frame);
  EXPECT_LT(upright, 4.0);
  EXPECT_LT(upright * 2.0, MeanDifference(LumaGrid(shot, true), frame));

  // A clip that cannot be written ends the run with the reason and leaves no file.
  const auto nowhere = data.path() / "no-such-folder" / "kill.mp4";
  const auto failed = Slowstrike(data, {"--replay", replay, "--export-replay", nowhere.string()});
  EXPECT_EQ(failed.status, 1) << failed.output;
  EXPECT_NE(failed.output.find("cannot export the replay to " + nowhere.string()), std::string::npos)
      << failed.output;
  EXPECT_FALSE(std::filesystem::exists(nowhere));
}

// The replay screen's save button keeps the replay and, from a process of its own, its clip beside it; the
// game does not wait for the clip.
TEST(ReplayExportEndToEnd, TheSaveButtonAlsoKeepsTheClipNextToTheReplayFile) {
  test::TempDir data;
  const auto won =
      Slowstrike(data, {"--autoplay=win", "--levels", "1", "--frames", "3000", "--save-replay", "kill.ssr"});
  ASSERT_EQ(won.status, 0) << won.output;
  data.Write("dev_input.json", R"([{"frame": 60, "tap": "Replay/Root/SaveButton"}])");
  const std::string replay = (data.path() / "Replays" / "kill.ssr").string();
  const auto saved = Slowstrike(data, {"--dev", "--replay", replay, "--frames", "120"});
  ASSERT_EQ(saved.status, 0) << saved.output;
  const std::string label = "[ReplayExport] exporting the clip ";
  const auto at = saved.output.find(label);
  ASSERT_NE(at, std::string::npos) << saved.output;
  const std::string clipFile =
      saved.output.substr(at + label.size(), saved.output.find('\n', at) - at - label.size());
  EXPECT_EQ(std::filesystem::path(clipFile).parent_path(), data.path() / "Replays");

  // The clip is readable once its exporter has finished it.
  platform::VideoSummary clip;
  std::string error = "no clip";
  for (int tries = 0; tries < 240 && !platform::ReadVideoSummary(clipFile, clip, error); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  ASSERT_FALSE(clip.frameSignatures.empty()) << error;
  EXPECT_EQ(clip.width, 180);
  EXPECT_EQ(clip.height, 390);
}

}  // namespace
