#pragma once

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "platform/sdk/SdkEvent.h"

namespace platform {

// Whether the law of the user's country asks for an advertising-consent dialog.
enum class ConsentDialogState { Unknown, Applies, DoesNotApply };
const char* ToString(ConsentDialogState state);

// What the network tells once it has initialised.
struct AdSdkConfiguration {
  std::string countryCode;  // ISO 3166 alpha-2 as the network reports it (any case); empty when unknown
  ConsentDialogState consentDialogState = ConsentDialogState::Unknown;
};

struct AdInfo {
  std::string adUnitId;
  std::string format;    // "INTER", "REWARDED", "BANNER"
  std::string network;   // the network that filled
  double revenue = 0.0;  // in US dollars; 0 when unknown
};

struct AdError {
  std::int32_t code = 0;
  std::string message;
};

struct AdReward {
  std::string label;
  std::int32_t amount = 0;
};

enum class BannerPosition { TopCenter, BottomCenter };

// The ad-mediation SDK as the game uses it: one key, an initialisation, consent, interstitial and rewarded
// adverts loaded and shown by unit id, a banner and a mediation debugger. All callbacks arrive on the main
// thread.
class AdMediationSdk {
 public:
  virtual ~AdMediationSdk() = default;

  virtual void SetSdkKey(std::string key) = 0;
  virtual void InitializeSdk() = 0;
  virtual bool IsInitialized() const = 0;
  virtual AdSdkConfiguration configuration() const = 0;

  virtual bool HasUserConsent() const = 0;
  virtual void SetHasUserConsent(bool consent) = 0;

  virtual void LoadInterstitial(const std::string& adUnitId) = 0;
  virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
  virtual void ShowInterstitial(const std::string& adUnitId) = 0;
  virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
  virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
  virtual void ShowRewardedAd(const std::string& adUnitId) = 0;

  virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
  virtual void SetBannerBackgroundColor(const std::string& adUnitId, const glm::vec4& color) = 0;
  virtual void ShowBanner(const std::string& adUnitId) = 0;
  virtual void HideBanner(const std::string& adUnitId) = 0;

  virtual void ShowMediationDebugger() = 0;

  SdkEvent<const AdSdkConfiguration&> onSdkInitialized;

  SdkEvent<const std::string&, const AdError&> onInterstitialLoadFailed;
  SdkEvent<const std::string&, const AdError&, const AdInfo&> onInterstitialDisplayFailed;
  SdkEvent<const std::string&, const AdInfo&> onInterstitialHidden;
  SdkEvent<const std::string&, const AdInfo&> onInterstitialRevenuePaid;

  SdkEvent<const std::string&, const AdError&> onRewardedLoadFailed;
  SdkEvent<const std::string&, const AdError&, const AdInfo&> onRewardedDisplayFailed;
  SdkEvent<const std::string&, const AdInfo&> onRewardedHidden;
  SdkEvent<const std::string&, const AdInfo&> onRewardedRevenuePaid;
  SdkEvent<const std::string&, const AdReward&, const AdInfo&> onRewardedReceived;

  SdkEvent<const std::string&, const AdInfo&> onBannerRevenuePaid;
};

}  // namespace platform
