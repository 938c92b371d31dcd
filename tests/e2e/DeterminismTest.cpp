#include <future>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/Process.h"
#include "support/SceneFixture.h"

namespace {

// One autoplayed run on a fixed clock and seed in a fresh data folder: the first level won and booked, or,
// rendered offscreen at a small phone size (the software renderer is slow), up to a picture of frame 300.
struct RecordedRun {
  test::TempDir data;
  test::ProcessResult result;

  void Play(std::int64_t seed) { Run(seed, {"--levels", "1", "--frames", "6000"}); }
  void Picture(std::int64_t seed) {
    Run(seed, {"--frames", "300", "--render", "--screen", "180x390@60", "--screenshot",
               (data.path() / "shot.png").string(), "--screenshot-frame", "300"});
  }
  void Run(std::int64_t seed, std::vector<std::string> flags) {
    std::vector<std::string> args{"--headless",         "--fixed-dt", "0.0166667",  "--seed",
                                  std::to_string(seed), "--autoplay", "--data-dir", data.path().string()};
    args.insert(args.end(), flags.begin(), flags.end());
    result = test::RunProcess(SLOWSTRIKE_BINARY, args);
  }
  std::string Screenshot() const { return data.Read("shot.png"); }

  // The analytics log without what the wall clock says: when a line was written, how long a level took in
  // real seconds and per real frame, and how long the program had run at start.
  std::vector<std::string> EventLog() const {
    std::vector<std::string> lines;
    std::istringstream in(data.Read("analytics/events.jsonl"));
    for (std::string line; std::getline(in, line);) {
      auto json = nlohmann::ordered_json::parse(line, nullptr, false);
      if (json.is_discarded()) {
        lines.push_back("unreadable: " + line);
        continue;
      }
      json.erase("time");
      if (json.contains("parameters") && json["parameters"].is_object()) {
        auto& parameters = json["parameters"];
        parameters.erase("level_time");
        parameters.erase("avg_frame_time");
        if (json["name"] == "app_open") parameters.erase("arg");
      }
      lines.push_back(json.dump());
    }
    return lines;
  }
};

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(Determinism, TwoRunsWithOneSeedAndAFixedDeltaLogTheSameEventsAndDrawTheSamePicture) {
  RecordedRun played[2], pictured[2];
  // All four side by side: the twins also see different timings of their worker threads.
  std::vector<std::future<void>> running;
  for (RecordedRun& run : played) running.push_back(std::async(std::launch::async, [&run] { run.Play(11); }));
  for (RecordedRun& run : pictured) {
    running.push_back(std::async(std::launch::async, [&run] { run.Picture(11); }));
  }
  for (auto& r : running) r.get();
  for (const RecordedRun* run : {&played[0], &played[1], &pictured[0], &pictured[1]})
    ASSERT_EQ(run->result.status, 0) << run->result.output;

  const auto events = played[0].EventLog();
  ASSERT_TRUE(Contains(events, "\"level_start\"")) << played[0].data.Read("analytics/events.jsonl");
  ASSERT_TRUE(Contains(events, "\"level_end\"")) << played[0].data.Read("analytics/events.jsonl");
  EXPECT_EQ(events, played[1].EventLog());
  EXPECT_EQ(pictured[0].EventLog(), pictured[1].EventLog());

  const std::string picture = pictured[0].Screenshot();
  ASSERT_GT(picture.size(), 1000u) << pictured[0].result.output;
  EXPECT_TRUE(picture == pictured[1].Screenshot()) << "the screenshots of frame 300 differ";
}

}  // namespace
