/*
 * Checks the simulated advert network by running its clock by hand: a test changes the fixture's
 * settings, builds a network from them, attaches a recorder, then calls the network and ticks it.
 * The recorder turns callbacks into short strings, so one list comparison proves both what was
 * reported and in which order. Settings are set before the network is built, and loads other than
 * the deliberately early one follow initialisation. The last test replaces the manual ticks with
 * application frames and goes through the installed SDK and its overlay.
 */
#include <gtest/gtest.h>

#include "platform/sdk/BuildSettings.h"
#include "platform/sdk/DesktopAdNetwork.h"
#include "platform/sdk/SdkTestSupport.h"
#include "support/SceneFixture.h"

using platform::AdError;
using platform::AdInfo;
using platform::DesktopAdNetwork;
using platform::SdkSettings;

namespace {

// Records what the network reports, in order.
struct Recorder {
  // The callbacks capture this recorder's address and are not removed, so it must stay where it is
  // and the network must report nothing after it is gone. Successful loads are not subscribed to,
  // which is why they never appear in the expected lists.
  explicit Recorder(DesktopAdNetwork& ads) {
    ads.onSdkInitialized.Add([this](const platform::AdSdkConfiguration& c) {
      calls.push_back("init:" + c.countryCode + ":" + platform::ToString(c.consentDialogState));
    });
    ads.onInterstitialLoadFailed.Add([this](const std::string&, const AdError& e) {
      calls.push_back("loadFailed:" + std::to_string(e.code));
    });
    ads.onInterstitialDisplayFailed.Add([this](const std::string&, const AdError& e, const AdInfo&) {
      calls.push_back("displayFailed:" + std::to_string(e.code));
    });
    ads.onInterstitialHidden.Add([this](const std::string&, const AdInfo&) { calls.push_back("hidden"); });
    ads.onInterstitialRevenuePaid.Add([this](const std::string&, const AdInfo& i) {
      calls.push_back("revenue");
      revenue = i.revenue;
    });
    ads.onRewardedReceived.Add(
        [this](const std::string&, const platform::AdReward&, const AdInfo&) { calls.push_back("reward"); });
    ads.onRewardedHidden.Add(
        [this](const std::string&, const AdInfo&) { calls.push_back("rewardedHidden"); });
    ads.onBannerRevenuePaid.Add(
        [this](const std::string&, const AdInfo&) { calls.push_back("bannerRevenue"); });
  }
  std::vector<std::string> calls;
  // Starts negative so that a payment of zero can be told from no payment at all.
  double revenue = -1.0;
};

class AdNetworkTest : public ::testing::Test {
 protected:
  // Initialises the network and runs its clock for `seconds` in steps of 0.1 s.
  void Start(DesktopAdNetwork& ads) {
    ads.SetSdkKey(std::string(86, 'k'));
    ads.InitializeSdk();
    // The extra 0.1 s gives one step beyond the delay, so rounding in the summed steps cannot
    // leave the network just short of ready.
    Run(ads, settings.initDelay + 0.1f);
  }
  static void Run(DesktopAdNetwork& ads, float seconds) {
    // Rounds up to whole steps: 0.25 s takes three ticks, so 0.3 s pass. Zero seconds makes no
    // tick.
    for (float t = 0.f; t < seconds; t += 0.1f) ads.Tick(0.1f);
  }
  sdktest::DataFolder data;
  sdktest::LogLines log;
  SdkSettings settings;
  const std::string unit = "0123456789abcdef";
};

TEST_F(AdNetworkTest, InitialisesAfterItsDelayWithTheConfiguredCountryAndConsentState) {
  settings.country = "de";
  settings.consentApplies = true;
  DesktopAdNetwork ads(settings);
  Recorder rec(ads);
  ads.SetSdkKey(std::string(86, 'k'));
  ads.InitializeSdk();
  // Half the delay must not be enough, and the configuration has to stay empty until
  // initialisation completes.
  ads.Tick(settings.initDelay * 0.5f);
  EXPECT_FALSE(ads.IsInitialized());
  EXPECT_TRUE(ads.configuration().countryCode.empty());
  // Together with the earlier half this makes one and a half delays.
  Run(ads, settings.initDelay);
  EXPECT_TRUE(ads.IsInitialized());
  EXPECT_EQ(rec.calls, std::vector<std::string>{"init:de:Applies"});
  EXPECT_FALSE(log.Contains(std::string(86, 'k')));  // the key is only ever shown masked
}

TEST_F(AdNetworkTest, WithoutAKeyItNeverInitialises) {
  DesktopAdNetwork ads(settings);
  ads.InitializeSdk();
  Run(ads, 5.f);
  EXPECT_FALSE(ads.IsInitialized());
  // Exactly one error: the missing key is not reported again on the ticks that follow.
  EXPECT_EQ(log.Count(platform::LogType::Error), 1);
}

TEST_F(AdNetworkTest, FillDecidesWhetherALoadBecomesReady) {
  // The two extremes make the outcome certain, so the test does not depend on chance. Each round
  // builds a new network, because the fill is set before construction.
  for (float fill : {0.f, 1.f}) {
    settings.adFill = fill;
    DesktopAdNetwork ads(settings);
    Recorder rec(ads);
    Start(ads);
    ads.LoadInterstitial(unit);
    // At half the latency neither outcome may show yet, not even for a load that will be filled.
    ads.Tick(settings.adLatency * 0.5f);
    EXPECT_FALSE(ads.IsInterstitialReady(unit));
    Run(ads, settings.adLatency);
    EXPECT_EQ(ads.IsInterstitialReady(unit), fill == 1.f);
    // Searches the whole list, since the initialisation entry comes before any load result.
    const bool failed = std::find(rec.calls.begin(), rec.calls.end(), "loadFailed:204") != rec.calls.end();
    EXPECT_EQ(failed, fill == 0.f);
  }
}

TEST_F(AdNetworkTest, ALoadBeforeInitialisationOrOfflineFails) {
  settings.offline = true;
  DesktopAdNetwork ads(settings);
  Recorder rec(ads);
  ads.LoadInterstitial(unit);
  // Ticks before the network is started, so the first failure is recorded ahead of the
  // initialisation entry.
  ads.Tick(0.1f);
  Start(ads);
  ads.LoadInterstitial(unit);
  Run(ads, settings.adLatency + 0.2f);
  // Being offline does not stop initialisation; only the later load fails, with a different code
  // from the load that came too early. The country and consent state are the defaults, as the test
  // leaves them alone.
  EXPECT_EQ(rec.calls,
            (std::vector<std::string>{"loadFailed:-5601", "init:US:DoesNotApply", "loadFailed:-1009"}));
}

TEST_F(AdNetworkTest, AShownAdvertPaysAtOnceAndClosesOnlyAfterItsCountdown) {
  DesktopAdNetwork ads(settings);
  Recorder rec(ads);
  Start(ads);
  ads.LoadInterstitial(unit);
  Run(ads, settings.adLatency + 0.2f);
  ads.ShowInterstitial(unit);
  ASSERT_TRUE(ads.showing());
  EXPECT_FALSE(ads.IsInterstitialReady(unit));  // an advert is shown once
  // One step is enough for the payment to be reported, long before the advert closes.
  ads.Tick(0.1f);
  EXPECT_EQ(rec.calls.back(), "revenue");
  EXPECT_DOUBLE_EQ(rec.revenue, settings.adRevenue);
  ads.ClickClose();  // the close button is not there yet
  ads.Tick(0.1f);
  EXPECT_TRUE(ads.showing());
  // Adds a whole countdown to the 0.2 s already shown, so the close button must have appeared by
  // now.
  Run(ads, settings.adCountdown);
  EXPECT_TRUE(ads.showing()->closeVisible);
  ads.ClickClose();
  ads.Tick(0.1f);
  EXPECT_FALSE(ads.showing());
  EXPECT_EQ(rec.calls.back(), "hidden");
}

TEST_F(AdNetworkTest, ShowFailuresAreReportedAsDisplayFailures) {
  settings.adDisplayFails = true;
  DesktopAdNetwork ads(settings);
  Recorder rec(ads);
  Start(ads);
  // Fails with -24 although display failures are forced as well: having nothing loaded takes
  // precedence over the forced -4205.
  ads.ShowInterstitial(unit);  // nothing loaded
  ads.LoadInterstitial(unit);
  Run(ads, settings.adLatency + 0.2f);
  ads.ShowInterstitial(unit);  // forced failure
  ads.Tick(0.1f);
  // The full list also proves that an advert which failed to display reports neither revenue nor
  // hiding.
  EXPECT_EQ(rec.calls,
            (std::vector<std::string>{"init:US:DoesNotApply", "displayFailed:-24", "displayFailed:-4205"}));
  EXPECT_FALSE(ads.showing());
}

TEST_F(AdNetworkTest, AnAdvertThatNeverClosesKeepsTheScreenAndAutoCloseEndsOthers) {
  for (bool neverCloses : {true, false}) {
    settings.adNeverCloses = neverCloses;
    // Set in both rounds, so the first one shows that an advert that never closes ignores
    // automatic closing too.
    settings.autoClose = 0.5f;
    DesktopAdNetwork ads(settings);
    Recorder rec(ads);
    Start(ads);
    ads.LoadRewardedAd(unit);
    Run(ads, settings.adLatency + 0.2f);
    ads.ShowRewardedAd(unit);
    // Allows for the countdown and the 0.5 s of automatic closing, with another 0.5 s to spare.
    Run(ads, settings.adCountdown + 1.f);
    EXPECT_EQ(static_cast<bool>(ads.showing()), neverCloses);
    if (!neverCloses) {
      // The reward comes before the end of the advert.
      ASSERT_GE(rec.calls.size(), 2u);
      EXPECT_EQ(rec.calls[rec.calls.size() - 2], "reward");
      EXPECT_EQ(rec.calls.back(), "rewardedHidden");
    }
  }
}

TEST_F(AdNetworkTest, TheBannerPaysAtEachImpression) {
  settings.bannerRefresh = 1.f;
  DesktopAdNetwork ads(settings);
  Recorder rec(ads);
  Start(ads);
  ads.CreateBanner(unit, platform::BannerPosition::BottomCenter);
  ads.SetBannerBackgroundColor(unit, glm::vec4(1.f, 1.f, 1.f, 0.8f));
  ads.ShowBanner(unit);
  // Makes 21 steps, about 2.1 s. Asking for exactly 2 s would leave the third impression to the
  // rounding of the summed steps.
  Run(ads, 2.05f);
  ASSERT_TRUE(ads.banner());
  EXPECT_TRUE(ads.banner()->visible);
  EXPECT_FLOAT_EQ(ads.banner()->color.a, 0.8f);
  EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "bannerRevenue"), 3);  // at 0, 1 and 2 s
}

TEST_F(AdNetworkTest, ConsentIsKeptInThePreferenceStore) {
  {
    DesktopAdNetwork ads(settings);
    EXPECT_FALSE(ads.HasUserConsent());
    ads.SetHasUserConsent(true);
    platform::PreferenceStore::Save();
  }
  // Reloading between the two networks means the second can only learn of the consent from what
  // was saved.
  platform::PreferenceStore::Reload();
  DesktopAdNetwork again(settings);
  EXPECT_TRUE(again.HasUserConsent());
}

TEST_F(AdNetworkTest, TheMediationDebuggerAndTheLogShowUnitsAndTheKeyOnlyMasked) {
  // Hides the fixture's member of the same name, so the checks below read this capture.
  test::LogCapture log;
  DesktopAdNetwork ads(settings);
  Start(ads);
  ads.LoadInterstitial(unit);
  // Opened without a tick after the load, while the unit is still listed as loading.
  ads.ShowMediationDebugger();
  EXPECT_TRUE(ads.debuggerVisible());
  const std::string text = ads.debuggerText();
  EXPECT_NE(text.find("interstitial " + platform::BuildSettings::Mask(unit) + ": loading"), std::string::npos)
      << text;
  EXPECT_NE(text.find(platform::BuildSettings::Mask(std::string(86, 'k'))), std::string::npos);
  EXPECT_EQ(text.find(std::string(86, 'k')), std::string::npos);
  Run(ads, settings.adLatency + 0.2f);
  ads.ShowInterstitial(unit);
  ASSERT_TRUE(ads.showing());
  EXPECT_TRUE(log.Contains("ad network: showing interstitial " + platform::BuildSettings::Mask(unit)));
  for (const auto& line : log.Messages()) EXPECT_EQ(line.find(unit), std::string::npos) << line;
}

}  // namespace

#include "platform/core/Application.h"
#include "platform/sdk/Sdk.h"
#include "platform/sdk/SdkOverlay.h"
#include "platform/ui/Selectable.h"

namespace {

TEST_F(AdNetworkTest, TheOverlayShowsTheAdvertAndItsCloseButtonClosesIt) {
  // With no delay and no latency, a couple of frames are enough for each step below.
  settings.initDelay = 0.f;
  settings.adLatency = 0.f;
  // Installed before the view is created and removed only after the inner block, so the
  // application, view and recorder are gone before the SDK they use.
  platform::Sdk::Install(settings);
  {
    platform::Application app;
    app.SetFixedFrameDelta(0.1f);
    app.AddSystem<platform::SdkPump>();
    auto* view = platform::SdkOverlayView::Create();
    auto& ads = *platform::Sdk::desktopAds();
    Recorder rec(ads);
    ads.SetSdkKey("key");
    ads.InitializeSdk();
    app.Frame();
    app.Frame();
    ads.LoadInterstitial(unit);
    app.Frame();
    app.Frame();
    ads.CreateBanner(unit, platform::BannerPosition::BottomCenter);
    ads.ShowBanner(unit);
    ads.ShowInterstitial(unit);
    app.Frame();
    EXPECT_TRUE(view->advert()->activeSelf());
    EXPECT_TRUE(view->banner()->activeSelf());
    EXPECT_FALSE(view->closeButton()->activeSelf());
    // Forty frames of 0.1 s are 4 s, which has to cover the default countdown.
    for (int i = 0; i < 40; ++i) app.Frame();
    ASSERT_TRUE(view->closeButton()->activeSelf());
    // Presses the overlay's own button instead of calling the network, so the path from button to
    // network is tested as well.
    view->closeButton()->GetComponent<platform::Button>()->onClick().Invoke();
    app.Frame();
    app.Frame();
    EXPECT_FALSE(view->advert()->activeSelf());
    EXPECT_EQ(rec.calls.back(), "hidden");
  }
  platform::Sdk::Uninstall();
}

}  // namespace
