#pragma once

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/sdk/AdMediationSdk.h"
#include "platform/sdk/SdkSettings.h"

namespace platform {

// The desktop's ad network. It does locally what a mediation SDK does on a phone: initialises after a delay
// and reports the configured country and consent state, loads adverts after a latency with a fill rate,
// shows a full-screen advert with a countdown and a close button, keeps a banner with periodic impressions,
// and reports revenue. Callbacks are delivered from Tick, never from inside the call that caused them.
// The overlay itself is drawn by a view that reads showing(), banner() and debuggerText().
class DesktopAdNetwork final : public AdMediationSdk {
 public:
  explicit DesktopAdNetwork(const SdkSettings& settings);

  void SetSdkKey(std::string key) override;
  void InitializeSdk() override;
  bool IsInitialized() const override { return _initialized; }
  AdSdkConfiguration configuration() const override;

  bool HasUserConsent() const override;
  void SetHasUserConsent(bool consent) override;

  void LoadInterstitial(const std::string& adUnitId) override { Load(Kind::Interstitial, adUnitId); }
  bool IsInterstitialReady(const std::string& adUnitId) const override {
    return IsReady(Kind::Interstitial, adUnitId);
  }
  void ShowInterstitial(const std::string& adUnitId) override { Show(Kind::Interstitial, adUnitId); }
  void LoadRewardedAd(const std::string& adUnitId) override { Load(Kind::Rewarded, adUnitId); }
  bool IsRewardedAdReady(const std::string& adUnitId) const override {
    return IsReady(Kind::Rewarded, adUnitId);
  }
  void ShowRewardedAd(const std::string& adUnitId) override { Show(Kind::Rewarded, adUnitId); }

  void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
  void SetBannerBackgroundColor(const std::string& adUnitId, const glm::vec4& color) override;
  void ShowBanner(const std::string& adUnitId) override;
  void HideBanner(const std::string& adUnitId) override;

  void ShowMediationDebugger() override;

  // Advances the network's clocks by the real frame time and delivers due callbacks.
  void Tick(float unscaledDelta);

  enum class Kind { Interstitial, Rewarded };
  struct Showing {
    Kind kind = Kind::Interstitial;
    std::string adUnitId;
    float elapsed = 0.f;
    float countdown = 0.f;  // seconds until the close button, as configured
    bool closeVisible = false;
  };
  const std::optional<Showing>& showing() const { return _showing; }
  // The advert's close button; does nothing before it is visible.
  void ClickClose();

  struct Banner {
    std::string adUnitId;
    BannerPosition position = BannerPosition::BottomCenter;
    glm::vec4 color{0.f, 0.f, 0.f, 0.f};
    bool visible = false;
    float sinceImpression = 0.f;
  };
  const std::optional<Banner>& banner() const { return _banner; }

  bool debuggerVisible() const { return _debuggerVisible; }
  std::string debuggerText() const;
  void CloseDebugger() { _debuggerVisible = false; }

  std::int32_t createBannerCount() const { return _createBannerCount; }
  std::int32_t initializeCount() const { return _initializeCount; }

 private:
  struct Unit {
    enum class State { Idle, Loading, Ready } state = State::Idle;
    float timer = 0.f;
  };
  std::map<std::string, Unit>& Units(Kind kind) {
    return kind == Kind::Interstitial ? _interstitials : _rewarded;
  }
  const std::map<std::string, Unit>& Units(Kind kind) const {
    return kind == Kind::Interstitial ? _interstitials : _rewarded;
  }
  void Load(Kind kind, const std::string& adUnitId);
  bool IsReady(Kind kind, const std::string& adUnitId) const;
  void Show(Kind kind, const std::string& adUnitId);
  void FinishLoad(Kind kind, const std::string& adUnitId);
  void FailLoad(Kind kind, const std::string& adUnitId, AdError error);
  void FailDisplay(Kind kind, const std::string& adUnitId, AdError error);
  void Close();
  AdInfo Info(Kind kind, const std::string& adUnitId, double revenue) const;
  void Post(std::function<void()> callback) { _due.push_back(std::move(callback)); }

  SdkSettings _settings;
  std::string _sdkKey;
  bool _initializing = false;
  bool _initialized = false;
  float _initTimer = 0.f;
  std::int32_t _initializeCount = 0;
  std::int32_t _createBannerCount = 0;
  std::map<std::string, Unit> _interstitials;
  std::map<std::string, Unit> _rewarded;
  std::optional<Showing> _showing;
  std::optional<Banner> _banner;
  bool _debuggerVisible = false;
  std::mt19937 _fill;
  std::vector<std::function<void()>> _due;
};

}  // namespace platform
