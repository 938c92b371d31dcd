/*
 * Holds the program's one set of SDK implementations in a single static record and hands out
 * references to them. Nearly every entry point goes through Ready, which installs the desktop set
 * with default settings if nothing is installed yet. The per-frame pump calls Tick, which advances
 * only those parts that are still the desktop versions.
 */
#include "platform/sdk/Sdk.h"

#include "platform/core/Time.h"
#include "platform/sdk/DesktopAdNetwork.h"
#include "platform/sdk/DesktopAnalytics.h"
#include "platform/sdk/DesktopStoreReview.h"

namespace platform {

namespace {

struct Installed {
  bool installed = false;
  SdkSettings settings;
  std::unique_ptr<AdMediationSdk> ads;
  std::unique_ptr<AnalyticsSdk> analytics;
  std::unique_ptr<AttributionSdk> attribution;
  std::unique_ptr<StoreReviewSdk> review;
  std::unique_ptr<HapticsDevice> haptics;
  std::unique_ptr<Reachability> reachability;
  std::unique_ptr<UrlOpener> urls;
};

// Built on first call, so it can be used regardless of the order in which other statics are
// initialised.
Installed& State() {
  static Installed state;
  return state;
}

// Install sets the flag in the same record, so the reference taken before it stays valid.
Installed& Ready() {
  Installed& st = State();
  if (!st.installed) Sdk::Install(SdkSettings{});
  return st;
}

}  // namespace

// Calling it again replaces every implementation, including those put in by the Set functions.
// References obtained earlier then dangle, so callers should fetch them anew.
void Sdk::Install(const SdkSettings& settings) {
  Installed& st = State();
  st.installed = true;
  st.settings = settings;
  st.ads = std::make_unique<DesktopAdNetwork>(settings);
  st.analytics = std::make_unique<DesktopAnalytics>(settings);
  st.attribution = std::make_unique<DesktopAttribution>();
  st.review = std::make_unique<DesktopStoreReview>(settings);
  st.haptics.reset();  // opened on first use: most runs never vibrate
  st.reachability = std::make_unique<InterfaceReachability>(settings.offline);
  st.urls = std::make_unique<SystemUrlOpener>(settings.urlOpener);
}

// Destroys all implementations and clears the flag; the next accessor call installs the defaults
// again.
void Sdk::Uninstall() {
  State() = Installed{};
}

const SdkSettings& Sdk::settings() {
  return Ready().settings;
}
AdMediationSdk& Sdk::ads() {
  return *Ready().ads;
}
AnalyticsSdk& Sdk::analytics() {
  return *Ready().analytics;
}
AttributionSdk& Sdk::attribution() {
  return *Ready().attribution;
}
StoreReviewSdk& Sdk::review() {
  return *Ready().review;
}
// Unlike the other parts, a null here is normal: the device is created on the first call after
// Install, or after SetHaptics was given null.
HapticsDevice& Sdk::haptics() {
  Installed& st = Ready();
  if (!st.haptics) st.haptics = std::make_unique<ControllerRumble>();
  return *st.haptics;
}
Reachability& Sdk::reachability() {
  return *Ready().reachability;
}
UrlOpener& Sdk::urls() {
  return *Ready().urls;
}

DesktopAdNetwork* Sdk::desktopAds() {
  return dynamic_cast<DesktopAdNetwork*>(Ready().ads.get());
}
DesktopStoreReview* Sdk::desktopReview() {
  return dynamic_cast<DesktopStoreReview*>(Ready().review.get());
}

// Going through Ready first matters: otherwise the first accessor call afterwards would install
// the defaults over the replacement. The pointer must not be null, because ads() dereferences it
// unchecked; the same holds for the other setters except SetHaptics.
void Sdk::SetAds(std::unique_ptr<AdMediationSdk> ads) {
  Ready().ads = std::move(ads);
}
void Sdk::SetAnalytics(std::unique_ptr<AnalyticsSdk> analytics) {
  Ready().analytics = std::move(analytics);
}
void Sdk::SetAttribution(std::unique_ptr<AttributionSdk> attribution) {
  Ready().attribution = std::move(attribution);
}
void Sdk::SetReview(std::unique_ptr<StoreReviewSdk> review) {
  Ready().review = std::move(review);
}
void Sdk::SetHaptics(std::unique_ptr<HapticsDevice> haptics) {
  Ready().haptics = std::move(haptics);
}
void Sdk::SetReachability(std::unique_ptr<Reachability> reachability) {
  Ready().reachability = std::move(reachability);
}
void Sdk::SetUrls(std::unique_ptr<UrlOpener> urls) {
  Ready().urls = std::move(urls);
}

// A replacement that is not the desktop class fails its cast and is skipped, so it has to advance
// itself.
void Sdk::Tick(float unscaledDelta) {
  Installed& st = Ready();
  if (auto* ads = dynamic_cast<DesktopAdNetwork*>(st.ads.get())) ads->Tick(unscaledDelta);
  if (auto* analytics = dynamic_cast<DesktopAnalytics*>(st.analytics.get())) analytics->Tick(unscaledDelta);
  if (auto* review = dynamic_cast<DesktopStoreReview*>(st.review.get())) review->Tick(unscaledDelta);
}

void SdkPump::OnEndOfFrame() {
  Sdk::Tick(Time::unscaledDeltaTime());
}

}  // namespace platform
