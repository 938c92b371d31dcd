#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/Process.h"
#include "support/SceneFixture.h"

namespace {

// One headless run on a fixed clock with the given flags, in a fresh data folder.
class ServicesRun {
 public:
  explicit ServicesRun(const std::string& devInput = {}) {
    if (!devInput.empty()) data.Write("dev_input.json", devInput);
  }
  test::ProcessResult Run(int frames, std::vector<std::string> flags) {
    std::vector<std::string> args{"--headless",         "--frames",    std::to_string(frames),
                                  "--fixed-dt",         "0.016666668", "--data-dir",
                                  data.path().string(), "--seed",      "3"};
    args.insert(args.end(), flags.begin(), flags.end());
    return test::RunProcess(SLOWSTRIKE_BINARY, args);
  }
  // The analytics log's lines of one type ("event", "user_property", "attribution").
  std::vector<nlohmann::json> Lines(const std::string& type) const {
    std::vector<nlohmann::json> out;
    std::istringstream lines(data.Read("analytics/events.jsonl"));
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      auto json = nlohmann::json::parse(line);
      if (json["type"] == type) out.push_back(std::move(json));
    }
    return out;
  }
  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const auto& e : Lines("event")) names.push_back(e["name"]);
    return names;
  }
  test::TempDir data;
};

int Count(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<int>(std::count(names.begin(), names.end(), name));
}

TEST(ServicesEndToEnd, TheConsentDialogStaysUntilATapOnAccept) {
  ServicesRun waiting;
  const auto untouched = waiting.Run(240, {"--country", "DE", "--consent-applies"});
  ASSERT_EQ(untouched.status, 0) << untouched.output;
  EXPECT_NE(untouched.output.find("ConsentDialogState: Applies"), std::string::npos) << untouched.output;
  EXPECT_EQ(Count(waiting.EventNames(), "vo_gdpr_accept"), 0);

  ServicesRun accepting(R"([{"frame": 90, "tap": "GdprDialog/Panel/AcceptButton"}])");
  const auto tapped = accepting.Run(240, {"--country", "DE", "--consent-applies", "--dev"});
  ASSERT_EQ(tapped.status, 0) << tapped.output;
  EXPECT_NE(tapped.output.find("Accept Gdpr: True"), std::string::npos) << tapped.output;
  EXPECT_EQ(Count(accepting.EventNames(), "vo_gdpr_accept"), 1);

  // Consent is kept: the next start shows no dialog.
  const auto again = accepting.Run(120, {"--country", "DE", "--consent-applies"});
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(again.output.find("ConsentDialogState"), std::string::npos);
}

TEST(ServicesEndToEnd, InChinaNoAnalyticsIsWritten) {
  ServicesRun run;
  const auto result = run.Run(240, {"--country", "CN"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("CountryCode: CN isInChina=True"), std::string::npos) << result.output;
  EXPECT_TRUE(run.Lines("event").empty());
  EXPECT_TRUE(run.Lines("user_property").empty());
  EXPECT_FALSE(run.Lines("attribution").empty());  // the attribution tracker is not analytics
}

TEST(ServicesEndToEnd, AClearedLevelIsFollowedByAnInterstitialThatPaysRevenue) {
  // The debug key clears the level; the replay that follows ends with its next button.
  ServicesRun run(R"([{"frame": 200, "key": "E"}, {"frame": 201, "tap": "Replay/Root/NextButton"}])");
  const auto result = run.Run(700, {"--dev"});  // the first advert is ready after about 2.5 s
  ASSERT_EQ(result.status, 0) << result.output;
  const auto names = run.EventNames();
  const auto end = std::find(names.begin(), names.end(), "level_end");
  ASSERT_NE(end, names.end()) << result.output;
  bool paid = false;
  for (const auto& e : run.Lines("event")) {
    if (e["name"] == "vo_revenue" && e["parameters"]["placement"] == "interstitial") {
      paid = true;
      EXPECT_GT(e["parameters"]["revenue"].get<double>(), 0.0);
    }
  }
  EXPECT_TRUE(paid) << result.output;
  EXPECT_LT(result.output.find("LevelEnd: t="), result.output.find("ad network: showing interstitial"));
  // The advert closes by itself in an unattended run, and the next level follows.
  EXPECT_NE(result.output.find("[GameManager.CoStartLevel] Level:1"), std::string::npos) << result.output;
}

TEST(ServicesEndToEnd, TheHiddenTapSequenceOpensTheDebugMenu) {
  // The boot scene's sequence: top left, bottom right, bottom left, top right; then the menu's button.
  ServicesRun run(R"([{"frame": 20, "tapAt": [0.15, 0.85]}, {"frame": 24, "tapAt": [0.85, 0.15]},
                      {"frame": 28, "tapAt": [0.15, 0.15]}, {"frame": 32, "tapAt": [0.85, 0.85]},
                      {"frame": 40, "tap": "DebugMenu/Root/Panel/MediationDebuggerButton"}])");
  const auto result = run.Run(120, {"--dev"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Show MediationDebugger"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("Mediation debugger\nSDK key: dEvK"), std::string::npos) << result.output;
}

}  // namespace
