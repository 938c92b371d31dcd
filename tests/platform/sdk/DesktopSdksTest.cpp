#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/sdk/AttributionSdk.h"
#include "platform/sdk/BuildSettings.h"
#include "platform/sdk/DesktopAnalytics.h"
#include "platform/sdk/DesktopStoreReview.h"
#include "platform/sdk/SdkSettings.h"
#include "platform/sdk/SdkTestSupport.h"
#include "platform/sdk/SystemServices.h"

using platform::DependencyStatus;
using platform::ReviewErrorCode;
using platform::SdkSettings;

namespace {

// Members are built in this order and destroyed in reverse, so the scratch folder exists before
// anything else and outlives the log listener.
class SdkTest : public ::testing::Test {
 protected:
  sdktest::DataFolder data;
  sdktest::LogLines log;
  SdkSettings settings;
};

TEST_F(SdkTest, TheDependencyCheckAnswersLaterWithTheConfiguredStatus) {
  // The first name differs in case from its enumerator and is still accepted. An unknown name
  // becomes UnavailableOther, so a typing mistake does not pass for an available service.
  const std::pair<const char*, DependencyStatus> cases[] = {
      {"available", DependencyStatus::Available},
      {"UnavailableMissing", DependencyStatus::UnavailableMissing},
      {"nonsense", DependencyStatus::UnavailableOther},
  };
  for (const auto& [name, expected] : cases) {
    settings.analyticsStatus = name;
    platform::DesktopAnalytics analytics(settings);
    // Stays empty until the callback runs, which separates "no answer yet" from every real status.
    std::optional<DependencyStatus> status;
    analytics.CheckAndFixDependenciesAsync([&](DependencyStatus s) { status = s; });
    EXPECT_FALSE(status) << "delivered asynchronously";
    analytics.Tick(settings.analyticsDelay);
    EXPECT_EQ(status, expected) << name;
  }
  settings.analyticsStatus = "error";
  platform::DesktopAnalytics failing(settings);
  // This setting makes the call itself throw; the callback is not the way this failure is
  // delivered.
  EXPECT_THROW(failing.CheckAndFixDependenciesAsync([](DependencyStatus) {}), std::runtime_error);
}

TEST_F(SdkTest, EventsAndUserPropertiesAreAppendedAsJsonLinesInOrder) {
  platform::DesktopAnalytics analytics(settings);
  analytics.SetUserProperty("test_group_0", "df_Default");
  // The three values cover a floating-point number, an integer and a string. The explicit 64-bit
  // type keeps 3 an integer.
  analytics.LogEvent("level_end",
                     {{"level_time", 10.5}, {"index", std::int64_t{3}}, {"placement", std::string("x")}});
  const auto events = data.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["type"], "user_property");
  EXPECT_EQ(events[0]["name"], "test_group_0");
  EXPECT_EQ(events[0]["value"], "df_Default");
  EXPECT_EQ(events[1]["name"], "level_end");
  // The trailing Z marks the time as UTC.
  EXPECT_TRUE(events[1]["time"].get<std::string>().ends_with("Z"));
  const auto& p = events[1]["parameters"];
  // Key order can be compared because the events are parsed into ordered JSON, which keeps the
  // order of the file; plain JSON objects would sort the names.
  std::vector<std::string> order;
  for (auto it = p.begin(); it != p.end(); ++it) order.push_back(it.key());
  EXPECT_EQ(order, (std::vector<std::string>{"level_time", "index", "placement"}));
  // The number types must survive the round trip: an index written as 3.0 would be read back as a
  // float and fail.
  EXPECT_TRUE(p["level_time"].is_number_float());
  EXPECT_TRUE(p["index"].is_number_integer());
}

TEST_F(SdkTest, AttributionIsRecordedWithTokensMasked) {
  platform::DesktopAttribution attribution;
  attribution.StartTracker("abcdef123456", platform::AttributionEnvironment::Production);
  attribution.StartTracker("abcdef123456", platform::AttributionEnvironment::Production);  // once only
  attribution.UpdateConversionValue("0123456789ABCDEF0123", 17);
  const auto events = data.Events();
  // Two events for three calls: the repeated start adds none, leaving one start and one conversion
  // value.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["parameters"]["environment"], "production");
  EXPECT_EQ(events[1]["parameters"]["value"], 17);
  // Searches the raw file, so a token would be found in any field, not just in those checked
  // above.
  const std::string text = data.Read(platform::LocalEventLog::kRelativePath);
  EXPECT_EQ(text.find("abcdef123456"), std::string::npos);
  EXPECT_EQ(text.find("0123456789ABCDEF0123"), std::string::npos);
}

TEST_F(SdkTest, ReviewFlowCompletesOrFailsAtTheForcedStep) {
  struct Case {
    const char* requestError;
    const char* launchError;
    ReviewErrorCode request, launch;
  };
  // The rows cover a complete flow, a failure at the request and a failure at the launch.
  const Case cases[] = {
      {"", "", ReviewErrorCode::NoError, ReviewErrorCode::NoError},
      {"ErrorRequestingFlow", "", ReviewErrorCode::ErrorRequestingFlow, ReviewErrorCode::NoError},
      {"", "ErrorLaunchingFlow", ReviewErrorCode::NoError, ReviewErrorCode::ErrorLaunchingFlow}};
  for (const Case& c : cases) {
    settings.reviewRequestError = c.requestError;
    settings.reviewLaunchError = c.launchError;
    platform::DesktopStoreReview review(settings);
    auto request = review.RequestReviewFlow();
    EXPECT_FALSE(request->isDone());
    review.Tick(settings.reviewDelay);
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), c.request);
    // A failed request gives nothing to launch with, so the round ends here.
    if (c.request != ReviewErrorCode::NoError) continue;
    auto launch = review.LaunchReviewFlow(request->result());
    if (c.launch != ReviewErrorCode::NoError) {
      // A forced launch failure is complete at once, without a tick, and the prompt is not shown.
      EXPECT_TRUE(launch->isDone());
      EXPECT_EQ(launch->error(), c.launch);
      EXPECT_FALSE(review.promptVisible());
      continue;
    }
    EXPECT_TRUE(review.promptVisible());
    // Time alone must not finish the launch, however long it is; the dismissal below does.
    review.Tick(10.f);
    EXPECT_FALSE(launch->isDone()) << "waits for the player";
    review.Dismiss(true);
    EXPECT_TRUE(launch->isDone());
    EXPECT_EQ(launch->error(), ReviewErrorCode::NoError);
  }
}

TEST_F(SdkTest, OnlyPlainWebAddressesAreOpenable) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/privacy", true},
      {"HTTP://example.org", true},
      {"ftp://example.org", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"https:///x", false},
      {"https://a.org/x y", false},
      {"https://a.org/\nx", false},
      {"javascript:alert(1)", false},
      {"-https://a.org", false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(platform::UrlOpener::IsOpenable(url), ok) << url;
}

TEST_F(SdkTest, TheOpenerGetsTheAddressAsOneArgumentWithoutAShell) {
  const auto script = data.path() / "opener.sh";
  const auto out = data.path() / "args.txt";
  // The script stands in for the system's opener and writes its argument count and first argument,
  // divided by a bar.
  data.Write("opener.sh", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + out.string() + "'\n");
  // The opener has to run the script as a program, which needs the execute permission.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  platform::SystemUrlOpener opener(script.string());
  // Full of characters a shell would act on: a semicolon, a command substitution, quotes and an
  // ampersand. If a shell saw them, the address would not arrive whole as a single argument.
  const std::string url = "https://example.org/a;touch$(echo%20x)?q='1'&r=2";
  ASSERT_TRUE(opener.OpenUrl(url));
  // The script runs in its own process, so its output is polled for, up to 200 times 10 ms, or
  // about 2 s.
  for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The redirection creates the file before printf fills it, so its existence does not yet mean
  // that the text is there.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(data.Read("args.txt"), "1|" + url);
  EXPECT_FALSE(opener.OpenUrl("file:///etc/passwd"));
  // A program that cannot be started is reported as false, even for an acceptable address.
  EXPECT_FALSE(platform::SystemUrlOpener((data.path() / "missing").string()).OpenUrl("https://example.org"));
}

TEST_F(SdkTest, OfflineReportsNoNetwork) {
  // Passing true forces the offline answer, so the result does not depend on the network of the
  // machine running the test.
  EXPECT_EQ(platform::InterfaceReachability(true).internetReachability(),
            platform::NetworkReachability::NotReachable);
}

TEST_F(SdkTest, SettingsFileFallsBackMemberByMemberAndNeverThrows) {
  EXPECT_EQ(SdkSettings::Load(data.path() / "platform.json").country, "US");  // missing: defaults, silently
  EXPECT_TRUE(log.lines.empty());

  // Two members are unusable: "adFill" has text where a number belongs, and "extra" is unknown.
  // Each costs one warning, while the three good ones, including the one after them, are still
  // applied.
  data.Write("platform.json",
             R"({"country": "DE", "adFill": "half", "offline": true, "extra": 1, "adLatency": 3})");
  const SdkSettings mixed = SdkSettings::Load(data.path() / "platform.json");
  EXPECT_EQ(mixed.country, "DE");
  EXPECT_TRUE(mixed.offline);
  EXPECT_FLOAT_EQ(mixed.adLatency, 3.f);
  EXPECT_FLOAT_EQ(mixed.adFill, 1.f);
  EXPECT_EQ(log.Count(platform::LogType::Warning), 2);

  // Cut off in the middle, so nothing can be parsed: the whole file falls back to the defaults,
  // with one error in place of a warning for each member.
  data.Write("platform.json", "{\"country\": ");
  EXPECT_EQ(SdkSettings::Load(data.path() / "platform.json").country, "US");
  EXPECT_EQ(log.Count(platform::LogType::Error), 1);
}

TEST_F(SdkTest, BuildSettingsAreReadAndShownOnlyMasked) {
  data.Write("keys.json", R"({"adSdkKey": "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "number": 5, "empty": ""})");
  platform::BuildSettings::Load(data.path() / "keys.json");
  EXPECT_EQ(platform::BuildSettings::Get("adSdkKey"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(platform::BuildSettings::Get("empty"), "");
  // A value that is not a string counts as absent and is not converted to text.
  EXPECT_FALSE(platform::BuildSettings::Get("number"));
  // A long value shows its first four characters and its length, here 26. The five characters of
  // "short" are too few for that, so only the length is shown.
  EXPECT_EQ(platform::BuildSettings::Mask("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "ABCD\u2026(26)");
  EXPECT_EQ(platform::BuildSettings::Mask("short"), "\u2026(5)");
  // Loading replaces what was held before, so after a missing file the earlier key is gone too.
  platform::BuildSettings::Load(data.path() / "none.json");
  EXPECT_FALSE(platform::BuildSettings::Get("adSdkKey"));
  EXPECT_EQ(log.Count(platform::LogType::Error), 1);
}

}  // namespace
