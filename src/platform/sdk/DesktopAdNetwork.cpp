/*
 * Simulates an ad network with clocks and a queue of callbacks. Calls from the game change state,
 * start a clock or queue a callback; Tick advances the clocks, queues what has come due and then
 * runs the queue, which is where listeners hear results. The key has to be set before
 * initialisation, and a unit goes from Idle through Loading to Ready before it can be shown.
 * Interstitial and rewarded units share the same code, with Kind choosing the map and the event,
 * while the single _showing slot serves both, so two full-screen adverts can't overlap.
 */
#include "platform/sdk/DesktopAdNetwork.h"

#include <sstream>

#include "platform/core/Log.h"
#include "platform/io/PreferenceStore.h"
#include "platform/sdk/BuildSettings.h"

namespace platform {

namespace {
constexpr const char* kConsentKey = "platform.adNetwork.hasUserConsent";
constexpr const char* kNetworkName = "DesktopNetwork";

// Error codes in the ranges phone networks use, so logs read the same.
const AdError kNoFill{204, "No Fill"};
const AdError kNoConnection{-1009, "No network connection"};
const AdError kNotInitialized{-5601, "SDK not initialized"};
const AdError kNotReady{-24, "Ad not ready"};
const AdError kAlreadyShowing{-23, "Another ad is already showing"};
const AdError kDisplayFailed{-4205, "Ad failed to display"};
}  // namespace

const char* ToString(ConsentDialogState state) {
  switch (state) {
    case ConsentDialogState::Applies:
      return "Applies";
    case ConsentDialogState::DoesNotApply:
      return "DoesNotApply";
    case ConsentDialogState::Unknown:
      break;
  }
  return "Unknown";
}

DesktopAdNetwork::DesktopAdNetwork(const SdkSettings& settings)
    : _settings(settings), _fill(settings.adSeed) {}

void DesktopAdNetwork::SetSdkKey(std::string key) {
  _sdkKey = std::move(key);
}

// A second call, during or after initialisation, is refused with a warning. A call without a key
// changes nothing, so it can be repeated once the key is set.
void DesktopAdNetwork::InitializeSdk() {
  if (_initializing || _initialized) {
    Log::Warning("ad network: already initialising");
    return;
  }
  if (_sdkKey.empty()) {
    Log::Error("ad network: no SDK key set; not initialising");
    return;
  }
  Log::Info("ad network: initialising with key " + BuildSettings::Mask(_sdkKey));
  ++_initializeCount;
  _initializing = true;
  _initTimer = _settings.initDelay;
}

// Until initialisation has finished this returns the defaults: no country and consent state
// Unknown.
AdSdkConfiguration DesktopAdNetwork::configuration() const {
  AdSdkConfiguration config;
  if (!_initialized) return config;
  config.countryCode = _settings.country;
  config.consentDialogState =
      _settings.consentApplies ? ConsentDialogState::Applies : ConsentDialogState::DoesNotApply;
  return config;
}

// A stored value other than "1" reads as no consent. The answer lives in the preference store, not
// in a member, so it can be read and set before initialisation.
bool DesktopAdNetwork::HasUserConsent() const {
  return PreferenceStore::GetString(kConsentKey) == "1";
}

void DesktopAdNetwork::SetHasUserConsent(bool consent) {
  PreferenceStore::SetString(kConsentKey, consent ? "1" : "0");
}

// Starts the latency clock of an idle unit; Tick and FinishLoad complete the load. The lookup
// creates a missing unit as Idle.
void DesktopAdNetwork::Load(Kind kind, const std::string& adUnitId) {
  if (adUnitId.empty()) return;
  Unit& unit = Units(kind)[adUnitId];
  if (unit.state != Unit::State::Idle) return;  // a load in flight or an advert in hand is kept
  if (!_initialized) {
    // The lambda copies the id because it runs after this call has returned, when the caller's
    // string may be gone. The unit stays Idle, so it can be loaded again after initialisation.
    Post([this, kind, adUnitId] { FailLoad(kind, adUnitId, kNotInitialized); });
    return;
  }
  unit.state = Unit::State::Loading;
  unit.timer = _settings.adLatency;
}

bool DesktopAdNetwork::IsReady(Kind kind, const std::string& adUnitId) const {
  auto it = Units(kind).find(adUnitId);
  return it != Units(kind).end() && it->second.state == Unit::State::Ready;
}

// Runs from the queue once the latency is over and decides the outcome. On failure the unit
// becomes Idle before the event goes out, so a listener can load again at once; while Loading,
// that call would be ignored.
void DesktopAdNetwork::FinishLoad(Kind kind, const std::string& adUnitId) {
  Unit& unit = Units(kind)[adUnitId];
  if (_settings.offline) {
    unit.state = Unit::State::Idle;
    FailLoad(kind, adUnitId, kNoConnection);
    return;
  }
  std::uniform_real_distribution<float> draw(0.f, 1.f);
  // With a fill of 0.3, a draw of 0.25 fills and one of 0.6 does not. A fill of 1 or more skips
  // the draw and leaves the seeded generator where it was.
  const bool filled = _settings.adFill >= 1.f || draw(_fill) < _settings.adFill;
  if (filled) {
    unit.state = Unit::State::Ready;
  } else {
    unit.state = Unit::State::Idle;
    FailLoad(kind, adUnitId, kNoFill);
  }
}

// Invokes the event directly, unlike FailDisplay, because both callers already run it from the
// queue.
void DesktopAdNetwork::FailLoad(Kind kind, const std::string& adUnitId, AdError error) {
  if (kind == Kind::Interstitial) {
    onInterstitialLoadFailed.Invoke(adUnitId, error);
  } else {
    onRewardedLoadFailed.Invoke(adUnitId, error);
  }
}

void DesktopAdNetwork::FailDisplay(Kind kind, const std::string& adUnitId, AdError error) {
  const AdInfo info = Info(kind, adUnitId, 0.0);
  Post([this, kind, adUnitId, error, info] {
    if (kind == Kind::Interstitial) {
      onInterstitialDisplayFailed.Invoke(adUnitId, error, info);
    } else {
      onRewardedDisplayFailed.Invoke(adUnitId, error, info);
    }
  });
}

// The slot is tested before readiness, so an advert that is ready stays ready when refused because
// another is on screen.
void DesktopAdNetwork::Show(Kind kind, const std::string& adUnitId) {
  if (_showing) {
    FailDisplay(kind, adUnitId, kAlreadyShowing);
    return;
  }
  if (!IsReady(kind, adUnitId)) {
    FailDisplay(kind, adUnitId, kNotReady);
    return;
  }
  // Comes before the display-failure check, so a failed display uses up the advert too and a new
  // load is needed.
  Units(kind)[adUnitId].state = Unit::State::Idle;  // an advert is shown once
  if (_settings.adDisplayFails) {
    FailDisplay(kind, adUnitId, kDisplayFailed);
    return;
  }
  Showing showing;
  showing.kind = kind;
  showing.adUnitId = adUnitId;
  showing.countdown = _settings.adCountdown;
  _showing = showing;
  Log::Info(std::string("ad network: showing ") + (kind == Kind::Interstitial ? "interstitial" : "rewarded") +
            " " + BuildSettings::Mask(adUnitId));
  // The impression is paid when the advert appears, as phone networks do.
  const AdInfo info = Info(kind, adUnitId, _settings.adRevenue);
  Post([this, kind, adUnitId, info] {
    if (kind == Kind::Interstitial) {
      onInterstitialRevenuePaid.Invoke(adUnitId, info);
    } else {
      onRewardedRevenuePaid.Invoke(adUnitId, info);
    }
  });
}

void DesktopAdNetwork::ClickClose() {
  if (_showing && _showing->closeVisible) Close();
}

// Needs _showing to be set, which both callers check. The copy is taken before the reset because
// the queued callback still needs the kind and id; emptying the slot now lets a listener of the
// hidden event show another advert.
void DesktopAdNetwork::Close() {
  const Showing showing = *_showing;
  _showing.reset();
  const AdInfo info = Info(showing.kind, showing.adUnitId, 0.0);
  Post([this, showing, info] {
    if (showing.kind == Kind::Interstitial) {
      onInterstitialHidden.Invoke(showing.adUnitId, info);
    } else {
      // Watched to the end of its countdown: the reward is granted before the advert reports its end.
      onRewardedReceived.Invoke(showing.adUnitId, AdReward{"coins", 1}, info);
      onRewardedHidden.Invoke(showing.adUnitId, info);
    }
  });
}

AdInfo DesktopAdNetwork::Info(Kind kind, const std::string& adUnitId, double revenue) const {
  AdInfo info;
  info.adUnitId = adUnitId;
  info.format = kind == Kind::Interstitial ? "INTER" : "REWARDED";
  info.network = kNetworkName;
  info.revenue = revenue;
  return info;
}

// Replaces an earlier banner, whatever its id; the new one starts hidden and fully transparent.
void DesktopAdNetwork::CreateBanner(const std::string& adUnitId, BannerPosition position) {
  if (!_initialized) {
    Log::Warning("ad network: banner created before initialisation; ignored");
    return;
  }
  ++_createBannerCount;
  Banner banner;
  banner.adUnitId = adUnitId;
  banner.position = position;
  _banner = banner;
}

void DesktopAdNetwork::SetBannerBackgroundColor(const std::string& adUnitId, const glm::vec4& color) {
  if (_banner && _banner->adUnitId == adUnitId) _banner->color = color;
}

// Ignored for a banner already visible, so repeated calls earn no extra impressions. Hiding and
// showing it again does bring a new one at the next tick.
void DesktopAdNetwork::ShowBanner(const std::string& adUnitId) {
  if (!_banner || _banner->adUnitId != adUnitId || _banner->visible) return;
  _banner->visible = true;
  _banner->sinceImpression = _settings.bannerRefresh;  // the first impression comes with the first tick
}

void DesktopAdNetwork::HideBanner(const std::string& adUnitId) {
  if (_banner && _banner->adUnitId == adUnitId) _banner->visible = false;
}

void DesktopAdNetwork::ShowMediationDebugger() {
  _debuggerVisible = true;
  Log::Info(debuggerText());
}

std::string DesktopAdNetwork::debuggerText() const {
  auto state = [](const Unit& u) {
    switch (u.state) {
      case Unit::State::Loading:
        return "loading";
      case Unit::State::Ready:
        return "ready";
      case Unit::State::Idle:
        break;
    }
    return "idle";
  };
  std::ostringstream text;
  text << "Mediation debugger\n";
  text << "SDK key: " << (_sdkKey.empty() ? std::string("(none)") : BuildSettings::Mask(_sdkKey)) << "\n";
  text << "initialized: " << (_initialized ? "yes" : "no") << "\n";
  const AdSdkConfiguration config = configuration();
  text << "country: " << config.countryCode << "  consent dialog: " << ToString(config.consentDialogState)
       << "  consent: " << (HasUserConsent() ? "yes" : "no") << "\n";
  text << "network: " << kNetworkName << (_settings.offline ? " (offline)" : "") << "  fill "
       << _settings.adFill << "\n";
  // Unit ids are build secrets like the key: shown masked.
  for (const auto& [id, unit] : _interstitials) {
    text << "interstitial " << BuildSettings::Mask(id) << ": " << state(unit) << "\n";
  }
  for (const auto& [id, unit] : _rewarded)
    text << "rewarded " << BuildSettings::Mask(id) << ": " << state(unit) << "\n";
  if (_banner) {
    text << "banner " << BuildSettings::Mask(_banner->adUnitId) << ": "
         << (_banner->visible ? "shown" : "hidden") << "\n";
  }
  return text.str();
}

// Clocks run first and the queue last, so what comes due in a frame is delivered in that same
// frame.
void DesktopAdNetwork::Tick(float unscaledDelta) {
  if (_initializing) {
    _initTimer -= unscaledDelta;
    if (_initTimer <= 0.f) {
      _initializing = false;
      // Has to be set before configuration() is read below, which would otherwise return its
      // defaults.
      _initialized = true;
      Log::Info("ad network: initialised");
      const AdSdkConfiguration config = configuration();
      Post([this, config] { onSdkInitialized.Invoke(config); });
    }
  }
  for (Kind kind : {Kind::Interstitial, Kind::Rewarded}) {
    for (auto& [id, unit] : Units(kind)) {
      if (unit.state != Unit::State::Loading) continue;
      unit.timer -= unscaledDelta;
      if (unit.timer <= 0.f) {
        const std::string adUnitId = id;
        Post([this, kind, adUnitId] { FinishLoad(kind, adUnitId); });
        // The state stays Loading until FinishLoad runs, so the huge value keeps the unit from
        // coming due twice.
        unit.timer = 1e30f;  // finished by the posted step
      }
    }
  }
  if (_showing) {
    _showing->elapsed += unscaledDelta;
    // With a countdown of 5 and an autoClose of 2, the button appears at 5 seconds and the advert
    // closes itself at 7. A negative autoClose leaves closing to ClickClose; adNeverCloses keeps
    // the button hidden, which blocks both ways.
    if (!_settings.adNeverCloses && _showing->elapsed >= _showing->countdown) _showing->closeVisible = true;
    if (_showing->closeVisible && _settings.autoClose >= 0.f &&
        _showing->elapsed >= _showing->countdown + _settings.autoClose) {
      Close();
    }
  }
  if (_banner && _banner->visible) {
    _banner->sinceImpression += unscaledDelta;
    if (_banner->sinceImpression >= _settings.bannerRefresh) {
      // Set to zero, not reduced by the interval, so one long frame yields one impression, not
      // several.
      _banner->sinceImpression = 0.f;
      AdInfo info;
      info.adUnitId = _banner->adUnitId;
      info.format = "BANNER";
      info.network = kNetworkName;
      info.revenue = _settings.bannerRevenue;
      Post([this, info] { onBannerRevenuePaid.Invoke(info.adUnitId, info); });
    }
  }
  // Moved out first because callbacks may load or show adverts, which can post more; growing the
  // vector being walked would invalidate the loop. What they post waits for the next Tick.
  auto due = std::move(_due);
  _due.clear();
  for (auto& callback : due) callback();
}

}  // namespace platform
