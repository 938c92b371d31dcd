// Replay files on the shipped first level: the bot wins it and the program writes its replay; another
// process plays the file; pictures of the same replay frame from both are compared pixel by pixel.

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/ImageCodec.h"
#include "presentation/ReplayFile.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

namespace {

const std::string kReplayStarts = "[LevelUtil.CoReplay] the replay starts at frame ";
const std::string kCannotPlay = "slowstrike: cannot play the replay ";

// A phone shape small enough for the software renderer, and no advert fills. The banner comes up a fixed
// number of frames after start, so both runs show it by the replay frames compared.
test::ProcessResult Slowstrike(const test::TempDir& data, std::vector<std::string> flags) {
  std::vector<std::string> args{"--headless", "--fixed-dt", "0.0166667",  "--screen",          "180x390@60",
                                "--ad-fill",  "0",          "--data-dir", data.path().string()};
  args.insert(args.end(), flags.begin(), flags.end());
  return test::RunProcess(SLOWSTRIKE_BINARY, args);
}

int ReplayStartFrame(const std::string& output) {
  const auto at = output.find(kReplayStarts);
  return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + kReplayStarts.size());
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

platform::Image Picture(const test::TempDir& data, const std::string& file) {
  const std::string png = data.Read(file);
  platform::Image image;
  std::string error;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.data());
  EXPECT_TRUE(platform::DecodeImage({bytes, png.size()}, image, error)) << file << ": " << error;
  return image;
}

// The share of pixels whose colour differs by more than antialiasing does at an edge that moved a little.
double ChangedShare(const platform::Image& a, const platform::Image& b) {
  if (a.width != b.width || a.height != b.height || a.rgba.empty()) return 1.0;
  std::size_t changed = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
    int worst = 0;
    for (std::size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.rgba[i + c] - b.rgba[i + c]));
    if (worst > 16) ++changed;
  }
  return static_cast<double>(changed) / static_cast<double>(a.rgba.size() / 4);
}

TEST(ReplayEndToEnd, AWonLevelsReplayFileShowsTheSameFramesInAnotherProcess) {
  test::TempDir live;
  // Without rendering first, to learn the frame the replay starts at; the file lands in "Replays/".
  const auto won =
      Slowstrike(live, {"--autoplay=win", "--levels", "1", "--frames", "3000", "--save-replay", "kill.ssr"});
  ASSERT_EQ(won.status, 0) << won.output;
  const int liveStart = ReplayStartFrame(won.output);
  ASSERT_GT(liveStart, 0) << won.output;
  EXPECT_EQ(Count(won.output, "slowstrike: replay of \"stage_01\" saved to "), 1u) << won.output;
  const std::string file = (live.path() / "Replays" / "kill.ssr").string();
  std::string error;
  const auto recording = ReplayFile::Decode(live.Read("Replays/kill.ssr"), error);
  ASSERT_TRUE(recording) << error;
  ASSERT_FALSE(recording->attacks.empty());

  test::TempDir played;
  const auto quick = Slowstrike(played, {"--replay", file, "--frames", "5"});
  ASSERT_EQ(quick.status, 0) << quick.output;
  const int fileStart = ReplayStartFrame(quick.output);
  ASSERT_GE(fileStart, 0) << quick.output;

  // Replay frame 150 still walks on the opening camera; by 250 the enemy is down in the killed paint, its
  // blood flying. Blood is drawn at random, differently in every loop of a live replay too, so that
  // frame may differ in a few specks more.
  struct Moment {
    int replayFrame;
    double allowed;
  };
  const Moment moments[] = {{150, 0.001}, {250, 0.01}};
  // Each live run plays the first level afresh, so each has a data folder of its own.
  struct Shot {
    test::TempDir data;
    test::ProcessResult result;
  };
  Shot liveShots[std::size(moments)], fileShots[std::size(moments)];
  std::vector<std::future<void>> runs;
  for (std::size_t i = 0; i < std::size(moments); ++i) {
    const int liveFrame = liveStart + moments[i].replayFrame;
    const int fileFrame = fileStart + moments[i].replayFrame;
    Shot& l = liveShots[i];
    Shot& f = fileShots[i];
    runs.push_back(std::async(std::launch::async, [&l, liveFrame] {
      l.result = Slowstrike(
          l.data, {"--autoplay=win", "--render", "--frames", std::to_string(liveFrame + 1), "--screenshot",
                   (l.data.path() / "shot.png").string(), "--screenshot-frame", std::to_string(liveFrame)});
    }));
    runs.push_back(std::async(std::launch::async, [&f, &file, fileFrame] {
      f.result = Slowstrike(
          f.data, {"--replay", file, "--render", "--frames", std::to_string(fileFrame + 1), "--screenshot",
                   (f.data.path() / "shot.png").string(), "--screenshot-frame", std::to_string(fileFrame)});
    }));
  }
  for (auto& run : runs) run.get();
  for (std::size_t i = 0; i < std::size(moments); ++i) {
    SCOPED_TRACE("replay frame " + std::to_string(moments[i].replayFrame));
    ASSERT_EQ(liveShots[i].result.status, 0) << liveShots[i].result.output;
    ASSERT_EQ(fileShots[i].result.status, 0) << fileShots[i].result.output;
    EXPECT_EQ(ReplayStartFrame(liveShots[i].result.output), liveStart) << liveShots[i].result.output;
    EXPECT_EQ(ReplayStartFrame(fileShots[i].result.output), fileStart) << fileShots[i].result.output;
    const double changed =
        ChangedShare(Picture(liveShots[i].data, "shot.png"), Picture(fileShots[i].data, "shot.png"));
    EXPECT_LE(changed, moments[i].allowed);
    std::printf("replay frame %d: %.4f%% of the pixels differ\n", moments[i].replayFrame, changed * 100.0);
  }
}

TEST(ReplayEndToEnd, BrokenReplayFilesEndTheRunWithOneErrorLineAndStatusOne) {
  test::TempDir data;
  const auto won =
      Slowstrike(data, {"--autoplay=win", "--levels", "1", "--frames", "3000", "--save-replay", "good.ssr"});
  ASSERT_EQ(won.status, 0) << won.output;
  const std::string good = data.Read("Replays/good.ssr");
  std::string error;
  const auto recording = ReplayFile::Decode(good, error);
  ASSERT_TRUE(recording) << error;

  ReplayRecording elsewhere = *recording;
  elsewhere.levelName = "../../SaveData/UserData";  // a name is looked up in the level list, never opened
  ReplayRecording misfit = *recording;
  misfit.tracks.pop_back();
  misfit.groupSizes.back() -= 1;
  std::string newer = good;
  newer[4] = static_cast<char>(ReplayFile::kVersion + 1);

  struct Case {
    const char* name;  // says nothing itself: the reason must be the program's
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"a.ssr", "GIF89a not a replay", "not a Slowstrike replay file"},
      {"b.ssr", good.substr(0, good.size() * 2 / 3), "truncated"},
      {"c.ssr", good.substr(0, 100) + "!" + good.substr(101), "checksum mismatch"},
      {"d.ssr", newer, "newer version"},
      {"e.ssr", ReplayFile::Encode(elsewhere), "not in the level list"},
      {"f.ssr", ReplayFile::Encode(misfit), "does not fit the level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data.Write(std::string("Replays/") + c.name, c.bytes);
    const auto run = Slowstrike(data, {"--replay", c.name, "--frames", "30"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(Count(run.output, c.says), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "runtime error"), 0u) << run.output;
  }
  const auto missing = Slowstrike(data, {"--replay", "none.ssr"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(Count(missing.output, kCannotPlay + "none.ssr: cannot read it"), 1u) << missing.output;
}

}  // namespace
