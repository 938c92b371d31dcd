/*
 * Drives the advert service against the desktop ad SDK, frame by frame: load retries, the queue
 * between rewarded and interstitial adverts, showing and closing, revenue events, conversion
 * values, country, consent, and the wrapper that starts the SDK. Settings are changed before the
 * application is created, because that is when they are handed to the SDK. Frames then let the SDK
 * answer after its short delays, and the outcome is read from the service, the log lines and the
 * logged events. Several tests call the service's callbacks themselves, in the SDK's place.
 */
#include <chrono>

#include "services/DateTimeText.h"
#include "services/GdprDialog.h"
#include "services/ServiceFixture.h"

using Vorlan::HyperCasual::AdService;

namespace {

class AdTest : public servicetest::ServiceTest {
 protected:
  // Starts the service and lets the ad SDK initialise.
  void Ready() {
    StartService();
    // Ten frames of 1/60 s make about 0.17 s, longer than the fixture's 0.05 s initialisation
    // delay.
    Frames(10);
    ASSERT_TRUE(ad->started());
  }
  // Filters the logged revenue events by placement and keeps their order. The list is built afresh
  // at each call, so it shows what has been paid up to then.
  std::vector<nlohmann::ordered_json> Revenue(const std::string& placement) const {
    std::vector<nlohmann::ordered_json> out;
    for (auto& e : EventsNamed("vo_revenue")) {
      if (e["parameters"]["placement"] == placement) out.push_back(e);
    }
    return out;
  }
};

TEST_F(AdTest, LoadFailuresBackOffUpToSixtyFourSeconds) {
  settings.adFill = 0.f;
  Ready();
  // The seventh failure comes after waits of 2 + 4 + 8 + 16 + 32 + 64 = 126 s plus the loads
  // themselves, so a limit of 200 s leaves room.
  ASSERT_TRUE(FramesUntil([&] { return ad->interstitialLoadFailCount() == 7; }, 60 * 200));
  std::vector<std::string> failures;
  for (const auto& line : log.lines) {
    if (line.message.rfind("Interstitial Load Failed: ", 0) == 0) failures.push_back(line.message);
  }
  // The wait doubles with each failure and stops at 64 s: the seventh would otherwise be 128.
  EXPECT_EQ(failures,
            (std::vector<std::string>{"Interstitial Load Failed: 1 t=2", "Interstitial Load Failed: 2 t=4",
                                      "Interstitial Load Failed: 3 t=8", "Interstitial Load Failed: 4 t=16",
                                      "Interstitial Load Failed: 5 t=32", "Interstitial Load Failed: 6 t=64",
                                      "Interstitial Load Failed: 7 t=64"}));
  EXPECT_FLOAT_EQ(ad->interstitialLoadTimer(), 64.f);
}

TEST_F(AdTest, WithoutNetworkEveryAttemptFailsAtOnceAndRetriesInTwoSeconds) {
  settings.offline = true;
  Ready();
  Frames(2);
  EXPECT_EQ(ad->interstitialLoadFailCount(), 1);
  // Just longer than the 2 s wait, so another attempt has been made and has failed. The counter
  // reads 1 again, which is why the repeated log line has to prove it.
  Seconds(2.1f);
  EXPECT_EQ(ad->interstitialLoadFailCount(), 1);  // the count restarts at every attempt
  EXPECT_GT(log.Count("Interstitial Load Failed: 1 t=2"), 1);
}

TEST_F(AdTest, AQueuedRewardedAdvertHoldsTheInterstitialCountdown) {
  Ready();
  // Take the interstitial through a failure so that it waits in the queue.
  ad->OnInterstitialLoadFailed();
  // The countdown must stay at exactly this value while the rewarded advert is queued or loading,
  // and fall below it once that advert is ready.
  const float queued = ad->interstitialLoadTimer();
  ASSERT_GT(queued, 1.f);
  // No rewarded unit in the game's keys: use a source that has one.
  ad->UseAdKeys(std::make_unique<Vorlan::AdKeysManual>(std::string(86, 'K'), "0123456789abcdef",
                                                       "1111222233334444", "", std::nullopt));
  ad->LoadRewarded();
  ASSERT_TRUE(ad->IsRewardedQueued());
  Seconds(0.5f);  // loading, and found ready only at the next poll
  EXPECT_TRUE(ad->IsRewardedLoading());
  EXPECT_FLOAT_EQ(ad->interstitialLoadTimer(), queued);
  ASSERT_TRUE(FramesUntil([&] { return ad->RewardedReady(); }));
  Seconds(1.f);
  EXPECT_LT(ad->interstitialLoadTimer(), queued);
}

TEST_F(AdTest, RewardedClosedWithoutARewardLoadsAgainAndWithOneStaysIdle) {
  Ready();
  ad->OnRewardedHidden();
  EXPECT_TRUE(ad->IsRewardedQueued());
  ad->OnRewardedEnd();  // same rule
  // With the reward reported before the close, the load queued by the earlier closes is gone and
  // the timer rests at kIdle.
  ad->OnRewardedReceived();
  ad->OnRewardedHidden();
  EXPECT_FALSE(ad->IsRewardedQueued());
  EXPECT_FLOAT_EQ(ad->rewardedLoadTimer(), AdService::kIdle);
}

TEST_F(AdTest, AnInterstitialPlaysToItsCloseAndPaysRevenue) {
  Ready();
  ASSERT_TRUE(FramesUntil([&] { return ad->InterstitialReady(); }));
  // The first step runs inside Start, so the advert is already playing before another frame.
  auto done = Start(system->CoShowInterstitial());
  EXPECT_TRUE(ad->Playing());
  auto again = ad->CoShowInterstitial();  // while playing: ends at once
  EXPECT_FALSE(again.MoveNext());
  EXPECT_TRUE(ad->Playing());
  // The close button appears after a countdown, and a click before that does nothing.
  ASSERT_TRUE(FramesUntil([&] { return network().showing() && network().showing()->closeVisible; }));
  network().ClickClose();
  ASSERT_TRUE(FramesUntil([&] { return *done; }));
  EXPECT_TRUE(ad->LastAdShown());
  EXPECT_FALSE(ad->Playing());
  const auto revenue = Revenue("interstitial");
  ASSERT_EQ(revenue.size(), 1u);
  EXPECT_DOUBLE_EQ(revenue[0]["parameters"]["revenue"].get<double>(), settings.adRevenue);
  // The load itself takes 0.05 s, but readiness is noticed at a poll, so more than a second is
  // allowed.
  Seconds(1.2f);
  EXPECT_TRUE(ad->InterstitialReady());  // the next one loaded at once
}

TEST_F(AdTest, TheEmergencyButtonEndsAnAdvertThatNeverCloses) {
  settings.adNeverCloses = true;
  // MakeService and ManualStart are called separately here, so that the button can be attached to
  // the ad service before it starts.
  MakeService();
  auto* button = platform::GameObject::Create("EmergencyNextButton");
  ad->emergencyNextButton = button->AddComponent<platform::Button>();
  system->ManualStart({{0, "df", {"Default"}}}, {});
  Frames(10);
  ASSERT_TRUE(FramesUntil([&] { return ad->InterstitialReady(); }));
  auto done = Start(ad->CoShowInterstitial());
  // Hidden by hand, so that its return is the service's doing. It must still be hidden after 4 s
  // of the advert and be visible by 6 s.
  button->SetActive(false);
  Seconds(4.f);
  EXPECT_FALSE(button->activeSelf());
  Seconds(2.f);
  EXPECT_TRUE(button->activeSelf());
  ad->emergencyNextButton->onClick().Invoke();  // the player taps it
  Frames(1);
  EXPECT_TRUE(*done);
  EXPECT_TRUE(ad->LastAdShown());
  EXPECT_FALSE(button->activeSelf());
}

TEST_F(AdTest, DisplayFailuresAndRevenueReachAnalytics) {
  Ready();
  Frames(10);
  // A payment of 0 sends no event, while 0.25 sends one under its own placement.
  ad->OnRevenuePaid("interstitial", 0.0);
  ad->OnRevenuePaid("rewarded", 0.25);
  ad->OnInterstitialDisplayFailed();
  EXPECT_TRUE(Revenue("interstitial").empty());
  ASSERT_EQ(Revenue("rewarded").size(), 1u);
  EXPECT_DOUBLE_EQ(Revenue("rewarded")[0]["parameters"]["revenue"].get<double>(), 0.25);
  const auto errors = EventsNamed("vo_error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["parameters"]["arg"], "AddService.InterstitialDisplayFailed");
  EXPECT_TRUE(ad->IsInterstitialQueued());
}

TEST_F(AdTest, ConversionValueInTheFirstDay) {
  // The value is more than the plain sum, as 10 and 5 give 17, and it stops at 63 although 60 and
  // 10 already add up to 70.
  EXPECT_EQ(AdService::CalcConversionValue(10, 5), 17);
  EXPECT_EQ(AdService::CalcConversionValue(60, 10), 63);
  EXPECT_EQ(AdService::CalcConversionValue(0, 0), 0);
  Ready();
  ad->UseAdKeys(std::make_unique<Vorlan::AdKeysManual>("k", "u", "", "", "tenjin-api-key-0001"));
  const auto now = platform::WallClock::Now();
  ad->TryUpdateConversionValue(10, 5, Vorlan::DateTimeText::FormatGeneral(now - std::chrono::hours(2)));
  ad->TryUpdateConversionValue(10, 5, Vorlan::DateTimeText::FormatGeneral(now - std::chrono::hours(25)));
  ad->TryUpdateConversionValue(10, 5, "not a date");
  // A completed advert is counted, saved, and updates the value from the counts (installed just now).
  system->OnInterstitialAdEnd();
  system->OnRewardedAdEnd();
  EXPECT_EQ(Stored().interstitialCount, 1);
  EXPECT_EQ(Stored().rewardedCount, 1);
  std::vector<int> values;
  for (const auto& e : data.Events()) {
    if (e["name"] == "conversion_value") values.push_back(e["parameters"]["value"]);
  }
  // 17 comes from the install two hours ago; the one 25 hours ago and the unreadable date send
  // nothing. The value 1 follows the interstitial (counts 1 and 0) and 2 the rewarded advert
  // (counts 1 and 1).
  EXPECT_EQ(values, (std::vector<int>{17, 1, 2}));
  EXPECT_EQ(log.Count("Update ConversionValue: 17"), 1);
}

TEST_F(AdTest, CountryCodesOfChinaInAnyCaseTurnAnalyticsOff) {
  for (const char* code : {"cn", "CHN", "China", "DE"}) {
    settings.country = code;
    // The application goes before the preferences are deleted, because the service saves its
    // record as it is torn down and would otherwise leave the previous country's data behind.
    app.reset();
    platform::Sdk::Uninstall();
    platform::PreferenceStore::DeleteAll();
    data.Write("analytics/events.jsonl", "");
    Ready();
    Frames(10);
    const bool china = std::string(code) != "DE";
    EXPECT_EQ(ad->IsInChina(), china) << code;
    EXPECT_EQ(EventsNamed("app_open").empty(), china) << code;
  }
}

TEST_F(AdTest, TheConsentDialogStaysUntilAccepted) {
  settings.consentApplies = true;
  settings.country = "DE";
  // A command that succeeds without doing anything, so the privacy link opens no browser.
  settings.urlOpener = "/bin/true";
  platform::BuildSettings::Set(Vorlan::GdprDialog::kPrivacyPolicySetting, "https://example.org/privacy");
  Ready();
  Frames(10);
  ASSERT_TRUE(ad->NeedGdprDialog());
  // Searches the scene anew each time, inactive objects included, so the test holds no pointer to
  // a dialog that accepting has removed.
  auto dialogs = [] {
    std::vector<Vorlan::GdprDialog*> found;
    for (auto* root : platform::Scene::active()->roots()) {
      for (auto* d : root->gameObject()->GetComponentsInChildren<Vorlan::GdprDialog>(true))
        found.push_back(d);
    }
    return found;
  };
  ASSERT_EQ(dialogs().size(), 1u);
  dialogs()[0]->OnClickGdprPrivacyPolicy();
  Seconds(2.f);
  ASSERT_EQ(dialogs().size(), 1u);
  EXPECT_FALSE(network().HasUserConsent());
  dialogs()[0]->OnClickGdprAccept();
  Frames(3);
  EXPECT_TRUE(dialogs().empty());
  EXPECT_TRUE(network().HasUserConsent());
  EXPECT_EQ(EventsNamed("vo_gdpr_accept").size(), 1u);
  EXPECT_TRUE(log.Contains("Accept Gdpr: True"));

  // Once consented, the next start asks no more.
  app.reset();
  // Preferences and data folder are left alone here, so the consent given above is still known at
  // the next start.
  platform::Sdk::Uninstall();
  Ready();
  Frames(10);
  EXPECT_FALSE(ad->NeedGdprDialog());
}

TEST_F(AdTest, TheWrapperStartsTheSdkOnceAndPutsUpTheBanner) {
  for (bool bannerEnabled : {true, false}) {
    // Each round installs a new SDK, so the initialise and banner counts below cover one run.
    app.reset();
    platform::Sdk::Uninstall();
    StartApp();
    auto* go = platform::GameObject::Create("Ads");
    auto* command = go->AddComponent<Vorlan::HiddenCommand>();
    auto* wrapper = go->AddComponent<Vorlan::ScalabilityAdWrapper>();
    wrapper->hiddenCommand = command;
    wrapper->bannerEnabled = bannerEnabled;
    // One frame is about 0.017 s, short of the 0.05 s the SDK needs to initialise.
    Frames(1);
    command->onMatch()();  // before initialisation: nothing
    EXPECT_FALSE(network().debuggerVisible());
    Frames(20);
    EXPECT_EQ(network().initializeCount(), 1);
    EXPECT_EQ(network().createBannerCount(), bannerEnabled ? 1 : 0);
    if (bannerEnabled) {
      ASSERT_TRUE(network().banner());
      EXPECT_EQ(network().banner()->position, platform::BannerPosition::BottomCenter);
      EXPECT_EQ(network().banner()->color, glm::vec4(1.f, 1.f, 1.f, 0.8f));
      EXPECT_TRUE(network().banner()->visible);
    }
    command->onMatch()();
    EXPECT_TRUE(network().debuggerVisible());
  }
  // Without an SDK key in the build settings the wrapper logs a line and leaves the SDK
  // uninitialised.
  platform::BuildSettings::Clear();
  app.reset();
  platform::Sdk::Uninstall();
  StartApp();
  platform::GameObject::Create("Ads")->AddComponent<Vorlan::ScalabilityAdWrapper>();
  Frames(20);
  EXPECT_FALSE(network().IsInitialized());
  EXPECT_TRUE(log.Contains("No MaxSDK Key. Iniialization Skipped."));
}

}  // namespace
