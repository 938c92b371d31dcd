// The program finds its content through the build and the install, never through the working directory: a
// copy of the program far from any content folder, a run from an unrelated folder, and a game installed with
// `cmake --install` all start their first level.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Process.h"
#include "support/SceneFixture.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

std::string ContentLine(const fs::path& root) {
  return "slowstrike: content from " + root.string() + "\n";
}

// Runs `program` with `workingDir` as its working directory and none of the variables that name content or
// build settings, unless `content` names one.
test::ProcessResult RunFrom(const fs::path& workingDir, const fs::path& program, const fs::path& data,
                            const std::string& content = "") {
  std::vector<std::string> args = {"-C", workingDir.string(),        "-u", "SLOWSTRIKE_CONTENT",
                                   "-u", "SLOWSTRIKE_BUILD_SETTINGS"};
  if (!content.empty()) args.push_back("SLOWSTRIKE_CONTENT=" + content);
  args.insert(args.end(), {program.string(), "--headless", "--frames", "60", "--fixed-dt", "0.0166667",
                           "--data-dir", data.string()});
  return test::RunProcess("/usr/bin/env", args);
}

// A run that found its content and build settings and got as far as the first level.
void ExpectPlayed(const test::ProcessResult& run, const fs::path& root, const std::string& what) {
  EXPECT_EQ(run.status, 0) << what << "\n" << run.output;
  EXPECT_TRUE(Has(run.output, ContentLine(root))) << what << "\n" << run.output;
  EXPECT_TRUE(Has(run.output, "[GameManager.CoStartLevel] Level:")) << what << "\n" << run.output;
  EXPECT_FALSE(Has(run.output, "build settings: no file")) << what << "\n" << run.output;
}

TEST(InstallEndToEnd, TheProgramReadsTheContentItWasBuiltWithWhereverItRunsFrom) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "work");
  // A second name far from the build tree: the program cannot find the content by looking around itself.
  fs::create_directories(dir.path() / "elsewhere");
  const fs::path copy = dir.path() / "elsewhere" / "slowstrike";
  std::error_code linkFailed;
  fs::create_hard_link(SLOWSTRIKE_BINARY, copy, linkFailed);
  if (linkFailed) fs::copy_file(SLOWSTRIKE_BINARY, copy);
  for (const fs::path& program : {fs::path(SLOWSTRIKE_BINARY), copy}) {
    ExpectPlayed(RunFrom(dir.path() / "work", program, dir.path() / "data"), BUILD_CONTENT, program.string());
  }
}

TEST(InstallEndToEnd, SlowstrikeContentOverridesTheBuiltInContentFolder) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "empty");
  const auto run =
      RunFrom(dir.path(), SLOWSTRIKE_BINARY, dir.path() / "data", (dir.path() / "empty").string());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Has(run.output, ContentLine(dir.path() / "empty"))) << run.output;
  EXPECT_TRUE(
      Has(run.output, "cannot load the scene \"Scenes/Boot\" from " + (dir.path() / "empty").string()))
      << run.output;
}

TEST(InstallEndToEnd, AnInstalledGameRunsFromItsPrefixWithTheContentAndBuildSettingsInstalledBesideIt) {
  test::TempDir dir;
  const fs::path prefix = dir.path() / "prefix";
  const auto install = test::RunProcess(CMAKE_PROGRAM, {"--install", BUILD_DIR, "--prefix", prefix.string()});
  ASSERT_EQ(install.status, 0) << install.output;
  const fs::path share = prefix / "share" / "slowstrike";
  EXPECT_TRUE(fs::is_regular_file(share / "content" / "Scenes" / "Boot.json"));
  EXPECT_TRUE(fs::is_regular_file(share / "config" / "build_settings.json"));
  fs::create_directories(dir.path() / "work");
  ExpectPlayed(RunFrom(dir.path() / "work", prefix / "bin" / "slowstrike", dir.path() / "data"),
               share / "content", "installed");
}

}  // namespace
