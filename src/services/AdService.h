#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/resources/ContentReader.h"
#include "platform/sdk/AdMediationSdk.h"
#include "platform/ui/Selectable.h"
#include "services/AdKeys.h"

namespace Vorlan {
class FirebaseWrapper;
}

namespace Vorlan::HyperCasual {

class SystemService;

// Interstitial and rewarded adverts on top of the ad-mediation SDK: one load cycle per kind with backing-off
// retries, showing and waiting for the close, an emergency button for an advert that never returns control,
// revenue and display failures to analytics, and the attribution conversion value of the first day.
// SystemService calls ManualUpdate every frame and runs the routines.
class AdService final : public platform::Component {
 public:
  static void Describe(platform::FieldSet<AdService>& fields);

  // Scene settings.
  float emergencyNextButtonWaitTime = 5.f;
  float checkLoadStateInterval = 1.f;
  platform::Ref<platform::Button> emergencyNextButton;

  // Load-cycle states encoded in a kind's timer.
  static constexpr float kIdle = -FLT_MAX;
  static constexpr float kReady = FLT_MAX;
  static constexpr float kQueueSoon = 0.001f;

  bool Playing() const { return _playing; }
  bool LastAdShown() const { return _lastAdShown; }
  bool LastRewardedReceived() const { return _lastRewardedReceived; }
  bool IsInChina() const { return _isInChina; }
  bool NeedGdprDialog() const { return _needGdprDialog; }
  bool InterstitialReady() const { return IsReadyTimer(_interstitialLoadTimer); }
  bool RewardedReady() const { return IsReadyTimer(_rewardedLoadTimer); }
  bool IsInterstitialQueued() const { return IsQueuedOrLoading(_interstitialLoadTimer); }
  bool IsRewardedQueued() const { return IsQueuedOrLoading(_rewardedLoadTimer); }
  bool IsInterstitialLoading() const { return IsLoadingTimer(_interstitialLoadTimer); }
  bool IsRewardedLoading() const { return IsLoadingTimer(_rewardedLoadTimer); }
  float interstitialLoadTimer() const { return _interstitialLoadTimer; }
  float rewardedLoadTimer() const { return _rewardedLoadTimer; }
  std::int32_t interstitialLoadFailCount() const { return _interstitialLoadFailCount; }
  std::int32_t rewardedLoadFailCount() const { return _rewardedLoadFailCount; }
  bool started() const { return static_cast<bool>(_adKeys); }

  platform::Routine CoStart(SystemService* systemService, std::shared_ptr<FirebaseWrapper> firebase);
  // Replaces the key source that CoStart took (tools and tests that need other keys).
  void UseAdKeys(std::unique_ptr<AdKeys> keys) { _adKeys = std::move(keys); }
  void ManualUpdate();
  platform::Routine CoShowInterstitial();
  platform::Routine CoShowRewarded();
  void LoadRewarded();
  void ShowMediationDebugger();
  void TryUpdateConversionValue(std::int32_t interstitialCount, std::int32_t rewardedCount,
                                const std::string& firstOpenTimeStr);
  static std::int32_t CalcConversionValue(std::int32_t interstitialCount, std::int32_t rewardedCount);
  void OnInterstitialEnd();
  void OnRewardedEnd();
  void OnClickEmergencyNextButton();

  // SDK callbacks.
  void OnInterstitialHidden();
  void OnInterstitialDisplayFailed();
  void OnInterstitialLoadFailed();
  void OnRewardedHidden();
  void OnRewardedDisplayFailed();
  void OnRewardedReceived();
  void OnRewardedLoadFailed();
  void OnRevenuePaid(const std::string& placement, double revenue);

  void OnDestroy() override;

 private:
  enum class Kind { Interstitial, Rewarded };
  static bool IsReadyTimer(float t) { return t > 1e10f; }
  static bool IsLoadingTimer(float t) { return t > -1e10f && t <= 0.f; }
  static bool IsQueuedTimer(float t) { return t > 0.f && t < 1e10f; }
  static bool IsQueuedOrLoading(float t) { return t > -1e10f && t < 1e10f; }

  std::string UnitId(Kind kind) const;
  void RequestLoad(Kind kind);
  void CheckReady(Kind kind);
  void LoadFailed(Kind kind);
  platform::Routine CoShow(Kind kind);
  platform::Routine CoWaitAd();
  void SetEmergencyButtonVisible(bool visible);
  void RegisterCallbacks();
  void UnregisterCallbacks();

  bool _playing = false;
  bool _lastAdShown = false;
  bool _lastRewardedReceived = false;
  bool _isInChina = false;
  bool _needGdprDialog = false;
  SystemService* _systemService = nullptr;
  std::shared_ptr<FirebaseWrapper> _firebase;
  std::unique_ptr<AdKeys> _adKeys;
  std::int32_t _interstitialLoadFailCount = 0;
  std::int32_t _rewardedLoadFailCount = 0;
  float _interstitialLoadTimer = kIdle;
  float _rewardedLoadTimer = kIdle;
  float _loadStateCheckTimer = 0.f;
  std::int32_t _emergencyListener = 0;
  platform::AdMediationSdk* _sdk = nullptr;      // the SDK the callbacks were registered with
  std::vector<std::function<void()>> _removers;  // unregister them on destruction
};

}  // namespace Vorlan::HyperCasual
