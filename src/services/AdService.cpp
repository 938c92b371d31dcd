/*
 * Runs the load, show and reload cycle of interstitial and rewarded adverts. CoStart waits for the
 * SDK, takes the keys and registers callbacks; from then on ManualUpdate counts the timers down,
 * requests loads and polls for readiness. Each kind's whole load state lives in one float timer:
 * idle, queued, loading or ready. A show routine sets the playing flag and waits until an SDK
 * callback, an end call or the emergency button clears it.
 */
#include "services/AdService.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/WallClock.h"
#include "platform/sdk/Sdk.h"
#include "services/DateTimeText.h"
#include "services/FirebaseWrapper.h"
#include "services/NumberText.h"

namespace Vorlan::HyperCasual {

using platform::Log;
using platform::Sdk;

namespace {
const char* TrueFalse(bool value) {
  return value ? "True" : "False";
}
}  // namespace

void AdService::Describe(platform::FieldSet<AdService>& fields) {
  fields.Field("emergencyNextButtonWaitTime", &AdService::emergencyNextButtonWaitTime)
      .Field("checkLoadStateInterval", &AdService::checkLoadStateInterval)
      .Field("emergencyNextButton", &AdService::emergencyNextButton);
}

std::string AdService::UnitId(Kind kind) const {
  // Empty stands for both a missing key source and a kind without a unit; callers treat it as a
  // kind that is not in use.
  if (!_adKeys) return {};
  const auto id =
      kind == Kind::Interstitial ? _adKeys->MaxInterstitialAdUnitId() : _adKeys->MaxRewardedAdUnitId();
  return id.value_or(std::string());
}

void AdService::SetEmergencyButtonVisible(bool visible) {
  if (emergencyNextButton) emergencyNextButton->gameObject()->SetActive(visible);
}

platform::Routine AdService::CoStart(SystemService* systemService,
                                     std::shared_ptr<FirebaseWrapper> firebase) {
  // Rewarded adverts stay idle until LoadRewarded is called, unlike interstitials, which are
  // queued further down.
  _rewardedLoadTimer = kIdle;
  _systemService = systemService;
  // The stored listener id keeps a second CoStart from adding the click handler twice.
  if (emergencyNextButton && !_emergencyListener) {
    platform::Ref<AdService> self(this);
    _emergencyListener = emergencyNextButton->onClick().AddListener([self] {
      if (self) self->OnClickEmergencyNextButton();
    });
  }
  SetEmergencyButtonVisible(false);
  _firebase = std::move(firebase);
  _loadStateCheckTimer = checkLoadStateInterval;

  while (!Sdk::ads().IsInitialized()) co_yield nullptr;

  Log::Info("Call FBAdSettingsBridgeSetAdvertiserTrackingEnabled()");
  try {
    Log::Info("Dummy of FBAdSettingsBridgeSetAdvertiserTrackingEnabled() called.");
    Sdk::attribution().SetAdvertiserTrackingEnabled(true);
  } catch (const std::exception& e) {
    Log::Error(e.what());
  }

  // Set only after the SDK is initialised: ManualUpdate does nothing without keys, so no load goes
  // out earlier from here. RegisterCallbacks reads the keys and must follow.
  _adKeys = AdKeys::Instantiate();
  RegisterCallbacks();
  if (!UnitId(Kind::Interstitial).empty()) _interstitialLoadTimer = kQueueSoon;

  const platform::AdSdkConfiguration config = Sdk::ads().configuration();
  std::string code = config.countryCode;
  // Upper-cases ASCII letters only, independent of the locale, so "cn" and "CN" compare alike.
  std::transform(code.begin(), code.end(), code.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  // "CHN" and "CHINA" do not contain "CN", so each spelling needs its own search.
  _isInChina = code.find("CN") != std::string::npos || code.find("CHN") != std::string::npos ||
               code.find("CHINA") != std::string::npos;
  Log::Info("CountryCode: " + code + " isInChina=" + TrueFalse(_isInChina));

  if (Sdk::ads().HasUserConsent()) {
    // Consent already given makes the dialog unnecessary, whatever state the configuration
    // reports.
    _needGdprDialog = false;
  } else {
    _needGdprDialog = config.consentDialogState == platform::ConsentDialogState::Applies;
    Log::Info(std::string("ConsentDialogState: ") + platform::ToString(config.consentDialogState));
  }
}

void AdService::RegisterCallbacks() {
  // Drops earlier registrations first, so calling this again does not deliver an event twice.
  UnregisterCallbacks();
  platform::AdMediationSdk& sdk = Sdk::ads();
  _sdk = &sdk;
  auto keep = [this](auto& event, auto listener) {
    const int id = event.Add(std::move(listener));
    // The remover holds a reference to the SDK's event, so it may run only while that SDK object
    // exists. The listeners hold a plain this, which is why OnDestroy must remove them.
    _removers.push_back([&event, id] { event.Remove(id); });
  };
  const auto banner = _adKeys->MaxBannerAdUnitId().value_or(std::string());
  // Banners have only their revenue reported here; they take no part in the load cycle.
  if (!banner.empty()) {
    keep(sdk.onBannerRevenuePaid,
         [this](const std::string&, const platform::AdInfo& info) { OnRevenuePaid("banner", info.revenue); });
  }
  if (!UnitId(Kind::Interstitial).empty()) {
    keep(sdk.onInterstitialDisplayFailed, [this](const std::string&, const platform::AdError&,
                                                 const platform::AdInfo&) { OnInterstitialDisplayFailed(); });
    keep(sdk.onInterstitialHidden,
         [this](const std::string&, const platform::AdInfo&) { OnInterstitialHidden(); });
    keep(sdk.onInterstitialRevenuePaid, [this](const std::string&, const platform::AdInfo& info) {
      OnRevenuePaid("interstitial", info.revenue);
    });
    keep(sdk.onInterstitialLoadFailed,
         [this](const std::string&, const platform::AdError&) { OnInterstitialLoadFailed(); });
  }
  if (!UnitId(Kind::Rewarded).empty()) {
    keep(sdk.onRewardedDisplayFailed, [this](const std::string&, const platform::AdError&,
                                             const platform::AdInfo&) { OnRewardedDisplayFailed(); });
    keep(sdk.onRewardedHidden, [this](const std::string&, const platform::AdInfo&) { OnRewardedHidden(); });
    keep(sdk.onRewardedRevenuePaid, [this](const std::string&, const platform::AdInfo& info) {
      OnRevenuePaid("rewarded", info.revenue);
    });
    keep(sdk.onRewardedReceived, [this](const std::string&, const platform::AdReward&,
                                        const platform::AdInfo&) { OnRewardedReceived(); });
    keep(sdk.onRewardedLoadFailed,
         [this](const std::string&, const platform::AdError&) { OnRewardedLoadFailed(); });
  }
}

void AdService::UnregisterCallbacks() {
  // Only while the SDK we registered with is still the installed one (tests replace it).
  if (_sdk && _sdk == &Sdk::ads()) {
    for (auto& remove : _removers) remove();
  }
  // If the SDK was replaced, the removers are discarded without being run, since their event
  // references belong to the former one.
  _removers.clear();
  _sdk = nullptr;
}

void AdService::OnDestroy() {
  UnregisterCallbacks();
}

void AdService::ManualUpdate() {
  if (!_adKeys) return;
  const float dt = platform::Time::unscaledDeltaTime();
  // True while a rewarded advert is queued or loading. Idle and ready both give false, which lets
  // the interstitial timer advance.
  if (IsRewardedQueued()) {
    // A timer at or below zero means the request is already out, so it is neither counted down nor
    // sent again.
    if (_rewardedLoadTimer > 0.f) {
      _rewardedLoadTimer -= dt;
      if (_rewardedLoadTimer <= 0.f) RequestLoad(Kind::Rewarded);
    }
  } else if (IsQueuedTimer(_interstitialLoadTimer)) {
    // Held while a rewarded advert is queued or loading: one load at a time, rewarded first.
    _interstitialLoadTimer -= dt;
    if (_interstitialLoadTimer <= 0.f) RequestLoad(Kind::Interstitial);
  }
  _loadStateCheckTimer -= dt;
  if (_loadStateCheckTimer > 0.f) return;
  // Readiness is found by polling at this interval rather than through a load-success callback;
  // failures do arrive by callback.
  if (IsRewardedLoading()) CheckReady(Kind::Rewarded);
  if (IsInterstitialLoading()) CheckReady(Kind::Interstitial);
  _loadStateCheckTimer = checkLoadStateInterval;
}

void AdService::RequestLoad(Kind kind) {
  // Offline, no request is sent. The fail count is cleared before LoadFailed raises it to 1, so
  // each offline attempt waits 2 seconds and the delay does not grow.
  if (Sdk::reachability().internetReachability() != platform::NetworkReachability::NotReachable) {
    if (kind == Kind::Interstitial) {
      Sdk::ads().LoadInterstitial(UnitId(kind));
      // Zero marks the kind as loading, which stops the countdown and makes ManualUpdate poll it.
      _interstitialLoadTimer = 0.f;
      Log::Info("LoadInterstitial");
    } else {
      Sdk::ads().LoadRewardedAd(UnitId(kind));
      _rewardedLoadTimer = 0.f;
      Log::Info("LoadRewarded");
    }
    return;
  }
  (kind == Kind::Interstitial ? _interstitialLoadFailCount : _rewardedLoadFailCount) = 0;
  LoadFailed(kind);
}

void AdService::CheckReady(Kind kind) {
  const std::string unit = UnitId(kind);
  if (unit.empty()) return;
  const bool ready =
      kind == Kind::Interstitial ? Sdk::ads().IsInterstitialReady(unit) : Sdk::ads().IsRewardedAdReady(unit);
  if (!ready) return;
  if (kind == Kind::Interstitial) {
    // The huge value keeps the kind out of both the countdown and the loading poll until the
    // advert has been used.
    _interstitialLoadTimer = kReady;
    _interstitialLoadFailCount = 0;
  } else {
    _rewardedLoadTimer = kReady;
    _rewardedLoadFailCount = 0;
  }
}

void AdService::LoadFailed(Kind kind) {
  std::int32_t& count = kind == Kind::Interstitial ? _interstitialLoadFailCount : _rewardedLoadFailCount;
  float& timer = kind == Kind::Interstitial ? _interstitialLoadTimer : _rewardedLoadTimer;
  ++count;
  // The delay doubles with each failure and levels off: 1 failure gives 2 s, 3 give 8 s, 6 or more
  // give 64 s. Being positive, it also puts the kind back in the queue.
  timer = std::ldexp(1.f, std::min(count, 6));
  Log::Info(
      std::string(kind == Kind::Interstitial ? "Interstitial Load Failed: " : "Rewarded Load Failed: ") +
      std::to_string(count) + " t=" + NumberText::Shortest(timer));
}

void AdService::OnInterstitialLoadFailed() {
  LoadFailed(Kind::Interstitial);
}
void AdService::OnRewardedLoadFailed() {
  LoadFailed(Kind::Rewarded);
}

void AdService::LoadRewarded() {
  Log::Info(std::string("LoadRewarded: ") + TrueFalse(IsRewardedLoading()) + " " +
            TrueFalse(RewardedReady()) + " T=" + NumberText::Shortest(_rewardedLoadTimer));
  // A queued advert passes this test, so a call during a long back-off cuts the wait to
  // kQueueSoon.
  if (RewardedReady() || IsRewardedLoading()) return;
  _rewardedLoadTimer = kQueueSoon;
}

platform::Routine AdService::CoShowInterstitial() {
  return CoShow(Kind::Interstitial);
}
platform::Routine AdService::CoShowRewarded() {
  return CoShow(Kind::Rewarded);
}

platform::Routine AdService::CoShow(Kind kind) {
  // Only one advert at a time. A second call ends at once and leaves the flags of the running show
  // untouched.
  if (_playing) co_return;
  _playing = false;
  // Cleared before the readiness test, so LastAdShown is false when nothing could be shown.
  _lastAdShown = false;
  if (kind == Kind::Rewarded) _lastRewardedReceived = false;
  const std::string unit = UnitId(kind);
  const bool ready = kind == Kind::Interstitial ? InterstitialReady() : RewardedReady();
  if (_adKeys && !unit.empty() && ready) {
    // Set before the show call, so a callback that arrives during that call can clear it and the
    // wait ends on its first check.
    _playing = true;
    if (kind == Kind::Interstitial) {
      Sdk::ads().ShowInterstitial(unit);
    } else {
      Sdk::ads().ShowRewardedAd(unit);
    }
    co_yield CoWaitAd();
  }
  SetEmergencyButtonVisible(false);
}

platform::Routine AdService::CoWaitAd() {
  float elapsed = 0.f;
  for (;;) {
    if (!_playing) co_return;
    // Unscaled time, so a paused or slowed game does not delay the button. With the default of 5
    // it appears once five seconds have added up, and the wait itself goes on.
    elapsed += platform::Time::unscaledDeltaTime();
    if (elapsed >= emergencyNextButtonWaitTime) SetEmergencyButtonVisible(true);
    co_yield nullptr;
  }
}

void AdService::OnClickEmergencyNextButton() {
  // Clearing the flag ends CoWaitAd on its next step. The advert counts as shown although no close
  // was reported.
  _playing = false;
  _lastAdShown = true;
  SetEmergencyButtonVisible(false);
}

void AdService::OnInterstitialHidden() {
  // Queues the next interstitial straight away, so one can be ready for the following show.
  _interstitialLoadTimer = kQueueSoon;
  _playing = false;
  _lastAdShown = true;
}

void AdService::OnInterstitialDisplayFailed() {
  if (_firebase) _firebase->AddErrorEvent("AddService.InterstitialDisplayFailed");
  _interstitialLoadTimer = kQueueSoon;
  _playing = false;
}

void AdService::OnRewardedHidden() {
  // Must come before LoadRewarded, which returns early while the timer still says ready.
  _rewardedLoadTimer = kIdle;
  _playing = false;
  // Without a reward a new advert is fetched at once; after a reward the kind stays idle until
  // LoadRewarded is called.
  if (!_lastRewardedReceived) LoadRewarded();
  _lastAdShown = true;
}

void AdService::OnRewardedDisplayFailed() {
  if (_firebase) _firebase->AddErrorEvent("AddService.RewardedDisplayFailed");
  _rewardedLoadTimer = kIdle;
  // _lastAdShown keeps the false that CoShow gave it, which tells a failed display from a closed
  // advert.
  _playing = false;
  if (!_lastRewardedReceived) LoadRewarded();
}

void AdService::OnRewardedReceived() {
  _lastRewardedReceived = true;
}

void AdService::OnRevenuePaid(const std::string& placement, double revenue) {
  // Written as a negated comparison so that NaN is dropped along with zero and negative revenue.
  if (!(revenue > 0.0) || !_firebase) return;
  _firebase->AddEvent("vo_revenue", {Param("placement", placement), Param("revenue", revenue)});
}

void AdService::OnInterstitialEnd() {
  // Same effect as a closed interstitial, except that _lastAdShown is left as it was.
  _interstitialLoadTimer = kQueueSoon;
  _playing = false;
}

void AdService::OnRewardedEnd() {
  // As in OnRewardedHidden, idle comes first so that the reload below is not refused.
  _rewardedLoadTimer = kIdle;
  _playing = false;
  if (!_lastRewardedReceived) LoadRewarded();
}

void AdService::ShowMediationDebugger() {
  Sdk::ads().ShowMediationDebugger();
}

std::int32_t AdService::CalcConversionValue(std::int32_t interstitialCount, std::int32_t rewardedCount) {
  // A rewarded advert weighs 1.4 interstitials: 3 and 2 give 3 + 2.8 = 5.8, rounded to 6. The
  // result is capped, so 60 and 10 give 74 and return 63.
  const float value = static_cast<float>(interstitialCount) + static_cast<float>(rewardedCount) * 1.4f;
  const auto rounded = static_cast<std::int32_t>(std::nearbyint(value));  // halves to even
  return std::min(rounded, 63);
}

void AdService::TryUpdateConversionValue(std::int32_t interstitialCount, std::int32_t rewardedCount,
                                         const std::string& firstOpenTimeStr) {
  if (!_adKeys) return;
  const auto apiKey = _adKeys->TenjinApiKey();
  // AdKeysXXX leaves this key none, so with that source the method ends here.
  if (!apiKey || apiKey->empty()) return;
  const auto firstOpen = DateTimeText::ParseGeneral(firstOpenTimeStr);
  if (!firstOpen) return;
  const double days = platform::WallClock::SecondsBetween(*firstOpen, platform::WallClock::Now()) / 86400.0;
  // Reports only within the first 24 hours: 43200 s is 0.5 days and passes, 86400 s is 1.0 and
  // stops.
  if (!(days < 1.0)) return;
  const std::int32_t value = CalcConversionValue(interstitialCount, rewardedCount);
  Sdk::attribution().UpdateConversionValue(*apiKey, value);
  Log::Info("Update ConversionValue: " + std::to_string(value));
}

}  // namespace Vorlan::HyperCasual
