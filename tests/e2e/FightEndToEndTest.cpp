// Whole fights on the shipped levels, played by the autoplay bot through the real input path: the bot sees
// only the screen and touches it; the log, the save file and the analytics log tell what happened.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FightLog.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

namespace {

using test::Count;
using test::EnemiesOf;
using test::kAttack;
using test::kAttemptStart;
using test::LineEnds;
using test::SplitAt;

struct Played {
  test::ProcessResult run;
  std::vector<std::string> attempts;  // the log of each attempt
};

Played Play(const test::TempDir& data, const std::string& mode, int levels) {
  // The seconds are a guard against a bot that never finishes; a run takes a small part of them.
  Played played;
  played.run = test::RunProcess(
      SLOWSTRIKE_BINARY, {"--headless", "--fixed-dt", "0.0166667", "--autoplay=" + mode, "--levels",
                          std::to_string(levels), "--data-dir", data.path().string(), "--seconds", "900"});
  played.attempts = SplitAt(played.run.output, kAttemptStart);
  return played;
}

std::string SaveFile(const test::TempDir& data) {
  return data.Read("SaveData/UserData/user_data.txt");
}

std::string SaveFileAtLevel(int level) {
  const std::string n = std::to_string(level);
  return "{\"level\":" + n + ",\"totalLevel\":" + n + ",\"drawLineVibration\":false,\"test\":\"Default\"}\n";
}

TEST(FightEndToEnd, WinKillsEveryEnemyOfThreeLevelsWatchesEachReplayAndBooksThem) {
  test::TempDir data;
  const auto played = Play(data, "win", 3);
  ASSERT_EQ(played.run.status, 0) << played.run.output;
  ASSERT_GE(played.attempts.size(), 3u) << played.run.output;
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("attempt " + std::to_string(i));
    const std::string& log = played.attempts[i];
    const int enemies = EnemiesOf(log);
    ASSERT_GT(enemies, 0) << log;
    // Every enemy is the target of one IK moment and dies by the one attack accepted in it.
    EXPECT_EQ(Count(log, "[Level.CoSetIk]"), static_cast<std::size_t>(enemies)) << log;
    EXPECT_EQ(Count(log, "[Enemy.SetKilled]"), static_cast<std::size_t>(enemies)) << log;
    // Contacts of the striking limb in two frames running start two attacks; the second ends without
    // effect, so an enemy may be named twice, but every enemy is attacked.
    const auto attacked = LineEnds(log, kAttack);
    EXPECT_EQ(std::set<std::string>(attacked.begin(), attacked.end()).size(),
              static_cast<std::size_t>(enemies))
        << log;
    EXPECT_EQ(Count(log, "[Level.CoDamage]"), 0u) << log;
    EXPECT_LT(log.find(kAttack), log.find("[Enemy.SetKilled]")) << log;
    // Won: the success screen, then the replay, whose kill cameras the bot watched before tapping next.
    EXPECT_LT(log.find("autoplay: the Success screen is up"),
              log.find("autoplay: the replay showed the kills"))
        << log;
    EXPECT_EQ(Count(log, "autoplay: the Failed screen is up"), 0u) << log;
  }
  EXPECT_NE(played.run.output.find("3 level attempts finished"), std::string::npos) << played.run.output;
  EXPECT_EQ(Count(data.Read("analytics/events.jsonl"), "\"name\":\"level_end\""), 3u);
  EXPECT_EQ(SaveFile(data), SaveFileAtLevel(3));
}

TEST(FightEndToEnd, IdleIsHitShowsTheFailScreenReportsTheFailAndKeepsTheLevel) {
  test::TempDir data;
  const auto played = Play(data, "idle", 1);
  ASSERT_EQ(played.run.status, 0) << played.run.output;
  ASSERT_GE(played.attempts.size(), 1u) << played.run.output;
  const std::string& log = played.attempts[0];
  EXPECT_EQ(Count(log, "[Level.CoDamage]"), 1u) << log;
  EXPECT_EQ(Count(log, kAttack), 0u) << log;
  EXPECT_EQ(Count(log, "autoplay: drag"), 0u) << "idle never touches the play zone";
  EXPECT_LT(log.find("[Level.CoDamage]"), log.find("autoplay: the Failed screen is up")) << log;
  EXPECT_EQ(Count(log, "autoplay: the Success screen is up"), 0u) << log;
  const std::string events = data.Read("analytics/events.jsonl");
  EXPECT_NE(events.find("vo_level_fail"), std::string::npos) << events;
  EXPECT_EQ(Count(events, "\"name\":\"level_end\""), 0u) << events;
  EXPECT_EQ(SaveFile(data), SaveFileAtLevel(0));
}

TEST(FightEndToEnd, BlockTouchesTheShieldBeforeTheKillingAttack) {
  // Both shipped levels, so that the one with a shield is among them wherever it stands in the list.
  test::TempDir data;
  const auto played = Play(data, "block", 2);
  ASSERT_EQ(played.run.status, 0) << played.run.output;
  std::size_t shieldMoments = 0;
  for (const std::string& log : played.attempts) {
    // Each IK moment runs from its "[Level.CoSetIk]" to the next one.
    for (const std::string& part : SplitAt(log, "[Level.CoSetIk]")) {
      if (part.find("to the shield") == std::string::npos) continue;  // the bot's drag at a shield
      ++shieldMoments;
      const auto shield = part.find("[Level.CoShield]");
      ASSERT_NE(shield, std::string::npos) << part;
      EXPECT_LT(part.find("to the shield"), shield) << part;
      // The block lets go of the handle and the IK moment goes on to the kill.
      EXPECT_LT(shield, part.find(kAttack)) << part;
      EXPECT_NE(part.find("[Enemy.SetKilled]"), std::string::npos) << part;
      EXPECT_EQ(part.find("[Level.CoDamage]"), std::string::npos) << part;
    }
  }
  EXPECT_GE(shieldMoments, 1u) << "no level shows an enemy with a shield\n" << played.run.output;
  EXPECT_EQ(SaveFile(data), SaveFileAtLevel(2));
}

}  // namespace
