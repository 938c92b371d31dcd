/*
 * Starts the game binary headless as a child process under adverse conditions and judges it from
 * outside, by exit status, printed output and the files left in its data folder. Conditions on
 * disk are set up before the process starts, because the checks concern what the game meets at
 * startup or when it writes. Start and screenshot failures must give status 1 with a reason, a
 * signal must give 128 plus its number, and leftover temporary files must not stop a normal run.
 * Each run gets its own temporary folder, so no case sees another's files.
 */
#include <csignal>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/Process.h"
#include "support/SceneFixture.h"

namespace {

constexpr const char* kSaveFile = "SaveData/UserData/user_data.txt";
// Key in preferences.json; its value is a string that itself holds JSON.
constexpr const char* kServiceKey = "Vorlan.HyperCasual.SystemService.SaveData";

bool Has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

TEST(HardeningEndToEnd, AnUnwritableDataFolderEndsTheRunWithStatusOneAndTheReason) {
  struct Case {
    const char* name;
    // Receives the parent folder, not the data folder itself, so a case can put a plain file where
    // the game expects its "data" folder.
    void (*spoil)(const test::TempDir&);
    std::string reason;
  };
  const Case cases[] = {
      {"the data folder is a file", [](const test::TempDir& d) { d.Write("data", "not a folder"); },
       "Not a directory"},
      {"the save file is a folder",
       [](const test::TempDir& d) { std::filesystem::create_directories(d.path() / "data" / kSaveFile); },
       "Is a directory"},
  };
  // A run bounded by frames, and one bounded by levels (its seconds bound only keeps a regression from
  // hanging the suite).
  const std::vector<std::string> limits[] = {{"--frames", "3"}, {"--levels", "1", "--seconds", "30"}};
  for (const auto& c : cases) {
    for (const auto& limit : limits) {
      test::TempDir dir;
      c.spoil(dir);
      std::vector<std::string> args = {"--headless", "--fixed-dt", "0.05", "--data-dir",
                                       (dir.path() / "data").string()};
      args.insert(args.end(), limit.begin(), limit.end());
      const auto run = test::RunProcess(SLOWSTRIKE_BINARY, args);
      EXPECT_EQ(run.status, 1) << c.name << " " << limit[0] << "\n" << run.output;
      EXPECT_TRUE(Has(run.output, "error: cannot start: ") && Has(run.output, c.reason))
          << c.name << " " << limit[0] << "\n"
          << run.output;
    }
  }
}

TEST(HardeningEndToEnd, SigtermAndSigintEndARunAtOnceWithThePlayTimeSaved) {
  struct Case {
    int signal;
    bool render;
  };
  // Expected statuses are 143 for SIGTERM (128 + 15) and 130 for SIGINT (128 + 2).
  for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGTERM, true}}) {
    test::TempDir data;
    std::vector<std::string> args = {"--headless", "--data-dir", data.path().string()};
    if (c.render) args.push_back("--render");
    test::RunningProcess game(SLOWSTRIKE_BINARY, args);
    ASSERT_TRUE(game.started());
    // The signal must not be sent before the level has begun, or there might be no play time to
    // save.
    ASSERT_TRUE(game.WaitForOutput("[GameManager.CoStartLevel] Level:0"));
    // Some play time on the real clock. A loaded machine may run only a frame or two in it (the first frames
    // load fonts and sounds), so any play time at all on disk shows that the signal saved it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    game.Signal(c.signal);
    const auto run = game.Wait();
    EXPECT_EQ(run.status, 128 + c.signal) << run.output;
    // With exceptions off, a missing or cut-off file gives a discarded value, so the assertion
    // below fails and prints the content instead of the parse throwing.
    const auto prefs = nlohmann::json::parse(data.Read("preferences.json"), nullptr, false);
    ASSERT_TRUE(prefs.is_object() && prefs.contains(kServiceKey)) << data.Read("preferences.json");
    // The record is text inside the outer JSON, hence the second parse.
    const auto record = nlohmann::json::parse(prefs[kServiceKey].get<std::string>());
    EXPECT_GT(record["totalPlayTime"].get<double>(), 0.0) << "the unsaved play time is not lost";
    EXPECT_FALSE(data.Read(kSaveFile).empty());
  }
}

TEST(HardeningEndToEnd, AScreenshotThatCannotBeWrittenFailsTheRunAndSaysWhy) {
  for (const char* frame : {"2", "0"}) {
    test::TempDir data;
    // The "missing" folder is never created, so the picture has nowhere to go.
    const auto run = test::RunProcess(
        SLOWSTRIKE_BINARY, {"--headless", "--render", "--frames", "3", "--fixed-dt", "0.05", "--screenshot",
                            (data.path() / "missing" / "shot.png").string(), "--screenshot-frame", frame,
                            "--data-dir", data.path().string()});
    EXPECT_EQ(run.status, 1) << "frame " << frame << "\n" << run.output;
    EXPECT_TRUE(Has(run.output, "not written: ")) << run.output;
    // The failure has to come from writing the file, not from the requested frame never being
    // drawn.
    EXPECT_FALSE(Has(run.output, "never rendered")) << run.output;
  }
}

TEST(HardeningEndToEnd, StaleTemporaryFilesAreClearedAtStart) {
  test::TempDir data;
  const std::string temp = "SaveData/UserData/.user_data.txt.tmp123456";
  data.Write(temp, "{\"level\":");
  // Writing the file stamped it with the current time, so its age is set afterwards: two hours
  // back makes it a leftover rather than a write still under way.
  std::filesystem::last_write_time(data.path() / temp,
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
  const auto run = test::RunProcess(SLOWSTRIKE_BINARY, {"--headless", "--frames", "2", "--fixed-dt", "0.05",
                                                        "--data-dir", data.path().string()});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(std::filesystem::exists(data.path() / temp));
  EXPECT_TRUE(Has(run.output, "removed 1 temporary files of interrupted writes")) << run.output;
}

}  // namespace
