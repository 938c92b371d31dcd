// Every level of the shipped list, played by the autoplay bot without rendering: `win` clears each one with
// every enemy killed and its replay shown, `idle` loses each one by a fatal hit.

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FightLog.h"
#include "LevelSandbox.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

namespace {

using test::Count;
using test::kAttemptStart;

namespace fs = std::filesystem;

const fs::path kContent = SLOWSTRIKE_CONTENT_DIR;

// The levels one player sees, in playing order, with the content folder the game reads them from.
struct Group {
  std::string label;
  std::vector<std::string> levels;  // as the list names them
  std::vector<std::string> played;  // as the game is told to play them
  fs::path content = kContent;
};

// The level list split the way the game splits it between the test groups.
std::vector<Group> ShippedGroups(const test::TempDir& whiteContent) {
  Group standard{"default", {}, {}};
  Group white{"white", {}, {}};
  for (const std::string& name : level_sandbox::LevelNames(kContent)) {
    (name.find("white") != std::string::npos ? white : standard).levels.push_back(name);
  }
  standard.played = standard.levels;
  std::vector<Group> groups{standard};
  if (!white.levels.empty()) {
    // The white group's levels are dealt only to players of a test that no shipped player is in: they are
    // played, from their own files, under aliases that every player is dealt.
    white.played = level_sandbox::Build(kContent, white.levels, whiteContent.path());
    white.content = level_sandbox::ContentOf(whiteContent.path());
    groups.push_back(white);
  }
  return groups;
}

// Plays `attempts` level attempts from `level` of the group's list in a fresh data folder.
test::ProcessResult Play(const Group& group, std::size_t level, const std::string& mode,
                         std::size_t attempts) {
  test::TempDir data;
  const std::string n = std::to_string(level);
  data.Write("SaveData/UserData/user_data.txt", "{\"level\":" + n + ",\"totalLevel\":" + n + "}\n");
  // The seconds are a guard against a bot that never finishes; a run takes a small part of them.
  return test::RunProcess(
      "/usr/bin/env", {"SLOWSTRIKE_CONTENT=" + group.content.string(), SLOWSTRIKE_BINARY, "--headless",
                       "--fixed-dt", "0.0166667", "--autoplay=" + mode, "--levels", std::to_string(attempts),
                       "--data-dir", data.path().string(), "--seconds", "1800"});
}

// The index in the group's list of the level an attempt played, from the log line that starts it.
std::size_t LevelOf(const std::string& attempt, const Group& group) {
  const int number = std::stoi(attempt.substr(kAttemptStart.size()));
  const int count = static_cast<int>(group.levels.size());
  return static_cast<std::size_t>((number % count + count) % count);
}

TEST(LevelsEndToEnd, WinClearsEveryLevelOfTheListKillingEveryEnemyAndShowingTheReplay) {
  test::TempDir whiteContent;
  for (const Group& group : ShippedGroups(whiteContent)) {
    SCOPED_TRACE("group " + group.label);
    // One process plays the whole list: a won level goes on to the next.
    const auto run = Play(group, 0, "win", group.levels.size());
    ASSERT_EQ(run.status, 0) << run.output;
    const auto attempts = test::SplitAt(run.output, kAttemptStart);
    // The next attempt may begin before the run stops.
    ASSERT_GE(attempts.size(), group.levels.size()) << run.output;
    for (std::size_t i = 0; i < group.levels.size(); ++i) {
      const std::string& log = attempts[i];
      const std::size_t level = LevelOf(log, group);
      SCOPED_TRACE("level " + group.levels[level]);
      EXPECT_EQ(level, i) << "the list is played in its order";
      EXPECT_NE(log.find("Levels/" + group.played[level] + "/Level"), std::string::npos) << log;
      const int enemies = test::EnemiesOf(log);
      ASSERT_GT(enemies, 0) << log;
      EXPECT_EQ(Count(log, "[Enemy.SetKilled]"), static_cast<std::size_t>(enemies)) << log;
      EXPECT_EQ(Count(log, "[Level.CoDamage]"), 0u) << log;
      EXPECT_LT(log.find("autoplay: the Success screen is up"),
                log.find("autoplay: the replay showed the kills"))
          << log;
      EXPECT_EQ(Count(log, "autoplay: the replay showed the kills"), 1u) << log;
      EXPECT_EQ(Count(log, "autoplay: the Failed screen is up"), 0u) << log;
    }
  }
}

TEST(LevelsEndToEnd, IdleLosesEveryLevelOfTheListByAFatalHit) {
  // A lost level starts again, so each level has a process of its own; they run side by side.
  struct Attempt {
    std::string level;
    std::string played;
    std::future<test::ProcessResult> run;
  };
  test::TempDir whiteContent;
  const auto groups = ShippedGroups(whiteContent);
  std::vector<Attempt> attempts;
  for (const Group& group : groups) {
    for (std::size_t i = 0; i < group.levels.size(); ++i) {
      attempts.push_back({group.levels[i], group.played[i],
                          std::async(std::launch::async, [&group, i] { return Play(group, i, "idle", 1); })});
    }
  }
  for (Attempt& attempt : attempts) {
    SCOPED_TRACE("level " + attempt.level);
    const auto run = attempt.run.get();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Levels/" + attempt.played + "/Level"), std::string::npos) << run.output;
    EXPECT_EQ(Count(run.output, "[Level.CoDamage]"), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "[Enemy.SetKilled]"), 0u) << run.output;
    EXPECT_LT(run.output.find("[Level.CoDamage]"), run.output.find("autoplay: the Failed screen is up"))
        << run.output;
    EXPECT_EQ(Count(run.output, "autoplay: the Success screen is up"), 0u) << run.output;
  }
}

}  // namespace
