/*
 * Starts the built game and the content checker as child processes and judges them by exit status,
 * captured output and the files left behind. Tests share no state: one that needs a folder makes
 * its own temporary one and passes its path on the command line. Start-up and level order are
 * checked by comparing where log lines first appear in the output.
 */
#include <gtest/gtest.h>

#include "support/Process.h"
#include "support/SceneFixture.h"

namespace {

// Returns the offset of the first match. A missing text is recorded as a failure without stopping
// the test; the npos then returned is the largest value, so a later "less than" check may still
// pass beside that failure.
std::size_t Position(const std::string& text, const std::string& what) {
  const auto at = text.find(what);
  EXPECT_NE(at, std::string::npos) << "missing: " << what;
  return at;
}

TEST(SpineEndToEnd, AShortHeadlessRunWritesTheSaveAndLogsStartUpInOrder) {
  test::TempDir data;
  const auto run =
      test::RunProcess(SLOWSTRIKE_BINARY, {"--headless", "--frames", "3", "--fixed-dt", "0.016666668",
                                           "--data-dir", data.path().string(), "--seed", "7"});
  ASSERT_EQ(run.status, 0) << run.output;
  // The whole file is compared, so key order, spacing and the final newline all count.
  EXPECT_EQ(data.Read("SaveData/UserData/user_data.txt"),
            "{\"level\":0,\"totalLevel\":0,\"drawLineVibration\":false,\"test\":\"Default\"}\n");
  const auto a = Position(run.output, "[MainManager.CoInitialize]");
  const auto b = Position(run.output, "[UserData.Load] Test: Default");
  const auto c = Position(run.output, "[MainManager.CoStartGame]");
  const auto d = Position(run.output, "[GameManager.CoStartLevel] Level:0");
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(c, d);

  // A second start keeps the progress file as it was and writes it again.
  const auto again = test::RunProcess(SLOWSTRIKE_BINARY,
                                      {"--headless", "--frames", "2", "--data-dir", data.path().string()});
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(data.Read("SaveData/UserData/user_data.txt"),
            "{\"level\":0,\"totalLevel\":0,\"drawLineVibration\":false,\"test\":\"Default\"}\n");
}

TEST(SpineEndToEnd, TwoLevelsPlayedToTheirTimelinesEndAreBookedAndReported) {
  test::TempDir data;
  const auto run = test::RunProcess(
      SLOWSTRIKE_BINARY, {"--headless", "--levels", "2", "--fixed-dt", "0.016666668", "--autoplay=win",
                          "--data-dir", data.path().string(), "--seconds", "120"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("2 level attempts finished"), std::string::npos) << run.output;
  // Both wins are booked: level and totalLevel each go from 0 to 2.
  EXPECT_EQ(data.Read("SaveData/UserData/user_data.txt"),
            "{\"level\":2,\"totalLevel\":2,\"drawLineVibration\":false,\"test\":\"Default\"}\n");
  const std::string events = data.Read("analytics/events.jsonl");
  std::size_t ends = 0;
  // The search resumes one character past the last hit; from the same offset it would find that
  // hit again and never end.
  for (auto at = events.find("\"name\":\"level_end\""); at != std::string::npos;
       at = events.find("\"name\":\"level_end\"", at + 1)) {
    ++ends;
  }
  EXPECT_EQ(ends, 2u) << events;
  const auto a = Position(run.output, "Levels/stage_01/Level");
  const auto b = Position(run.output, "Levels/stage_02/Level");
  EXPECT_LT(a, b) << "levels are played in list order; the white one is skipped";
  EXPECT_EQ(run.output.find("stage_white_01"), std::string::npos);
}

TEST(SpineEndToEnd, BadUsageExitsWithStatusTwoAndOneLine) {
  // Covers unknown or incomplete options, malformed values, and numbers that parse but are
  // refused, such as 1.5 for the step. The frame and second limits are each accepted alone
  // elsewhere, but not together.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--frames"},
      {"--frames", "-3"},
      {"--fixed-dt", "abc"},
      {"--screen", "10x@5"},
      {"--frames", "2", "--seconds", "1"},
      {"--headless=1"},
      {"--autoplay=dance"},
      {"--fixed-dt", "1e-45"},
      {"--fixed-dt", "0.00009"},
      {"--fixed-dt", "1.5"},
  };
  for (const auto& args : cases) {
    const auto run = test::RunProcess(SLOWSTRIKE_BINARY, args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  }
}

TEST(SpineEndToEnd, EveryShippedTemplateLoads) {
  const auto run = test::RunProcess(CONTENT_CHECK_BINARY, {});
  EXPECT_EQ(run.status, 0) << run.output;
  // The leading space matters: without it "10 errors" would match as well.
  EXPECT_NE(run.output.find(" 0 errors"), std::string::npos) << run.output;
}

TEST(SpineEndToEnd, TheContentCheckReportsAManagerTheBootSceneLeavesUnwired) {
  test::TempDir content;
  content.Write("Scenes/Boot.json", R"({"name": "Boot", "children": [
      {"name": "Main", "components": [{"type": "MainManager"}]}]})");
  const auto run = test::RunProcess(CONTENT_CHECK_BINARY, {content.path().string()});
  // Content problems exit with 1, which keeps them apart from the game's status 2 for bad usage.
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("Boot.json: Boot/Main: MainManager does not set _system"), std::string::npos)
      << run.output;
}

}  // namespace
