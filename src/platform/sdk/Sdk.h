#pragma once

#include <memory>

#include "platform/core/Application.h"
#include "platform/sdk/AdMediationSdk.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/AttributionSdk.h"
#include "platform/sdk/SdkSettings.h"
#include "platform/sdk/StoreReviewSdk.h"
#include "platform/sdk/SystemServices.h"

namespace platform {

class DesktopAdNetwork;
class DesktopAnalytics;
class DesktopStoreReview;

// The phone SDKs the game reaches, one implementation of each for the running program. Install puts in the
// desktop implementations; tests may replace any one of them. Used before Install, each accessor installs
// the desktop implementations with default settings.
class Sdk {
 public:
  static void Install(const SdkSettings& settings);
  static void Uninstall();

  static const SdkSettings& settings();
  static AdMediationSdk& ads();
  static AnalyticsSdk& analytics();
  static AttributionSdk& attribution();
  static StoreReviewSdk& review();
  static HapticsDevice& haptics();
  static Reachability& reachability();
  static UrlOpener& urls();

  // The desktop implementations, when they are the installed ones (views draw their state); else null.
  static DesktopAdNetwork* desktopAds();
  static DesktopStoreReview* desktopReview();

  static void SetAds(std::unique_ptr<AdMediationSdk> ads);
  static void SetAnalytics(std::unique_ptr<AnalyticsSdk> analytics);
  static void SetAttribution(std::unique_ptr<AttributionSdk> attribution);
  static void SetReview(std::unique_ptr<StoreReviewSdk> review);
  static void SetHaptics(std::unique_ptr<HapticsDevice> haptics);
  static void SetReachability(std::unique_ptr<Reachability> reachability);
  static void SetUrls(std::unique_ptr<UrlOpener> urls);

  // Advances the desktop SDKs' clocks and delivers their callbacks (main thread).
  static void Tick(float unscaledDelta);
};

// Ticks the SDKs once per frame, at the end of the frame, on the real frame time.
class SdkPump final : public EngineSystem {
 public:
  SystemOrder order() const override { return SystemOrder::Sdk; }
  void OnEndOfFrame() override;
};

}  // namespace platform
